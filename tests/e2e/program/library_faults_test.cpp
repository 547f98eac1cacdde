// Every library call refused in turn, no camera, a malformed setting and the camera listing:
// the program prints the line for that path, releases what it acquired and ends cleanly on
// the first close request.
#include "scenario.h"

#include <iterator>
#include <string>
#include <vector>

namespace varnel::e2e {
namespace {

using namespace text;

// A worker that ended on its own before the close request: the close ends the program.
const std::vector<Step> kCloseAfterWorkerExit = {step::WaitLine{kThreadExit}, step::Close{}};
// A camera that streamed: a few frames, then the close.
const std::vector<Step> kStreamThenClose = {step::WaitReadouts{3}, step::Close{}};

std::string PadField(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), '.');
}

// The camera for a row whose stream runs: small pictures at the usual rate.
const std::string kSmallStream = ";fps=30;depth=160x120;colour=320x240";

// The whole program around the worker's row: its own first and last lines, and the stream
// left to run until the worker has fetched something (a refused fetch, or a few frames).
Scenario WholeProgram(const test::CallFailure& failure) {
    Scenario row{.name = failure.call + "Refused", .sim = failure.Sim()};
    row.lines.push_back(kStarting);
    row.lines.insert(row.lines.end(), failure.lines.begin(), failure.lines.end());
    row.lines.push_back(kBye);
    switch (failure.when) {
    case test::RefusedWhen::Opening:
        row.steps = kCloseAfterWorkerExit;
        row.calls = failure.calls;
        break;
    case test::RefusedWhen::Streaming:
        row.sim += kSmallStream;
        row.steps = {step::WaitCall{failure.call + " " + std::to_string(failure.status)},
                     step::Close{}};
        row.calls = failure.calls;
        break;
    case test::RefusedWhen::Closing:
        row.sim += kSmallStream;
        row.steps = kStreamThenClose;
        row.readouts = SomeReadouts();
        row.calls = failure.CallsAfterFrames();
        break;
    }
    return row;
}

// Rows of the whole program alone: settings and cameras rather than refused calls.
const Scenario kProgramRows[] = {
    {.name = "MalformedSettingRefusesInitialize",
     .sim = "bogus",
     .steps = kCloseAfterWorkerExit,
     .lines = {kStarting, kThreadRunning, "ERR RGBD_Initialize()\n", kThreadExit, kBye},
     .calls = {"Initialize -7"},
     .errors = {"MV3D_SIM: bad item 'bogus': expected key=value"}},
    {.name = "NoCamera",
     .sim = "devices=",
     .steps = kCloseAfterWorkerExit,
     .lines = {kStarting, kThreadRunning, kDll, "ERR GetDeviceNumber() zero\n", kThreadExit, kBye},
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "Release 0"}},
    {.name = "EveryCameraKindListedFirstOpened",
     .sim = "devices=net,usb,netusb,unknown;version=2.7.13;fps=30;depth=160x120;colour=320x240",
     .steps = kStreamThenClose,
     .lines =
         {kStarting, kThreadRunning, "DLL: 2.7.13\n",
          "Index[0]. SerialNum[VS00000001] IP[192.168.10.100] Name[Varnel Sim RGBD Net 0].\r\n",
          "Index[1]. SerialNum[VS00000002] UsbProtocol[300] Name[Varnel Sim RGBD USB 1].\r\n",
          "Index[2]. SerialNum[VS00000003] IP[192.168.10.102] Name[Varnel Sim RGBD NetUSB "
          "2].\r\n",
          "Unknow Device type 0\n", kStop, kThreadExit, kBye},
     .readouts = SomeReadouts(),
     .calls = StreamingCalls()},
    {.name = "UnterminatedDeviceTextPrintedToFieldEnd",
     .sim = "unterminated=1;fps=30;depth=160x120;colour=320x240",
     .steps = kStreamThenClose,
     .lines = {kStarting, kThreadRunning, kDll,
               "Index[0]. SerialNum[" + PadField("VS00000001", 32) + "] UsbProtocol[300] Name[" +
                   PadField("Varnel Sim RGBD USB 0", 112) + "].\r\n",
               kStop, kThreadExit, kBye},
     .readouts = SomeReadouts(),
     .calls = StreamingCalls()},
    {.name = "ListReportingMoreThanExistListsWhatExists",
     .sim = "listcount=4;fps=30;depth=160x120;colour=320x240",
     .steps = kStreamThenClose,
     .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, kStop, kThreadExit, kBye},
     .readouts = SomeReadouts(),
     .calls = StreamingCalls()},
};

std::vector<Scenario> Rows() {
    std::vector<Scenario> rows;
    for (const test::CallFailure& failure : test::CallFailures()) {
        rows.push_back(WholeProgram(failure));
    }
    rows.insert(rows.end(), std::begin(kProgramRows), std::end(kProgramRows));
    return rows;
}

const std::vector<Scenario> kRows = Rows();

class LibraryFaults : public ScenarioTest {};

TEST_P(LibraryFaults, PrintsItsPathReleasesAndEndsCleanly) {
    RunScenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, LibraryFaults, testing::ValuesIn(kRows), ScenarioName);

} // namespace
} // namespace varnel::e2e
