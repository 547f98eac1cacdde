#include "worker_fixture.h"

#include "call_log.h"

#include <gmock/gmock.h>

#include <regex>

namespace {

using testing::ElementsAreArray;
// Consecutive identical calls (a stream of fetches) count as one.
using varnel::test::FoldRepeats;

// Console lines with the camera list lines replaced by a marker, so rows need
// not spell out the simulated camera's serial numbers and names.
std::vector<std::string> Normalised(const std::vector<std::string>& lines) {
    static const std::regex usbLine(
        R"(Index\[0\]\. SerialNum\[[^\]]+\] UsbProtocol\[\d+\] Name\[[^\]]+\]\.\r\n)");
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        out.push_back(std::regex_match(line, usbLine) ? "<usb camera 0>" : line);
    }
    return out;
}

struct FailureRow {
    const char* name;
    const char* sim;
    int bRunning; // 1: the stream runs until the test clears the flag
    std::vector<std::string> lines;
    std::vector<std::string> calls;
};

void PrintTo(const FailureRow& row, std::ostream* os) {
    *os << row.name;
}

const std::vector<FailureRow> kFailureRows = {
    {"Initialize",
     "fail=Initialize",
     0,
     {"Thread running...\n", "ERR RGBD_Initialize()\n", "Thread exit...\n"},
     {"Initialize -1"}},
    {"GetSDKVersion",
     "fail=GetSDKVersion",
     0,
     {"Thread running...\n", "ERR RGBD_GetSDKVersion()\n", "Thread exit...\n"},
     {"Initialize 0", "GetSDKVersion -1", "Release 0"}},
    {"GetDeviceNumber",
     "fail=GetDeviceNumber",
     0,
     {"Thread running...\n", "DLL: 1.0.0\n", "ERR GetDeviceNumber() zero\n", "Thread exit...\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber -1", "Release 0"}},
    {"GetDeviceList",
     "fail=GetDeviceList",
     0,
     {"Thread running...\n", "DLL: 1.0.0\n", "ERR OpenDevice()\n", "Thread exit...\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList -1", "Release 0"}},
    {"OpenDevice",
     "fail=OpenDevice",
     0,
     {"Thread running...\n", "DLL: 1.0.0\n", "<usb camera 0>", "ERR OpenDevice()\n",
      "Thread exit...\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0", "OpenDevice -1",
      "Release 0"}},
    {"Start",
     "fail=Start",
     0,
     {"Thread running...\n", "DLL: 1.0.0\n", "<usb camera 0>", "ERR Start()\n", "Thread exit...\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0", "OpenDevice 0",
      "Start -1", "CloseDevice 0", "Release 0"}},
    {"FetchFrame",
     "fail=FetchFrame",
     1,
     {"Thread running...\n", "DLL: 1.0.0\n", "<usb camera 0>", "Stop()...\n", "Thread exit...\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0", "OpenDevice 0",
      "Start 0", "FetchFrame -1", "Stop 0", "CloseDevice 0", "Release 0"}},
    {"Stop",
     "fail=Stop",
     0,
     {"Thread running...\n", "DLL: 1.0.0\n", "<usb camera 0>", "Stop()...\n", "ERR stop()\n",
      "Thread exit...\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0", "OpenDevice 0",
      "Start 0", "Stop -1", "CloseDevice 0", "Release 0"}},
    {"CloseDevice",
     "fail=CloseDevice",
     0,
     {"Thread running...\n", "DLL: 1.0.0\n", "<usb camera 0>", "Stop()...\n", "ERR CloseDevice()\n",
      "Thread exit...\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0", "OpenDevice 0",
      "Start 0", "Stop 0", "CloseDevice -1", "Release 0"}},
    {"Release",
     "fail=Release",
     0,
     {"Thread running...\n", "DLL: 1.0.0\n", "<usb camera 0>", "Stop()...\n", "ERR Release()\n",
      "Thread exit...\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0", "OpenDevice 0",
      "Start 0", "Stop 0", "CloseDevice 0", "Release -1"}},
};

class WorkerFailureTest : public WorkerTest, public testing::WithParamInterface<FailureRow> {};

// Every refused call is reported once, what was acquired is released in
// reverse order, nothing else is released, and the exit is always reported.
TEST_P(WorkerFailureTest, ReportsReleasesAndExits) {
    const FailureRow& row = GetParam();
    Configure(row.sim);
    Start(row.bRunning);
    if (row.bRunning) {
        WaitForCalls("FetchFrame", 3);
    }
    StopAndJoin();
    EXPECT_THAT(Normalised(ConsoleLines()), ElementsAreArray(row.lines));
    EXPECT_THAT(FoldRepeats(CallLog()), ElementsAreArray(row.calls));
}

INSTANTIATE_TEST_SUITE_P(EachCall, WorkerFailureTest, testing::ValuesIn(kFailureRows),
                         [](const auto& row) { return std::string(row.param.name); });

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
    EXPECT_THAT(Normalised(lines),
                ElementsAreArray({"Thread running...\n", "DLL: 1.0.0\n", "<usb camera 0>",
                                  "Stop()...\n", "Thread exit...\n"}));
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
    EXPECT_THAT(
        Normalised(ConsoleLines()),
        ElementsAreArray({"Thread running...\n", "DLL: 1.0.0\n", "<usb camera 0>", "Stop()...\n",
                          "ERR stop()\n", "ERR CloseDevice()\n", "Thread exit...\n"}));
    const std::vector<std::string> calls = FoldRepeats(CallLog());
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "Release 0");
}

} // namespace
