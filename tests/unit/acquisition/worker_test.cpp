#include "worker_fixture.h"

#include "call_failures.h"
#include "call_log.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAreArray;
// Consecutive identical calls (a stream of fetches) count as one.
using varnel::test::FoldRepeats;

using varnel::test::CallFailure;
using varnel::test::RefusedWhen;
using namespace varnel::test::worker_line;

class WorkerFailureTest : public WorkerTest, public testing::WithParamInterface<CallFailure> {};

// Every refused call is reported once, what was acquired is released in
// reverse order, nothing else is released, and the exit is always reported.
// A call refused on closing is refused with the flag cleared before the first
// fetch; a refused fetch, with the stream running.
TEST_P(WorkerFailureTest, ReportsReleasesAndExits) {
    const CallFailure& row = GetParam();
    const bool streams = row.when == RefusedWhen::Streaming;
    Configure(row.Sim());
    Start(streams ? 1 : 0);
    if (streams) {
        WaitForCalls("FetchFrame", 3);
    }
    StopAndJoin();
    EXPECT_THAT(ConsoleLines(), ElementsAreArray(row.lines));
    EXPECT_THAT(FoldRepeats(CallLog()), ElementsAreArray(row.calls));
}

INSTANTIATE_TEST_SUITE_P(EachCall, WorkerFailureTest,
                         testing::ValuesIn(varnel::test::CallFailures()),
                         [](const auto& row) { return row.param.call; });

TEST_F(WorkerTest, FlagAlreadyClearedWhenTheStreamStartsFetchesNothing) {
    Configure("");
    Start(0);
    StopAndJoin();
    const std::vector<std::string> calls = CallLog();
    EXPECT_THAT(calls, testing::Not(testing::Contains(testing::StartsWith("FetchFrame"))));
    EXPECT_THAT(
        FoldRepeats(calls),
        ElementsAreArray({"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
                          "OpenDevice 0", "Start 0", "Stop 0", "CloseDevice 0", "Release 0"}));
}

// Every fetch may wait up to five seconds for its frame: long enough for a
// slow camera, short enough that a close is noticed within it.
TEST_F(WorkerTest, EveryFetchIsGivenFiveSeconds) {
    Configure("fps=0;depth=32x24;colour=32x24");
    Start(1);
    WaitForCalls("FetchFrame", 3);
    StopAndJoin();
    const std::vector<std::string> timeouts = FetchTimeouts();
    ASSERT_GE(timeouts.size(), 3u);
    EXPECT_THAT(timeouts, testing::Each("5000"));
}

// A camera that stops sending: fetches time out silently, and the worker still
// ends once the flag is cleared.
TEST_F(WorkerTest, CameraThatStopsSendingEndsSilentlyOnceFlagCleared) {
    Configure("frames=2;fps=200");
    Start(1);
    WaitForCalls("FetchFrame -", 1);
    StopAndJoin();
    const std::vector<std::string> lines = ConsoleLines();
    EXPECT_THAT(lines, ElementsAreArray({kThreadRunning, kDll, kUsbCamera, kStop, kThreadExit}));
    EXPECT_THAT(FoldRepeats(CallLog()),
                ElementsAreArray({"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0",
                                  "GetDeviceList 0", "OpenDevice 0", "Start 0", "FetchFrame 0",
                                  "FetchFrame -5", "Stop 0", "CloseDevice 0", "Release 0"}));
}

// An unplugged camera refuses every call on the device: the worker reports the
// refused stop and close, and still releases the library.
TEST_F(WorkerTest, UnpluggedCameraStillReleasesTheLibrary) {
    Configure("unplug=3;fps=0");
    Start(1);
    WaitForCalls("FetchFrame -", 1);
    StopAndJoin();
    EXPECT_THAT(ConsoleLines(), ElementsAreArray(std::vector<std::string>{
                                    kThreadRunning, kDll, kUsbCamera, kStop, "ERR stop()\n",
                                    "ERR CloseDevice()\n", kThreadExit}));
    const std::vector<std::string> calls = FoldRepeats(CallLog());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "Release 0");
}

} // namespace
