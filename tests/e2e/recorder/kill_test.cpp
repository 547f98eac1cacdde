// A recording ended by SIGKILL (or a power cut) at a moment of its own: the
// index files, kept as the recording grows, list only frames whose files are
// whole, in time order, and the replay streams the folder as they list it.
#include "recorder_process.h"
#include "recording_check.h"
#include "test_folders.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <csignal>
#include <cstring>
#include <random>
#include <thread>

namespace varnel::record_test {
namespace {

namespace fs = std::filesystem;

TEST(RecorderKilled, TheIndexListsTheWholeFramesAndTheReplayStreamsThem) {
    // A new draw each run; the trace names it, so that a failing run can be repeated.
    std::random_device device;
    const unsigned draw = device();
    RecordProperty("draw", static_cast<int>(draw & 0x7fffffff));
    std::mt19937 random(draw);
    // From the first frame's lines to well into the recording, at the
    // camera's full rate, so that several frames are being written.
    std::uniform_int_distribution<int> delayMs(0, 1500);

    for (int round = 0; round < 6; ++round) {
        const int delay = delayMs(random);
        SCOPED_TRACE("round " + std::to_string(round) + ", killed " + std::to_string(delay) +
                     " ms after the first frame (draw " + std::to_string(draw) + ")");
        test::ScratchFolder scratch("varnel-record-killed");
        const auto dir = scratch.Path() / "take";
        RecorderProcess recorder(
            {.args = {dir.string()}, .sim = "fps=0;depth=160x120;colour=320x240"}, scratch.Path());
        ASSERT_TRUE(e2e::PollUntil([&] { return !FilesIn(dir / "depth").empty(); },
                                   e2e::After(std::chrono::seconds(20))))
            << recorder.Errors();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        recorder.Signal(SIGKILL);
        const auto status = recorder.WaitForExit(e2e::After(std::chrono::seconds(10)));
        ASSERT_TRUE(status);
        ASSERT_FALSE(status->Clean()) << "ended before the kill: " << recorder.Errors();

        const std::vector<std::string> stamps = CheckKilledRecording(dir);
        if (stamps.empty()) {
            continue; // killed before a frame was whole: nothing to replay
        }
        const CameraFrames replayed =
            FetchFrames("source=" + dir.string() + ";fps=0", stamps.size());
        ASSERT_EQ(replayed.depth.size(), stamps.size());
        for (std::size_t i = 0; i < stamps.size(); ++i) {
            const cv::Mat depth =
                cv::imread((dir / "depth" / (stamps[i] + ".png")).string(), cv::IMREAD_UNCHANGED);
            ASSERT_EQ(depth.size(), replayed.depth[i].size());
            EXPECT_EQ(
                std::memcmp(depth.data, replayed.depth[i].data, depth.total() * depth.elemSize()),
                0)
                << "the replay's frame " << i << " is not " << stamps[i];
        }
    }
}

} // namespace
} // namespace varnel::record_test
