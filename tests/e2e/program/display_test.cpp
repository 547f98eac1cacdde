// The display taken away while the program runs (its X server dies, or the server drops the
// program's connection as `xdotool windowkill` has it do), no display to start on, and the
// moments of start-up. Losing the display is a close request that cannot wait for the
// windows: the worker leaves its fetch, stops, closes and releases, prints its exit lines, and
// the program ends with status 1 and one line on standard error. When the toolkit cannot start
// (no display, a screen the server lacks, a platform without its plugin, a server gone just
// before the toolkit connects) the program says why in one line and ends with status 1 before
// it calls the camera library at all. A close request while it starts is kept until the dialog
// runs, and the toolkit reads nothing of the command line.
#include "display_relay.h"
#include "scenario.h"

#include <csignal>
#include <cstdlib>
#include <thread>

namespace varnel::e2e {
namespace {

using namespace text;

constexpr const char* kLight = "fps=30;depth=160x120;colour=320x240";
const std::string kDisplayLost = "varnel: lost the connection to display $DISPLAY";
const ExitStatus kFailed{.exited = true, .code = 1, .signal = 0};
// The worker's lines; "Bye" belongs to the application's normal end.
const std::vector<std::string> kWorkerEnded = {kStarting,  kThreadRunning, kDll,
                                               kUsbCamera, kStop,          kThreadExit};

Scenario DisplayLost(std::string name, std::string sim, std::vector<Step> steps,
                     ReadoutCount readouts) {
    return {.name = std::move(name),
            .sim = std::move(sim),
            .ownDisplay = true,
            .steps = std::move(steps),
            .lines = kWorkerEnded,
            .readouts = readouts,
            .calls = StreamingCalls(),
            .errors = {kDisplayLost},
            .status = kFailed};
}

const Scenario kLossRows[] = {
    DisplayLost("ServerDiesWhileStreaming", kLight, {step::WaitReadouts{5}, step::KillDisplay{}},
                SomeReadouts()),
    DisplayLost("ConnectionKilledThroughDepthWindow", kLight,
                {step::WaitReadouts{5}, step::KillClient{"dep"}}, SomeReadouts()),
    DisplayLost("ConnectionKilledThroughColourWindow", kLight,
                {step::WaitReadouts{5}, step::KillClient{"main"}}, SomeReadouts()),
    // The worker is inside a 2.5 s fetch when the display goes: it is waited for.
    DisplayLost("ServerDiesDuringSlowFetch", std::string("delay=FetchFrame:2500;") + kLight,
                {step::WaitReadouts{1}, step::KillDisplay{}}, {1, 3}),
    // Gone while a close request waits for a slow stop: the stop still completes and the
    // camera is closed and released.
    DisplayLost(
        "ServerDiesWhileTheCloseWaitsForStop", std::string("delay=Stop:2000;") + kLight,
        {step::WaitReadouts{3}, step::Signal{SIGTERM}, step::WaitLine{kStop}, step::KillDisplay{}},
        SomeReadouts()),
};

class DisplayLoss : public ScenarioTest {};

TEST_P(DisplayLoss, ReleasesTheCameraAndEndsWithOneLine) {
    RunScenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, DisplayLoss, testing::ValuesIn(kLossRows), ScenarioName);

struct NoStartRow {
    std::string name;
    // DISPLAY; none: not set. "$DISPLAY" stands for the test's display, "$RELAY" for the relay's.
    std::optional<std::string> display;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string error; // "$DISPLAY" and "$RELAY" as above
    // Not empty: a relay in front of the test's display, planned so.
    std::vector<Connection> relay = {};
};

void PrintTo(const NoStartRow& row, std::ostream* out) {
    *out << row.name;
}

const std::string kNoWaylandPlugin =
    "cannot start on platform \"wayland\": the toolkit has no plugin for it";

const NoStartRow kNoStartRows[] = {
    {"DisplayNotSet", std::nullopt, {}, "varnel: cannot open a display: DISPLAY is not set"},
    {"NoServerOnThatDisplay", ":64999", {}, "varnel: cannot open display :64999"},
    {"MalformedDisplayName", "no-such-display", {}, "varnel: cannot open display no-such-display"},
    // The test's server has one screen.
    {"ScreenTheServerDoesNotHave",
     "$DISPLAY.1",
     {},
     "varnel: cannot open display $DISPLAY.1: the server has no screen 1"},
    {"WaylandWithoutItsPlugin",
     "$DISPLAY",
     {{"QT_QPA_PLATFORM", "wayland"}},
     "varnel: " + kNoWaylandPlugin},
    {"WaylandThenX11WithoutADisplay",
     std::nullopt,
     {{"QT_QPA_PLATFORM", "wayland;xcb"}},
     "varnel: " + kNoWaylandPlugin + "; cannot open a display: DISPLAY is not set"},
    // A Wayland desktop session has the toolkit try Wayland first, then X11.
    {"WaylandSessionWithoutADisplay",
     std::nullopt,
     {{"XDG_SESSION_TYPE", "wayland"}},
     "varnel: " + kNoWaylandPlugin + "; cannot open a display: DISPLAY is not set"},
    // The program's own check finds the server, which has gone when the toolkit connects.
    {"ServerGoneBeforeTheToolkitConnects",
     "$RELAY",
     {},
     "varnel: cannot open display $RELAY",
     {Connection::Passed, Connection::Dropped}},
    // It dies just after it answered the toolkit: the connection breaks inside the toolkit's
    // start-up, where the X library would print its own text and exit.
    {"ServerDiesWhileTheToolkitStarts",
     "$RELAY",
     {},
     "varnel: lost the connection to display $RELAY",
     {Connection::Passed, Connection::Cut, Connection::Dropped}},
};

std::string Substituted(std::string text, const std::string& relay) {
    for (const auto& [token, value] :
         {std::pair<std::string, std::string>{"$DISPLAY", std::getenv("DISPLAY")},
          std::pair<std::string, std::string>{"$RELAY", relay}}) {
        if (const auto at = text.find(token); at != std::string::npos) {
            text.replace(at, token.size(), value);
        }
    }
    return text;
}

class NoStart : public testing::TestWithParam<NoStartRow> {};

TEST_P(NoStart, SaysWhyInOneLineAndEndsBeforeAnyCameraCall) {
    const NoStartRow& row = GetParam();
    test::ScratchFolder cwd("varnel-e2e-cwd");
    test::ScratchFolder logDir("varnel-e2e-log");
    const auto log = logDir.Path() / "calls.log";
    std::optional<DisplayRelay> relay;
    if (!row.relay.empty()) {
        relay.emplace(std::getenv("DISPLAY"), row.relay);
    }
    const std::string relayName = relay ? relay->Name() : "";
    LaunchOptions options;
    options.program = VARNEL_PROGRAM;
    options.workingDirectory = cwd.Path();
    options.environment = {{"MV3D_SIM", kLight}, {"MV3D_SIM_LOG", log.string()}};
    options.environment.insert(options.environment.end(), row.environment.begin(),
                               row.environment.end());
    options.unset = {"QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY"};
    if (row.display) {
        options.environment.emplace_back("DISPLAY", Substituted(*row.display, relayName));
    } else {
        options.unset.emplace_back("DISPLAY");
    }
    Program program(options);
    const auto status = program.WaitForExit(After(10s));
    ASSERT_TRUE(status) << "still running although the toolkit cannot start";
    EXPECT_EQ(*status, kFailed);
    EXPECT_EQ(program.Errors(), Substituted(row.error, relayName) + "\n");
    EXPECT_EQ(program.Lines(), std::vector<std::string>{});
    EXPECT_EQ(test::ReadCallLog(log), std::vector<std::string>{})
        << "the camera library was called";
}

std::string NoStartName(const testing::TestParamInfo<NoStartRow>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, NoStart, testing::ValuesIn(kNoStartRows), NoStartName);

// A close request while the program starts: inside its own look at the display (its first
// connection), or inside the toolkit's connection (the second). The relay holds that
// connection unanswered, so the signal lands there; the program then starts, and ends as a
// close request ends it once the dialog runs.
struct EarlySignalRow {
    std::string name;
    std::size_t connection = 1;
    int signo = SIGTERM;
};

void PrintTo(const EarlySignalRow& row, std::ostream* out) {
    *out << row.name;
}

const EarlySignalRow kEarlySignalRows[] = {
    {"TerminateDuringTheDisplayCheck", 1, SIGTERM},
    {"TerminateWhileTheToolkitConnects", 2, SIGTERM},
    {"InterruptWhileTheToolkitConnects", 2, SIGINT},
    {"HangUpDuringTheDisplayCheck", 1, SIGHUP},
};

class EarlySignal : public testing::TestWithParam<EarlySignalRow> {};

TEST_P(EarlySignal, IsKeptUntilTheDialogRunsAndEndsItAsAClose) {
    const EarlySignalRow& row = GetParam();
    std::vector<Connection> plan(row.connection, Connection::Passed);
    plan.back() = Connection::Held;
    plan.push_back(Connection::Passed);
    DisplayRelay relay(std::getenv("DISPLAY"), plan);
    test::ScratchFolder cwd("varnel-e2e-cwd");
    test::ScratchFolder logDir("varnel-e2e-log");
    const auto log = logDir.Path() / "calls.log";
    LaunchOptions options;
    options.program = VARNEL_PROGRAM;
    options.workingDirectory = cwd.Path();
    options.environment = {
        {"MV3D_SIM", kLight}, {"MV3D_SIM_LOG", log.string()}, {"DISPLAY", relay.Name()}};
    Program program(options);
    ASSERT_TRUE(relay.WaitForConnections(row.connection, After(20s)))
        << "the program did not connect to its display";
    program.Signal(row.signo);
    // Time for a signal that nothing holds to end the program at once.
    std::this_thread::sleep_for(300ms);
    relay.Release();
    const auto status = program.WaitForExit(After(20s));
    ASSERT_TRUE(status) << "still running 20 s after the close request";
    EXPECT_EQ(*status, (ExitStatus{.exited = true, .code = 0, .signal = 0}));
    EXPECT_EQ(WithoutReadouts(program.Lines()),
              (std::vector<std::string>{kStarting, kThreadRunning, kDll, kUsbCamera, kStop,
                                        kThreadExit, kBye}));
    EXPECT_EQ(program.Errors(), "");
    // The camera may have sent a frame or two before the worker saw the request.
    std::vector<std::string> calls = test::FoldRepeats(test::ReadCallLog(log));
    std::erase(calls, "FetchFrame 0");
    std::vector<std::string> expected = StreamingCalls();
    std::erase(expected, "FetchFrame 0");
    EXPECT_EQ(calls, expected);
}

std::string EarlySignalName(const testing::TestParamInfo<EarlySignalRow>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, EarlySignal, testing::ValuesIn(kEarlySignalRows), EarlySignalName);

// The toolkit's own options on the program's command line: the program reads none, and the
// toolkit gets none, so the windows come up on the display and the session ends as usual.
const std::vector<std::string> kStreamed = {kStarting, kThreadRunning, kDll, kUsbCamera,
                                            kStop,     kThreadExit,    kBye};

Scenario IgnoredArguments(std::string name, std::vector<std::string> arguments) {
    return {.name = std::move(name),
            .sim = kLight,
            .arguments = std::move(arguments),
            .steps = {step::WaitImageWindows{}, step::WaitReadouts{3}, step::Close{}},
            .lines = kStreamed,
            .readouts = SomeReadouts(),
            .calls = StreamingCalls()};
}

const Scenario kArgumentRows[] = {
    IgnoredArguments("PlatformOptionIsNotTheToolkits", {"-platform", "offscreen"}),
    IgnoredArguments("DisplayOptionIsNotTheToolkits", {"-display", ":64999"}),
};

class CommandLine : public ScenarioTest {};

TEST_P(CommandLine, ReachesNeitherProgramNorToolkit) {
    RunScenario(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, CommandLine, testing::ValuesIn(kArgumentRows), ScenarioName);

} // namespace
} // namespace varnel::e2e
