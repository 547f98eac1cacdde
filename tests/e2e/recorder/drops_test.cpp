// Writers slower than the camera: the queue fills, frames are dropped and
// counted rather than holding up the fetch, and the recording stays whole.
#include "call_log.h"
#include "recorder_process.h"
#include "recording_check.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnel::record_test {
namespace {

TEST(RecorderDrops, SlowWritersDropFramesAndCountThem) {
    test::ScratchFolder scratch("varnel-record-drops");
    const auto dir = scratch.Path() / "take";
    const auto log = scratch.Path() / "calls.log";
    // 150 ms a picture: each writer manages about three frames a second,
    // far below the camera's 30.
    const RecorderResult run =
        RunRecorder({.program = RecorderWithSeams(),
                     .args = {"--seconds", "3", dir.string()},
                     .sim = "fps=30;depth=160x120;colour=320x240",
                     .callLog = log,
                     .environment = {{"VARNEL_RECORD_WRITE_DELAY_MS", "150"}}},
                    scratch.Path());
    ASSERT_TRUE(run.status.Clean()) << run.status << "\n" << run.errors;
    const auto summary = FindSummary(run.errors);
    ASSERT_TRUE(summary) << run.errors;
    EXPECT_GT(summary->dropped, 0u);

    const std::vector<std::string> stamps = CheckRecording(dir);
    EXPECT_EQ(summary->written, stamps.size());
    EXPECT_GT(stamps.size(), 0u);
    // Every frame the camera gave was either written or dropped, and the
    // fetch kept the camera's pace: about 90 frames in 3 s.
    const std::vector<std::string> calls = test::ReadCallLog(log);
    const auto fetched =
        static_cast<unsigned long long>(std::count(calls.begin(), calls.end(), "FetchFrame 0"));
    EXPECT_EQ(summary->written + summary->dropped, fetched);
    EXPECT_GE(fetched, 75u) << "the fetch was held up by the writers";
    EXPECT_TRUE(Replayable(dir));
}

} // namespace
} // namespace varnel::record_test
