// A recording of the synthetic scene replayed through the simulated camera
// gives back what the camera sent: depth exactly, colour within what YUV 4:2:2
// to BGR and back allows. Also checks the files against the index files.
#include "recorder_process.h"
#include "recording_check.h"
#include "test_folders.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace varnel::record_test {
namespace {

// The recorder converts with cv::cvtColor(COLOR_YUV2BGR_YUY2) and rounds to
// 8 bits; the replay converts back with its own BT.601 integer formula and
// averages each pixel pair's chroma. Each way rounds by at most half a unit,
// so a byte of the camera's YUV may come back one unit off (measured on this
// scene: never more than 1, for luma and chroma alike). A wrong conversion
// (swapped channels, another standard, a lost chroma sample) moves bytes by
// tens.
constexpr int kYuvRoundTripTolerance = 1;

constexpr std::size_t kFrames = 8; // within the writer queue: none is dropped at fps=0

TEST(RecorderRoundTrip, ReplayGivesBackWhatTheCameraSent) {
    test::ScratchFolder scratch("varnel-record-roundtrip");
    const auto dir = scratch.Path() / "take1";
    const CameraFrames sent = FetchFrames("fps=0", kFrames);
    ASSERT_EQ(sent.depth.size(), kFrames);

    const RecorderResult run =
        RunRecorder({.args = {"--frames", std::to_string(kFrames), dir.string()}, .sim = "fps=0"},
                    scratch.Path());
    ASSERT_TRUE(run.status.Clean()) << run.status << "\n" << run.errors;
    const std::vector<std::string> lines = RawLines(run.errors);
    ASSERT_GE(lines.size(), 3u) << run.errors;
    EXPECT_EQ(lines[0], "DLL: 1.0.0\n");
    EXPECT_EQ(lines[1], "Index[0]. SerialNum[VS00000001] UsbProtocol[300] Name[Varnel Sim RGBD "
                        "USB 0].\n")
        << "the recorder's own standard error ends its lines with a plain line feed";
    const auto summary = FindSummary(run.errors);
    ASSERT_TRUE(summary) << run.errors;
    EXPECT_EQ(summary->written, kFrames);
    EXPECT_EQ(summary->dropped, 0u);
    EXPECT_EQ(summary->backlog, 0u);
    EXPECT_EQ(run.output, "") << "the standard output stays free";

    const std::vector<std::string> stamps = CheckRecording(dir);
    ASSERT_EQ(stamps.size(), kFrames);

    // The files: raw depth values, and the viewer's conversion of the colour.
    for (std::size_t i = 0; i < kFrames; ++i) {
        const std::string name = stamps[i] + ".png";
        const cv::Mat depth = cv::imread((dir / "depth" / name).string(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(depth.type(), CV_16UC1);
        EXPECT_EQ(cv::norm(depth, sent.depth[i], cv::NORM_INF), 0) << "depth/" << name;
        cv::Mat bgr;
        cv::cvtColor(sent.yuyv[i], bgr, cv::COLOR_YUV2BGR_YUY2);
        const cv::Mat colour = cv::imread((dir / "rgb" / name).string(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(colour.type(), CV_8UC3);
        EXPECT_EQ(cv::norm(colour, bgr, cv::NORM_INF), 0) << "rgb/" << name;
    }

    // The replay: the same frames in the same order.
    const CameraFrames replayed = FetchFrames("source=" + dir.string() + ";fps=0", kFrames);
    ASSERT_EQ(replayed.depth.size(), kFrames);
    for (std::size_t i = 0; i < kFrames; ++i) {
        ASSERT_EQ(replayed.depth[i].size(), sent.depth[i].size());
        EXPECT_EQ(std::memcmp(replayed.depth[i].data, sent.depth[i].data,
                              sent.depth[i].total() * sent.depth[i].elemSize()),
                  0)
            << "depth of frame " << i << " differs";
        ASSERT_EQ(replayed.yuyv[i].size(), sent.yuyv[i].size());
        cv::Mat difference;
        cv::absdiff(replayed.yuyv[i], sent.yuyv[i], difference);
        double worst = 0;
        cv::minMaxLoc(difference.reshape(1), nullptr, &worst);
        EXPECT_LE(worst, kYuvRoundTripTolerance) << "colour of frame " << i;
        RecordProperty("worst_yuv_difference_frame_" + std::to_string(i), static_cast<int>(worst));
    }
}

} // namespace
} // namespace varnel::record_test
