// The program started from a terminal opens its window and ends when the window manager asks
// that window to close.
#include "desktop.h"
#include "program.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

namespace varnel::e2e {
namespace {

using namespace std::chrono_literals;

TEST(StartAndClose, WindowOpensAndCloseRequestEndsTheProgram) {
    ScratchDir cwd("varnel-e2e");
    Program program({.program = VARNEL_PROGRAM, .workingDirectory = cwd.Path()});

    std::optional<WindowId> window;
    ASSERT_TRUE(PollUntil(
        [&] {
            const auto windows = WindowsOf(program.Pid());
            if (!windows.empty()) {
                window = windows.front();
            }
            return window.has_value();
        },
        After(15s), 50ms))
        << "no window appeared; stderr:\n"
        << program.Errors();
    const auto geometry = Geometry(*window);
    ASSERT_TRUE(geometry && geometry->viewable);

    ASSERT_TRUE(RequestClose(*window));
    const auto status = program.WaitForExit(After(15s));
    ASSERT_TRUE(status) << "still running after the close request";
    EXPECT_EQ(*status, (ExitStatus{.exited = true, .code = 0}));
}

} // namespace
} // namespace varnel::e2e
