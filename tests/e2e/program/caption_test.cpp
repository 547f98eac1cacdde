// The dialog's template gives it an empty caption, and the X server must be told an empty name:
// both the old-style WM_NAME and the window manager's _NET_WM_NAME, read with xprop as any
// other client of the display would.
#include "scenario.h"
#include "tool.h"

#include <regex>

namespace varnel::e2e {
namespace {

using namespace std::chrono_literals;
using namespace text;

// xprop prints an empty text property as "NAME(TYPE) = " with nothing after it; a name in
// quotes; "NAME:  not found." when there is none.
std::string ReadProperty(WindowId window, const std::string& property) {
    const ToolResult result =
        RunTool({"xprop", "-id", std::to_string(window), property}, After(5s));
    return result.output;
}

bool IsEmptyName(const std::string& xpropLine, const std::string& property) {
    return std::regex_match(xpropLine, std::regex(property + R"(\([A-Z0-9_]+\) = \n?)"));
}

TEST(DialogCaption, ReachesTheXServerEmpty) {
    const Scenario scenario{
        .name = "EmptyCaption",
        .sim = "fps=30;depth=160x120;colour=320x240",
        .steps = {},
        .lines = {kStarting, kThreadRunning, kDll, kUsbCamera, kStop, kThreadExit, kBye},
        .readouts = SomeReadouts(),
        .calls = StreamingCalls()};
    Session session(scenario);
    const auto dialog = session.WaitForDialog(After(20s));
    ASSERT_TRUE(dialog) << session.Transcript();
    const std::string properties[] = {"WM_NAME", "_NET_WM_NAME"};
    // The names are set once the window exists; wait for that, then check that they stay so
    // while the program streams.
    std::string last;
    EXPECT_TRUE(PollUntil(
        [&] {
            for (const std::string& property : properties) {
                last = ReadProperty(*dialog, property);
                if (!IsEmptyName(last, property)) {
                    return false;
                }
            }
            return true;
        },
        After(10s), 50ms))
        << last;
    session.Perform(step::WaitImageWindows{});
    session.Perform(step::WaitReadouts{5});
    for (const std::string& property : properties) {
        const std::string line = ReadProperty(*dialog, property);
        EXPECT_TRUE(IsEmptyName(line, property)) << line;
    }
    session.CloseAndFinish();
}

} // namespace
} // namespace varnel::e2e
