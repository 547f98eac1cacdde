// Every library call refused in turn, no camera, a malformed setting and the camera listing:
// the program prints the line for that path, releases what it acquired and ends cleanly on
// the first close request.
#include "scenario.h"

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

const Scenario kRows[] = {
    {.name = "InitializeRefused",
     .sim = "fail=Initialize",
     .steps = kCloseAfterWorkerExit,
     .lines = {kStarting, kThreadRunning, "ERR RGBD_Initialize()\n", kThreadExit, kBye},
     .calls = {"Initialize -1"}},
    {.name = "MalformedSettingRefusesInitialize",
     .sim = "bogus",
     .steps = kCloseAfterWorkerExit,
     .lines = {kStarting, kThreadRunning, "ERR RGBD_Initialize()\n", kThreadExit, kBye},
     .calls = {"Initialize -7"},
     .errors = {"MV3D_SIM: bad item 'bogus': expected key=value"}},
    {.name = "GetSDKVersionRefused",
     .sim = "fail=GetSDKVersion",
     .steps = kCloseAfterWorkerExit,
     .lines = {kStarting, kThreadRunning, "ERR RGBD_GetSDKVersion()\n", kThreadExit, kBye},
     .calls = {"Initialize 0", "GetSDKVersion -1", "Release 0"}},
    {.name = "GetDeviceNumberRefused",
     .sim = "fail=GetDeviceNumber:-3",
     .steps = kCloseAfterWorkerExit,
     .lines = {kStarting, kThreadRunning, kDll, "ERR GetDeviceNumber() zero\n", kThreadExit, kBye},
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber -3", "Release 0"}},
    {.name = "NoCamera",
     .sim = "devices=",
     .steps = kCloseAfterWorkerExit,
     .lines = {kStarting, kThreadRunning, kDll, "ERR GetDeviceNumber() zero\n", kThreadExit, kBye},
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "Release 0"}},
    {.name = "GetDeviceListRefused",
     .sim = "fail=GetDeviceList",
     .steps = kCloseAfterWorkerExit,
     .lines = {kStarting, kThreadRunning, kDll, "ERR OpenDevice()\n", kThreadExit, kBye},
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList -1",
               "Release 0"}},
    {.name = "OpenDeviceRefused",
     .sim = "fail=OpenDevice",
     .steps = kCloseAfterWorkerExit,
     .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, "ERR OpenDevice()\n", kThreadExit,
               kBye},
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
               "OpenDevice -1", "Release 0"}},
    {.name = "StartRefused",
     .sim = "fail=Start",
     .steps = kCloseAfterWorkerExit,
     .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, "ERR Start()\n", kThreadExit, kBye},
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
               "OpenDevice 0", "Start -1", "CloseDevice 0", "Release 0"}},
    {.name = "EveryFetchRefused",
     .sim = "fail=FetchFrame;fps=30;depth=160x120;colour=320x240",
     .steps = {step::WaitCall{"FetchFrame -1"}, step::Close{}},
     .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, kStop, kThreadExit, kBye},
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
               "OpenDevice 0", "Start 0", "FetchFrame -1", "Stop 0", "CloseDevice 0", "Release 0"}},
    {.name = "StopRefused",
     .sim = "fail=Stop;fps=30;depth=160x120;colour=320x240",
     .steps = kStreamThenClose,
     .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, kStop, "ERR stop()\n", kThreadExit,
               kBye},
     .readouts = SomeReadouts(),
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
               "OpenDevice 0", "Start 0", "FetchFrame 0", "Stop -1", "CloseDevice 0", "Release 0"}},
    {.name = "CloseDeviceRefused",
     .sim = "fail=CloseDevice;fps=30;depth=160x120;colour=320x240",
     .steps = kStreamThenClose,
     .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, kStop, "ERR CloseDevice()\n",
               kThreadExit, kBye},
     .readouts = SomeReadouts(),
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
               "OpenDevice 0", "Start 0", "FetchFrame 0", "Stop 0", "CloseDevice -1", "Release 0"}},
    {.name = "ReleaseRefused",
     .sim = "fail=Release;fps=30;depth=160x120;colour=320x240",
     .steps = kStreamThenClose,
     .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, kStop, "ERR Release()\n", kThreadExit,
               kBye},
     .readouts = SomeReadouts(),
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
               "OpenDevice 0", "Start 0", "FetchFrame 0", "Stop 0", "CloseDevice 0", "Release -1"}},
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

class LibraryFaults : public ScenarioTest {};

TEST_P(LibraryFaults, PrintsItsPathReleasesAndEndsCleanly) {
    RunScenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, LibraryFaults, testing::ValuesIn(kRows), ScenarioName);

} // namespace
} // namespace varnel::e2e
