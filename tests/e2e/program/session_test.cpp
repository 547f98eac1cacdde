// A user's session with a streaming camera: the readout follows clicks in "dep", "Save Bmp"
// writes the snapshot pair, keys and a closed image window do not end anything, and the close
// box ends the program through the handshake.
#include "scenario.h"

namespace varnel::e2e {
namespace {

using namespace text;

constexpr const char* kLight = "fps=30;depth=160x120;colour=320x240";

const std::vector<std::string> kStreamed = {kStarting, kThreadRunning, kDll, kUsbCamera,
                                            kStop,     kThreadExit,    kBye};

const Scenario kRows[] = {
    // The simulated camera as it comes: 640 x 480 depth, 1280 x 720 colour, 30 frames a second.
    {.name = "DefaultCameraShowsBothImagesAndClosesCleanly",
     .steps = {step::WaitImageWindows{}, step::WaitReadouts{5}, step::Close{}},
     .lines = kStreamed,
     .readouts = SomeReadouts(),
     .calls = StreamingCalls()},
    {.name = "ClickMovesProbeSaveWritesSnapshotPair",
     .sim = kLight,
     .steps = {step::ExpectProbe{{0, 0}}, step::ClickDepth{{40, 30}}, step::ExpectProbe{{40, 30}},
               step::ClickDepth{{150, 5}, 2}, step::ClickDepth{{75, 60}, 0},
               step::ClickDepth{{131, 97}}, step::Save{}, step::Close{}},
     .lines = kStreamed,
     .readouts = SomeReadouts(),
     .calls = StreamingCalls()},
    // Neither ends the dialog nor presses "Save Bmp": only the snapshot of the space bar is
    // in the working directory at the end.
    {.name = "EnterAndEscapeDoNotEndIt",
     .sim = kLight,
     .steps = {step::WaitReadouts{2}, step::Key{"Return"}, step::Key{"Escape"},
               step::Key{"KP_Enter"}, step::WaitReadouts{15}, step::ExpectDialogOpen{},
               // Keys do reach the dialog: the focused "Save Bmp" takes the space bar.
               step::Save{"space"}, step::Close{}},
     .lines = kStreamed,
     .readouts = SomeReadouts(),
     .calls = StreamingCalls()},
    {.name = "DepthWindowClosedComesBackAndKeepsProbe",
     .sim = kLight,
     .steps = {step::ClickDepth{{100, 80}}, step::CloseDepthWindow{}, step::ExpectProbe{{100, 80}},
               step::ClickDepth{{20, 90}}, step::ExpectProbe{{20, 90}}, step::Close{}},
     .lines = kStreamed,
     .readouts = SomeReadouts(),
     .calls = StreamingCalls()},
    {.name = "SnapshotInUnwritableDirectoryWritesNothingStreamGoesOn",
     .sim = kLight,
     .steps = {step::WaitReadouts{2}, step::LockWorkingDirectory{}, step::SaveRefused{},
               // A refused write is not tried again; the next request is written.
               step::UnlockWorkingDirectory{}, step::WaitReadouts{30}, step::Save{}, step::Close{}},
     .lines = kStreamed,
     .readouts = SomeReadouts(),
     .calls = StreamingCalls()},
    {.name = "RepeatedCloseCountedOnce",
     .sim = std::string(kLight) + ";delay=Stop:2500",
     .steps = {step::WaitReadouts{3}, step::Close{}, step::Close{}, step::WaitLine{kStop},
               step::Close{}, step::ExpectDialogOpen{}},
     .lines = kStreamed,
     .readouts = SomeReadouts(),
     .calls = StreamingCalls()},
    // Started from the desktop: nothing to print to, and the windows work the same.
    {.name = "WithoutConsoleRunsAndEndsCleanly",
     .sim = kLight,
     .console = false,
     .steps = {step::WaitCall{"FetchFrame 0"}, step::WaitImageWindows{}, step::Close{}},
     .calls = StreamingCalls()},
};

class UserSession : public ScenarioTest {};

TEST_P(UserSession, BehavesAsTheUserExpects) {
    RunScenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, UserSession, testing::ValuesIn(kRows), ScenarioName);

} // namespace
} // namespace varnel::e2e
