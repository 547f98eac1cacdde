// Ctrl+C, SIGTERM and SIGHUP in the middle of a recording: the program writes
// what it has queued and the index files, releases the camera and succeeds,
// and what it leaves is a recording the simulated camera replays.
#include "call_log.h"
#include "recorder_process.h"
#include "recording_check.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace varnel::record_test {
namespace {

std::size_t PicturesIn(const std::filesystem::path& dir) {
    std::size_t n = 0;
    for (const auto& file : FilesIn(dir)) {
        n += file.extension() == ".png" && !file.filename().string().starts_with(".") ? 1 : 0;
    }
    return n;
}

class RecorderStop : public testing::TestWithParam<int> {};

TEST_P(RecorderStop, LeavesAWholeReplayableRecording) {
    test::ScratchFolder scratch("varnel-record-stop");
    const auto dir = scratch.Path() / "take";
    const auto log = scratch.Path() / "calls.log";
    RecorderProcess recorder(
        {.args = {dir.string()}, .sim = "fps=30;depth=320x240;colour=640x480", .callLog = log},
        scratch.Path());
    ASSERT_TRUE(e2e::PollUntil([&] { return PicturesIn(dir / "depth") >= 5; },
                               e2e::After(std::chrono::seconds(20))))
        << "no frames recorded:\n"
        << recorder.Errors();
    // Twice, as an impatient user would: the second changes nothing.
    recorder.Signal(GetParam());
    recorder.Signal(GetParam());
    const auto status = recorder.WaitForExit(e2e::After(std::chrono::seconds(10)));
    ASSERT_TRUE(status) << "still running 10 s after the signal";
    EXPECT_TRUE(status->Clean()) << *status << "\n" << recorder.Errors();

    const std::vector<std::string> stamps = CheckRecording(dir);
    EXPECT_GE(stamps.size(), 5u);
    const auto summary = FindSummary(recorder.Errors());
    ASSERT_TRUE(summary) << recorder.Errors();
    EXPECT_EQ(summary->written, stamps.size());
    // Every frame fetched was written (the queue was drained) or dropped.
    const std::vector<std::string> calls = test::ReadCallLog(log);
    EXPECT_EQ(
        summary->written + summary->dropped,
        static_cast<unsigned long long>(std::count(calls.begin(), calls.end(), "FetchFrame 0")));
    EXPECT_EQ(test::FoldRepeats(calls), kWholeSession);
    EXPECT_TRUE(Replayable(dir));
}

INSTANTIATE_TEST_SUITE_P(Signals, RecorderStop, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& signal) {
                             return std::string(sigabbrev_np(signal.param));
                         });

// A signal while the program's libraries start (most of its first tenth of a
// second) is a stop like any other: the program ends with status 0 before
// it has made anything or called the camera, not killed by the signal.
TEST(RecorderStopWhileStarting, EndsCleanlyHavingTouchedNothing) {
    test::ScratchFolder scratch("varnel-record-stop-start");
    const auto dir = scratch.Path() / "take";
    const auto log = scratch.Path() / "calls.log";
    const char* asan = std::getenv("ASAN_OPTIONS");
    const RecorderResult run =
        RunRecorder({.args = {"--frames", "3", dir.string()},
                     .sim = "fps=30;depth=160x120;colour=320x240",
                     .callLog = log,
                     .environment = {{"LD_PRELOAD", SignalAtStart().string()},
                                     // The sanitizer's runtime need not be the first library then.
                                     {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") +
                                                          ":verify_asan_link_order=0"}}},
                    scratch.Path());
    EXPECT_EQ(run.status, (ExitStatus{true, 0, 0})) << run.status << "\n" << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_FALSE(std::filesystem::exists(log)) << "the camera library was called";
    EXPECT_FALSE(std::filesystem::exists(dir));
}

} // namespace
} // namespace varnel::record_test
