// Streaming: frame entries and layouts, waits and their timeouts, the
// synthetic scene, a camera that stops sending or is unplugged, and fetches
// from several threads.
#include "sim_fixture.h"

#include <opencv2/imgproc.hpp>

#include <future>
#include <set>
#include <thread>

namespace mv3d_test {
namespace {

using StreamTest = SimTest;

// An entry read at its byte offsets in the frame record.
struct Entry {
    uint32_t type, width, height;
    const void* data;
};

// Reading at fixed byte offsets tests the binary layout itself, which field names would hide.
// Entries start at byte 8 and are 56 bytes apart, so entry 1 starts at 64 and entry 9 at 512,
// ending at 568. The pointer sits at base + 16. The index is not checked, so callers must keep it
// below ten.
Entry EntryAt(const Mv3dFrameRecord& frame, std::size_t i) {
    const std::size_t base = 8 + 56 * i;
    return {FieldAt<uint32_t>(&frame, base), FieldAt<uint32_t>(&frame, base + 4),
            FieldAt<uint32_t>(&frame, base + 8), FieldAt<const void*>(&frame, base + 16)};
}

TEST_F(StreamTest, DefaultFrameHoldsDepthThenColourAtTheirSizes) {
    Configure("fps=0"); // unpaced: frame 0 waits for its reader, however late it comes
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    // Filling the record with a nonzero pattern first means that the zero type expected in entry 2
    // can only have been written by the fetch.
    std::memset(&m_frame, 0xEE, sizeof m_frame);
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK);
    ASSERT_EQ(FieldAt<uint32_t>(&m_frame, 0), 2u);
    const Entry depth = EntryAt(m_frame, 0), colour = EntryAt(m_frame, 1);
    EXPECT_EQ(depth.type, 0x011000B8u);
    EXPECT_EQ(depth.width, 640u);
    EXPECT_EQ(depth.height, 480u);
    EXPECT_EQ(colour.type, 0x02100032u);
    EXPECT_EQ(colour.width, 1280u);
    EXPECT_EQ(colour.height, 720u);
    ASSERT_NE(depth.data, nullptr);
    ASSERT_NE(colour.data, nullptr);
    // Both formats take two bytes a pixel: 614400 bytes for depth and 1843200 for colour.
    EXPECT_EQ(m_frame.images[0].dataLength, 640u * 480 * 2);
    EXPECT_EQ(m_frame.images[1].dataLength, 1280u * 720 * 2);
    EXPECT_EQ(EntryAt(m_frame, 2).type, 0u) << "unused entries are cleared";
    // The frame number follows the tenth entry: 8 + 56 * 10 = 568.
    EXPECT_EQ(FieldAt<uint32_t>(&m_frame, 568), 0u) << "first frame number";
}

struct LayoutCase {
    const char* layout;
    std::vector<uint32_t> types;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase. A failing case then prints its layout string instead of raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << "layout=" << c.layout;
}

class Layouts : public SimTest, public testing::WithParamInterface<LayoutCase> {};

// Depth and colour get different sizes so that an entry carrying the other image's dimensions
// fails. Point cloud entries are expected at the depth size.
TEST_P(Layouts, EntriesComeInTheConfiguredOrder) {
    Configure(std::string("fps=0;depth=64x48;colour=32x24;layout=") + GetParam().layout);
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 1000), MV3D_OK);
    // This must stop the test on a mismatch, because the loop indexes entries by the expected
    // count. For "none" the fetch still succeeds, with a count of zero.
    ASSERT_EQ(m_frame.imageCount, GetParam().types.size());
    for (std::size_t i = 0; i < GetParam().types.size(); ++i) {
        const Entry e = EntryAt(m_frame, i);
        EXPECT_EQ(e.type, GetParam().types[i]) << "entry " << i;
        EXPECT_NE(e.data, nullptr);
        EXPECT_EQ(e.width, e.type == MV3D_IMAGE_YUV422 ? 32u : 64u);
        EXPECT_EQ(e.height, e.type == MV3D_IMAGE_YUV422 ? 24u : 48u);
    }
}

constexpr uint32_t kD = MV3D_IMAGE_DEPTH, kC = MV3D_IMAGE_YUV422, kO = MV3D_IMAGE_POINT_CLOUD;
// The last case fills all ten entries and repeats types, so neither a full record nor duplicates
// may disturb the order. Layout strings contain commas, which GoogleTest does not accept in test
// names, hence the name function.
INSTANTIATE_TEST_SUITE_P(
    Frames, Layouts,
    testing::Values(LayoutCase{"depth,colour", {kD, kC}}, LayoutCase{"colour,depth", {kC, kD}},
                    LayoutCase{"none", {}}, LayoutCase{"other", {kO}},
                    LayoutCase{"other,colour,depth", {kO, kC, kD}},
                    LayoutCase{"depth,depth,colour,colour,other,depth,colour,other,depth,colour",
                               {kD, kD, kC, kC, kO, kD, kC, kO, kD, kC}}),
    [](const auto& param) { return TestName(param.param.layout); });

TEST_F(StreamTest, FetchBeforeTheNextFrameIsDueTimesOut) {
    Configure("fps=0.5;depth=16x16;colour=16x16");
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK) << "frame 0 is due at start";
    // The stamp is kept aside because the later fetch writes frame 1 into the same record.
    const uint64_t firstStamp = m_frame.timestampUs;
    // 77 is a marker that no frame fetched here carries, so finding it afterwards shows that
    // neither timed-out fetch touched the field.
    m_frame.frameNumber = 77;
    EXPECT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 0), MV3D_E_TIMEOUT);
    EXPECT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 10), MV3D_E_TIMEOUT);
    EXPECT_EQ(m_frame.frameNumber, 77u) << "a failed fetch leaves the record alone";
    // Frame 1 is due two seconds after start: a long enough wait gets it.
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 10000), MV3D_OK);
    EXPECT_EQ(m_frame.frameNumber, 1u);
    // Exact equality works only because a paced stamp is the due time: at 0.5 frames a second the
    // period is 2000000 microseconds, however late the reader wakes.
    EXPECT_EQ(m_frame.timestampUs - firstStamp, 2000000u) << "stamped with its due time";
}

// Unpaced, a frame is stamped on the host's monotonic clock when it is
// published: after the take of the one before it was asked for, before its
// own fetch returned.
TEST_F(StreamTest, UnpacedFramesAreStampedWhenPublishedOnTheHostsMonotonicClock) {
    Configure("fps=0;depth=16x16;colour=16x16");
    // Taken before the start, this is the lower bound for frame 0, which may be published before
    // anyone fetches it.
    uint64_t asked = MonotonicMicros();
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    uint64_t last = 0;
    for (uint32_t n = 0; n < 50; ++n) {
        // The bound lags one fetch behind, since frame n can be made as soon as frame n - 1 is
        // taken. Frame 1 is therefore compared with the time just before the fetch of frame 0, not
        // the time just before its own.
        const uint64_t askedBefore = asked;
        asked = MonotonicMicros();
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK);
        const uint64_t fetched = MonotonicMicros();
        EXPECT_EQ(m_frame.frameNumber, n) << "unpaced, no frame is dropped";
        EXPECT_GE(m_frame.timestampUs, askedBefore)
            << "frame " << n << " stamped before it was made";
        EXPECT_LE(m_frame.timestampUs, fetched) << "frame " << n << " stamped after its fetch";
        // Equal stamps are allowed, as two frames can fall in the same microsecond.
        EXPECT_GE(m_frame.timestampUs, last) << "frame " << n;
        last = m_frame.timestampUs;
    }
}

// Each rate runs a full cycle from configuration to release, so nothing carries over between the
// unpaced and the paced round. With frames=2 the third fetch finds the camera still present but
// silent, which must give a timeout and not a lost device.
TEST_F(StreamTest, CameraThatStopsSendingTimesOutAndRestartsWithANewStream) {
    for (const char* rate : {"fps=0", "fps=200"}) {
        Configure(std::string(rate) + ";frames=2;depth=16x16;colour=16x16");
        ASSERT_NO_FATAL_FAILURE(StartFirst());
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK) << rate;
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK) << rate;
        EXPECT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 50), MV3D_E_TIMEOUT) << rate;
        EXPECT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 0), MV3D_E_TIMEOUT) << rate;
        ASSERT_EQ(MV3D_RGBD_Stop(m_handle), MV3D_OK);
        // Read before the start call, so that no stamp of the new stream can properly be earlier.
        const uint64_t restarted = MonotonicMicros();
        ASSERT_EQ(MV3D_RGBD_Start(m_handle), MV3D_OK);
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK) << rate;
        const uint64_t fetched = MonotonicMicros();
        // Numbers count from 0 again (a paced camera may have dropped its first
        // frames for a late reader, but times them from the new start).
        const bool paced = std::string(rate) != "fps=0";
        if (!paced) {
            EXPECT_EQ(m_frame.frameNumber, 0u);
        }
        // At 200 frames a second the period is 5000 microseconds, so if the first frame fetched is
        // number 3, its stamp must be at least 15000 past the restart. The cast makes the product
        // 64 bits wide.
        EXPECT_GE(m_frame.timestampUs,
                  restarted + (paced ? uint64_t{m_frame.frameNumber} * 5000u : 0u))
            << rate << ": frame " << m_frame.frameNumber << " stamped before the new start";
        EXPECT_LE(m_frame.timestampUs, fetched) << rate;
        ASSERT_EQ(MV3D_RGBD_CloseDevice(&m_handle), MV3D_OK);
        ASSERT_EQ(MV3D_RGBD_Release(), MV3D_OK);
    }
}

// With unplug=2 the camera delivers two frames and is then gone. From there start, stop, close and
// open each report the missing device.
TEST_F(StreamTest, UnpluggedCameraRefusesEveryCallAtOnceButFreesWhatItHeld) {
    Configure("fps=1;unplug=2;depth=16x16;colour=16x16");
    const auto log = LogFile();
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 5000), MV3D_OK);
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 5000), MV3D_OK);
    // At fps=1 a waiting fetch would take a second; a gone camera answers at once.
    EXPECT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 60000), MV3D_E_NO_DEVICE);
    EXPECT_EQ(MV3D_RGBD_Start(m_handle), MV3D_E_NO_DEVICE);
    EXPECT_EQ(MV3D_RGBD_Stop(m_handle), MV3D_E_NO_DEVICE);
    EXPECT_EQ(MV3D_RGBD_CloseDevice(&m_handle), MV3D_E_NO_DEVICE);
    // Close has to clear the handle even though it returns an error, so a caller can't go on using
    // it.
    EXPECT_EQ(m_handle, nullptr);
    // Open refuses too, while list calls still work.
    std::vector<Mv3dDeviceRecord> list(1);
    uint32_t count = 1;
    ASSERT_EQ(MV3D_RGBD_GetDeviceList(3, list.data(), 1, &count), MV3D_OK);
    Mv3dHandle again = nullptr;
    EXPECT_EQ(MV3D_RGBD_OpenDevice(&again, list.data()), MV3D_E_NO_DEVICE);
    // Brought up again, the camera is back.
    ASSERT_EQ(MV3D_RGBD_Release(), MV3D_OK);
    // Configure is not called again: release and a new start are enough to bring the camera back.
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    const auto lines = varnel::test::ReadCallLogLines(log);
    // A log line holds the call, its result and its timeout. Only the refused fetch used 60000, so
    // this entry can come from no other call.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "FetchFrame -6 60000"), lines.end());
}

TEST_F(StreamTest, UnplugZeroMeansTheCameraIsGoneBeforeItOpens) {
    Configure("unplug=0");
    ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
    std::vector<Mv3dDeviceRecord> list(1);
    uint32_t count = 1;
    ASSERT_EQ(MV3D_RGBD_GetDeviceList(3, list.data(), 1, &count), MV3D_OK);
    EXPECT_EQ(MV3D_RGBD_OpenDevice(&m_handle, list.data()), MV3D_E_NO_DEVICE);
}

// Together the threads must receive each frame exactly once. The stream is unpaced, so frames wait
// for a reader and a gap can't be excused as a drop.
TEST_F(StreamTest, TwoThreadsFetchingShareOneSequenceOfFrames) {
    Configure("fps=0;depth=32x24;colour=32x24");
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    Mv3dHandle handle = m_handle;
    const auto worker = [handle] {
        std::vector<uint32_t> numbers;
        // Each thread fills its own record; a shared one would be a data race.
        Mv3dFrameRecord frame{};
        for (int i = 0; i < 200; ++i) {
            // A failed fetch adds no number, so it shows up later as a total below 400.
            if (MV3D_RGBD_FetchFrame(handle, &frame, 1000) == MV3D_OK) {
                numbers.push_back(frame.frameNumber);
            }
        }
        return numbers;
    };
    // The async policy forces real threads. Under the default policy both workers could be
    // deferred and run one after the other inside get().
    auto a = std::async(std::launch::async, worker);
    auto b = std::async(std::launch::async, worker);
    std::set<uint32_t> all;
    for (auto* f : {&a, &b}) {
        for (uint32_t n : f->get()) {
            EXPECT_TRUE(all.insert(n).second) << "frame " << n << " delivered twice";
        }
    }
    EXPECT_EQ(all.size(), 400u);
    // 400 distinct numbers with 399 as the largest can only be 0 to 399 without a gap.
    EXPECT_EQ(*all.rbegin(), 399u);
}

// The synthetic scene, read back as a viewer would.
class SceneTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        Configure("fps=0");
        ASSERT_NO_FATAL_FAILURE(StartFirst());
    }
    // A fatal assertion leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop their own test too.
    void Fetch() { ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK); }
    // A cv::Mat built over existing memory does not own it. The clone keeps the pixels valid for
    // comparison after later fetches.
    cv::Mat Depth() const { return cv::Mat(480, 640, CV_16UC1, m_frame.images[0].data).clone(); }
    // No clone is needed here, because the conversion writes into a matrix of its own.
    cv::Mat ColourBgr() const {
        cv::Mat bgr;
        cv::cvtColor(cv::Mat(720, 1280, CV_8UC2, m_frame.images[1].data), bgr,
                     cv::COLOR_YUV2BGR_YUY2);
        return bgr;
    }
};

TEST_F(SceneTest, DepthLooksLikeARoomWithHolesAndFarValues) {
    ASSERT_NO_FATAL_FAILURE(Fetch());
    const cv::Mat d = Depth();
    const int holes = cv::countNonZero(d == 0);
    EXPECT_GT(holes, 0);
    EXPECT_LT(holes, d.total() / 10);
    double lo = 0, hi = 0;
    // The mask leaves out the holes, which would otherwise make the minimum 0.
    cv::minMaxLoc(d, &lo, &hi, nullptr, nullptr, d != 0);
    EXPECT_GE(lo, 450);
    EXPECT_LE(hi, 5000);
    // 4095 is the largest 12-bit value, so larger readings need the bits above those twelve.
    EXPECT_GT(cv::countNonZero(d > 4095), 0) << "the top bit range shows";
    // Holes lie along the edges: the middle of the picture has readings everywhere.
    EXPECT_EQ(cv::countNonZero(d(cv::Rect(160, 120, 320, 240)) == 0), 0);
}

TEST_F(SceneTest, SameFrameNumberGivesTheSamePixelsAndTheSceneMoves) {
    std::vector<cv::Mat> depths, colours;
    for (int i = 0; i < 12; ++i) {
        ASSERT_NO_FATAL_FAILURE(Fetch());
        depths.push_back(Depth());
        colours.push_back(cv::Mat(720, 1280, CV_8UC2, m_frame.images[1].data).clone());
    }
    EXPECT_GT(cv::countNonZero(depths[0] != depths[11]), 100) << "the ball moves";

    // A new stream starts again from frame 0, with the very same pixels.
    ASSERT_EQ(MV3D_RGBD_Stop(m_handle), MV3D_OK);
    ASSERT_EQ(MV3D_RGBD_Start(m_handle), MV3D_OK);
    for (int i = 0; i < 12; ++i) {
        ASSERT_NO_FATAL_FAILURE(Fetch());
        // The comparison pairs pictures by index, so it means something only while the frame
        // number equals i.
        ASSERT_EQ(m_frame.frameNumber, static_cast<uint32_t>(i));
        EXPECT_EQ(cv::countNonZero(depths[i] != Depth()), 0) << "frame " << i;
        const cv::Mat c(720, 1280, CV_8UC2, m_frame.images[1].data);
        // countNonZero accepts a single channel only. For the two-channel colour data, a largest
        // absolute difference of 0 proves equality instead.
        EXPECT_EQ(cv::norm(colours[i], c, cv::NORM_INF), 0) << "frame " << i;
    }
}

TEST_F(SceneTest, ColourShowsAFrameCounterInTheTopLeftCorner) {
    ASSERT_NO_FATAL_FAILURE(Fetch());
    const cv::Mat first = ColourBgr();
    ASSERT_NO_FATAL_FAILURE(Fetch());
    const cv::Mat second = ColourBgr();
    cv::Mat grey;
    cv::cvtColor(second(cv::Rect(0, 0, 200, 60)), grey, cv::COLOR_BGR2GRAY);
    EXPECT_GT(cv::countNonZero(grey > 200), 20) << "light text";
    EXPECT_GT(cv::countNonZero(grey < 60), 200) << "on a dark plate";
    cv::Mat change;
    // Only the corner is compared, so movement elsewhere in the scene can't pass for a changed
    // counter.
    cv::absdiff(first(cv::Rect(0, 0, 200, 60)), second(cv::Rect(0, 0, 200, 60)), change);
    cv::cvtColor(change, change, cv::COLOR_BGR2GRAY);
    EXPECT_GT(cv::countNonZero(change > 100), 5) << "the counter changes from frame 0 to 1";
}

// The smallest colour width is 2 because in YUV 4:2:2 two neighbouring pixels share their colour
// samples. The other case stretches the width to 8192 while keeping the images one or two rows
// high.
TEST_F(StreamTest, SmallestAndLargestSizesStream) {
    for (const char* sizes : {"depth=1x1;colour=2x1", "depth=8192x1;colour=8192x2"}) {
        Configure(std::string("fps=0;") + sizes);
        ASSERT_NO_FATAL_FAILURE(StartFirst());
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 1000), MV3D_OK) << sizes;
        }
        EXPECT_EQ(m_frame.images[0].width * m_frame.images[0].height,
                  std::string(sizes).starts_with("depth=1x1") ? 1u : 8192u);
        // Closing and releasing lets the next pair of sizes start from a fresh configuration.
        ASSERT_EQ(MV3D_RGBD_CloseDevice(&m_handle), MV3D_OK);
        ASSERT_EQ(MV3D_RGBD_Release(), MV3D_OK);
    }
}

} // namespace
} // namespace mv3d_test
