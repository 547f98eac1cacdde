// On a terminal the progress line is redrawn in place while recording and
// ends as the summary; the standard error of a pipe or file gets the summary
// alone (checked by every other test's FindSummary on a file).
#include "child_process.h"
#include "recorder_process.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace varnel::record_test {
namespace {

TEST(RecorderTerminal, ProgressIsRedrawnInPlace) {
    test::ScratchFolder scratch("varnel-record-tty");
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0) << std::strerror(errno);
    e2e::UniqueFd masterFd(master), slaveFd(slave);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, master);
    const std::string program = RecorderProgram().string();
    e2e::StringArray argv({program, "--seconds", "1.5", (scratch.Path() / "take").string()});
    std::vector<std::string> env{"MV3D_SIM=fps=30;depth=160x120;colour=320x240"};
    for (char** e = environ; *e != nullptr; ++e) {
        if (!std::string_view(*e).starts_with("MV3D_")) {
            env.emplace_back(*e);
        }
    }
    e2e::StringArray envp(env);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.Get(), envp.Get());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(error, 0);
    slaveFd.Reset(); // the child holds the terminal now: its end ends the reads

    std::string text;
    const e2e::Deadline deadline = e2e::After(std::chrono::seconds(30));
    while (!e2e::Expired(deadline)) {
        pollfd fd{masterFd.Get(), POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(masterFd.Get(), buffer, sizeof buffer);
        if (n <= 0) {
            break; // EIO once the child has closed the terminal
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    const auto status = e2e::WaitForChild(pid, e2e::After(std::chrono::seconds(10)));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->Clean()) << *status << "\n" << text;

    // The terminal turns "\n" into "\r\n".
    const std::regex kDraw(
        R"(\r(\d+) frames written, \d+\.\d fps, backlog \d+, dropped \d+\x1b\[K)");
    std::vector<unsigned long> drawn;
    for (std::sregex_iterator it(text.begin(), text.end(), kDraw), end; it != end; ++it) {
        drawn.push_back(std::stoul((*it)[1]));
    }
    EXPECT_GE(drawn.size(), 3u) << text; // 1.5 s at four redraws a second, and the summary
    EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end())) << text;
    EXPECT_TRUE(text.ends_with("\x1b[K\r\n")) << text;
}

} // namespace
} // namespace varnel::record_test
