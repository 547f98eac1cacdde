// The display taken away while the program runs (its X server dies, or the server drops the
// program's connection as `xdotool windowkill` has it do), and no display to start on. Losing
// the display is a close request that cannot wait for the windows: the worker leaves its fetch,
// stops, closes and releases, prints its exit lines, and the program ends with status 1 and one
// line on standard error. Without a display the program says which one it could not open and
// ends before it calls the camera library at all.
#include "scenario.h"

#include <csignal>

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

struct NoDisplayRow {
    std::string name;
    std::optional<std::string> display; // none: DISPLAY is not set
    std::string error;
};

void PrintTo(const NoDisplayRow& row, std::ostream* out) {
    *out << row.name;
}

const NoDisplayRow kNoDisplayRows[] = {
    {"DisplayNotSet", std::nullopt, "varnel: cannot open a display: DISPLAY is not set"},
    {"NoServerOnThatDisplay", ":64999", "varnel: cannot open display :64999"},
    {"MalformedDisplayName", "no-such-display", "varnel: cannot open display no-such-display"},
};

class NoDisplay : public testing::TestWithParam<NoDisplayRow> {};

TEST_P(NoDisplay, SaysWhichDisplayAndEndsBeforeAnyCameraCall) {
    const NoDisplayRow& row = GetParam();
    test::ScratchFolder cwd("varnel-e2e-cwd");
    test::ScratchFolder logDir("varnel-e2e-log");
    const auto log = logDir.Path() / "calls.log";
    LaunchOptions options;
    options.program = VARNEL_PROGRAM;
    options.workingDirectory = cwd.Path();
    options.environment = {{"MV3D_SIM", kLight}, {"MV3D_SIM_LOG", log.string()}};
    if (row.display) {
        options.environment.emplace_back("DISPLAY", *row.display);
    } else {
        options.unset = {"DISPLAY"};
    }
    Program program(options);
    const auto status = program.WaitForExit(After(10s));
    ASSERT_TRUE(status) << "still running without a display";
    EXPECT_EQ(*status, kFailed);
    EXPECT_EQ(program.Errors(), row.error + "\n");
    EXPECT_EQ(program.Lines(), std::vector<std::string>{});
    EXPECT_EQ(test::ReadCallLog(log), std::vector<std::string>{})
        << "the camera library was called";
}

std::string NoDisplayName(const testing::TestParamInfo<NoDisplayRow>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, NoDisplay, testing::ValuesIn(kNoDisplayRows), NoDisplayName);

} // namespace
} // namespace varnel::e2e
