// Every library call stalling, with the close request arriving during the stall: the program
// finishes what it was doing, releases what it acquired and ends cleanly.
#include "scenario.h"

namespace varnel::e2e {
namespace {

using namespace text;

constexpr const char* kLight = ";fps=30;depth=160x120;colour=320x240";
const std::string kStalledFetch =
    "varnel: MV3D_RGBD_FetchFrame has not returned 10 s after the close request; waiting for it";

const std::vector<std::string> kCallsWithoutFetch = {
    "Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0", "OpenDevice 0",
    "Start 0",      "Stop 0",          "CloseDevice 0",     "Release 0"};

// A close during start-up: the worker still opens and starts the camera, sees the cleared
// flag before its first fetch, and stops again without showing a frame.
Scenario StallDuringStartup(const std::string& call, Step reachedTheCall) {
    return {.name = call + "StallsCloseDuringIt",
            .sim = "delay=" + call + ":2500" + kLight,
            .steps = {std::move(reachedTheCall), step::Close{}},
            .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, kStop, kThreadExit, kBye},
            .readouts = NoReadouts(),
            .calls = kCallsWithoutFetch};
}

// A stall on the way out: the close has been counted; a second close during the stall must
// not end the dialog before the worker has released the library.
Scenario StallDuringShutdown(const std::string& call) {
    return {.name = call + "StallsRepeatedCloseDuringIt",
            .sim = "delay=" + call + ":2500" + kLight,
            .steps = {step::WaitReadouts{3}, step::Close{}, step::WaitLine{kStop}, step::Close{},
                      step::ExpectDialogOpen{}},
            .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, kStop, kThreadExit, kBye},
            .readouts = SomeReadouts(),
            .calls = StreamingCalls(),
            .endWithin = 10s};
}

const Scenario kRows[] = {
    StallDuringStartup("Initialize", step::WaitLine{kThreadRunning}),
    StallDuringStartup("GetSDKVersion", step::WaitCall{"Initialize 0"}),
    StallDuringStartup("GetDeviceNumber", step::WaitCall{"GetSDKVersion 0"}),
    StallDuringStartup("GetDeviceList", step::WaitCall{"GetDeviceNumber 0"}),
    StallDuringStartup("OpenDevice", step::WaitCall{"GetDeviceList 0"}),
    StallDuringStartup("Start", step::WaitCall{"OpenDevice 0"}),
    // Each fetch takes 2.5 s: the close lands in one (or in the handling of the frame before
    // it); the frame of a fetch under way when the close came is still shown.
    {.name = "FetchFrameStallsCloseDuringIt",
     .sim = std::string("delay=FetchFrame:2500") + kLight,
     .steps = {step::WaitReadouts{1}, step::Close{}},
     .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, kStop, kThreadExit, kBye},
     .readouts = {1, 3},
     .calls = StreamingCalls()},
    // A fetch that outlasts the close request by far: the program keeps waiting for it (the
    // camera must not be left open) and says once, 10 s after the request, what it waits on;
    // when the call returns at last, the worker shows its frame and releases as usual.
    {.name = "FetchFrameOutlastsTheCloseRequestWaitIsExplained",
     .sim = std::string("delay=FetchFrame:15000") + kLight,
     .steps = {step::WaitCall{"Start 0"}, step::Close{}, step::WaitErrorLine{kStalledFetch, 13s},
               step::ExpectDialogOpen{}},
     .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, kStop, kThreadExit, kBye},
     .readouts = ExactlyReadouts(1),
     .calls = StreamingCalls(),
     .errors = {kStalledFetch},
     .endWithin = 10s},
    StallDuringShutdown("Stop"),
    StallDuringShutdown("CloseDevice"),
    StallDuringShutdown("Release"),
};

class Stalls : public ScenarioTest {};

TEST_P(Stalls, CloseDuringTheStallEndsCleanly) {
    RunScenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, Stalls, testing::ValuesIn(kRows), ScenarioName);

} // namespace
} // namespace varnel::e2e
