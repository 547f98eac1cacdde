// Streams that end badly and close requests that come another way: a camera that stops
// sending or is unplugged, and SIGINT, SIGTERM or SIGHUP taken as the close request.
#include "scenario.h"

#include <csignal>

namespace varnel::e2e {
namespace {

using namespace text;

constexpr const char* kLight = ";fps=30;depth=160x120;colour=320x240";

const std::vector<std::string> kStreamed = {kStarting, kThreadRunning, kDll, kUsbCamera,
                                            kStop,     kThreadExit,    kBye};

Scenario SignalAsClose(const std::string& name, int signo) {
    return {.name = name,
            .sim = std::string("fps=30;depth=160x120;colour=320x240"),
            .steps = {step::WaitReadouts{3}, step::Signal{signo}},
            .lines = kStreamed,
            .readouts = SomeReadouts(),
            .calls = StreamingCalls()};
}

const Scenario kRows[] = {
    // Five frames, then every fetch waits out its 5 s timeout: the close is noticed after
    // the fetch under way gives up. The pause lets the fifth frame's handling end and the
    // sixth fetch begin, so that the close lands in the wait.
    {.name = "CameraStopsSending",
     .sim = std::string("frames=5") + kLight,
     .steps = {step::WaitTotalReadouts{5}, step::Pause{1s}, step::Close{},
               step::ExpectDialogOpen{}},
     .lines = kStreamed,
     .readouts = ExactlyReadouts(5),
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
               "OpenDevice 0", "Start 0", "FetchFrame 0", "FetchFrame -5", "Stop 0",
               "CloseDevice 0", "Release 0"},
     .endWithin = 12s},
    // Unplugged after five frames: every further call on the camera fails at once.
    {.name = "CameraUnplugged",
     .sim = std::string("unplug=5") + kLight,
     .steps = {step::WaitTotalReadouts{5}, step::WaitCall{"FetchFrame -6"}, step::Close{}},
     .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, kStop, "ERR stop()\n",
               "ERR CloseDevice()\n", kThreadExit, kBye},
     .readouts = ExactlyReadouts(5),
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
               "OpenDevice 0", "Start 0", "FetchFrame 0", "FetchFrame -6", "Stop -6",
               "CloseDevice -6", "Release 0"}},
    SignalAsClose("InterruptSignalClosesLikeTheCloseBox", SIGINT),
    SignalAsClose("TerminateSignalClosesLikeTheCloseBox", SIGTERM),
    // The terminal went away: the camera is closed as for any other close request.
    SignalAsClose("HangupSignalClosesLikeTheCloseBox", SIGHUP),
    // A second signal while the worker is stopping must not skip the release.
    {.name = "SecondSignalDuringShutdownStillReleases",
     .sim = std::string("delay=Stop:2500") + kLight,
     .steps = {step::WaitReadouts{3}, step::Signal{SIGINT}, step::WaitLine{kStop},
               step::Signal{SIGTERM}, step::Signal{SIGINT}, step::ExpectDialogOpen{}},
     .lines = kStreamed,
     .readouts = SomeReadouts(),
     .calls = StreamingCalls()},
    // A signal before the camera streams: the start-up runs its course, no frame is shown.
    {.name = "SignalDuringSlowStartup",
     .sim = std::string("delay=OpenDevice:2500") + kLight,
     .steps = {step::WaitLine{kUsbCamera}, step::Signal{SIGTERM}},
     .lines = kStreamed,
     .readouts = NoReadouts(),
     .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
               "OpenDevice 0", "Start 0", "Stop 0", "CloseDevice 0", "Release 0"}},
};

class StreamEnd : public ScenarioTest {};

TEST_P(StreamEnd, EndsCleanlyOnTheCloseRequest) {
    RunScenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, StreamEnd, testing::ValuesIn(kRows), ScenarioName);

} // namespace
} // namespace varnel::e2e
