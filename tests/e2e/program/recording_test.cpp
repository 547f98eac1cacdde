// A real recording replayed as the camera: the readout at a clicked pixel is the recorded depth
// there, and the snapshots and the "dep" window show the recorded frames. The strongest check
// that clicks, window coordinates, readout and false colour agree.
#include "reference_pictures.h"
#include "scenario.h"
#include "window_layout.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace varnel::e2e {
namespace {

using namespace text;

const std::filesystem::path kRecording = std::filesystem::path(VARNEL_RGBD_DATA) / "redwood";

struct Recording {
    std::vector<cv::Mat> depth;  // CV_16UC1, raw values
    std::vector<cv::Mat> colour; // 8-bit BGR
};

std::vector<std::filesystem::path> SortedFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

Recording Load(const std::filesystem::path& folder) {
    Recording r;
    for (const auto& f : SortedFiles(folder / "depth")) {
        r.depth.push_back(cv::imread(f.string(), cv::IMREAD_UNCHANGED));
    }
    for (const auto& f : SortedFiles(folder / "rgb")) {
        r.colour.push_back(cv::imread(f.string(), cv::IMREAD_COLOR));
    }
    return r;
}

// A pixel with a reading in every frame whose run of values over the five frames is not that of
// any of its eight neighbours nor of the pixel at the transposed position: over a loop of the
// recording, a readout taken from a wrong pixel shows.
std::optional<cv::Point> DistinctProbe(const Recording& r) {
    const cv::Rect inside = cv::Rect({}, r.depth.front().size());
    const auto differs = [&](cv::Point p, cv::Point q) {
        return !inside.contains(q) ||
               std::any_of(r.depth.begin(), r.depth.end(), [&](const cv::Mat& d) {
                   return d.at<uint16_t>(q) != d.at<uint16_t>(p);
               });
    };
    const auto distinctAt = [&](cv::Point p) {
        if (std::any_of(r.depth.begin(), r.depth.end(),
                        [&](const cv::Mat& d) { return d.at<uint16_t>(p) == 0; })) {
            return false;
        }
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx != 0 || dy != 0) && !differs(p, p + cv::Point(dx, dy))) {
                    return false;
                }
            }
        }
        return differs(p, {p.y, p.x});
    };
    for (int y = 200; y < inside.height - 20; y += 7) {
        for (int x = 250; x < inside.width - 20; x += 11) {
            if (x != y && distinctAt({x, y})) {
                return cv::Point(x, y);
            }
        }
    }
    return std::nullopt;
}

// Index of the recorded frame whose expected picture `shown` is, if one matches on all but a
// few pixels (the pointer may sit on the screen).
std::optional<std::size_t> MatchingFrame(const cv::Mat& shown, const std::vector<cv::Mat>& pictures,
                                         double tolerance) {
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (shown.size() != pictures[i].size()) {
            continue;
        }
        cv::Mat diff;
        cv::absdiff(shown, pictures[i], diff);
        cv::Mat grey;
        cv::cvtColor(diff, grey, cv::COLOR_BGR2GRAY);
        const double wrong = cv::countNonZero(grey);
        if (wrong <= tolerance * static_cast<double>(shown.total())) {
            return i;
        }
    }
    return std::nullopt;
}

TEST(RecordedCamera, ReadoutSnapshotsAndWindowShowTheRecordedDepth) {
    const Recording recording = Load(kRecording);
    ASSERT_EQ(recording.depth.size(), 5u);
    ASSERT_EQ(recording.colour.size(), 5u);
    const auto probe = DistinctProbe(recording);
    ASSERT_TRUE(probe) << "no pixel of distinct depth in the recording";

    const Scenario row{
        .name = "Redwood",
        // Unpaced: the camera waits for each frame to be taken, so it drops none while the
        // click is handled, and the n-th readout is the n-th frame.
        .sim = "source=" + kRecording.string() + ";fps=0",
        .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, kStop, kThreadExit, kBye},
        .readouts = SomeReadouts(),
        .calls = StreamingCalls()};
    Session session(row);
    ASSERT_TRUE(session.WaitForDialog(After(20s))) << session.Transcript();
    ASSERT_EQ(session.DepthSize(), recording.depth.front().size());
    Program& program = session.RunningProgram();

    // Before any click the readout is at the top-left pixel.
    ASSERT_TRUE(program.WaitForReadouts(3, After(10s))) << session.Transcript();
    for (const Readout& r : Readouts(program.Lines())) {
        EXPECT_EQ(cv::Point(r.x, r.y), cv::Point(0, 0));
    }
    session.Perform(step::ClickDepth{*probe});
    ASSERT_FALSE(HasFailure()) << session.Transcript();
    ASSERT_TRUE(program.WaitForReadouts(12, After(10s), program.LineCount()));

    // The replay serves the recorded frames in turn, each once per loop, and every frame
    // prints one readout: the n-th readout is frame n mod 5 at the probe point of that time.
    const std::vector<Readout> readouts = Readouts(program.Lines());
    std::size_t atProbe = 0;
    for (std::size_t n = 0; n < readouts.size(); ++n) {
        const Readout& r = readouts[n];
        const cv::Mat& recorded = recording.depth[n % recording.depth.size()];
        ASSERT_TRUE(cv::Rect({}, recorded.size()).contains({r.x, r.y}));
        EXPECT_EQ(r.value, recorded.at<uint16_t>(r.y, r.x))
            << "readout " << n << " at (" << r.x << ", " << r.y << ")";
        atProbe += cv::Point(r.x, r.y) == *probe ? 1 : 0;
    }
    EXPECT_GE(atProbe, 12u);

    std::vector<cv::Mat> pictures;
    for (const cv::Mat& d : recording.depth) {
        pictures.push_back(ReferenceDepthPicture(d, *probe));
    }

    // The window shows the picture from its top-left corner: the layout clicks rely on.
    const auto dep = session.WaitForDepthWindow(After(10s));
    ASSERT_TRUE(dep);
    ASSERT_TRUE(Activate(*dep));
    if (const auto dialog = session.WaitForDialog(After(1s))) {
        MovePointer(*dialog, {1, 1}); // keep the pointer off the picture
    }
    const cv::Mat screen = Grab(*dep);
    ASSERT_FALSE(screen.empty());
    const cv::Rect imageArea = ImageArea(session.DepthSize());
    ASSERT_TRUE((cv::Rect({}, screen.size()) & imageArea) == imageArea)
        << "window " << screen.size() << " cannot hold the picture at " << imageArea;
    EXPECT_TRUE(MatchingFrame(screen(imageArea), pictures, 0.001))
        << "\"dep\" does not show a recorded frame's picture at " << imageArea;

    session.Perform(step::Save{});
    ASSERT_FALSE(HasFailure()) << session.Transcript();
    const auto snapshot = WaitForSnapshot(session.WorkingDirectory(), After(5s));
    ASSERT_TRUE(snapshot);
    const auto frame = MatchingFrame(snapshot->depth, pictures, 0.0);
    ASSERT_TRUE(frame) << "the depth snapshot is no recorded frame's picture";
    // The colour snapshot is the same frame's colour, through YUV 4:2:2 and back.
    cv::Mat diff;
    cv::absdiff(snapshot->colour, recording.colour[*frame], diff);
    const cv::Scalar meanDiff = cv::mean(diff);
    for (int c = 0; c < 3; ++c) {
        EXPECT_LT(meanDiff[c], 8.0) << "colour snapshot differs from frame " << *frame;
    }

    session.CloseAndFinish();
}

} // namespace
} // namespace varnel::e2e
