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

// What the program wrote to a terminal of `columns` columns while recording
// for 1.5 s, with the terminal's "\n" to "\r\n".
std::string RecordOnATerminal(unsigned short columns) {
    test::ScratchFolder scratch("varnel-record-tty");
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << std::strerror(errno);
        return {};
    }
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
    if (error != 0) {
        ADD_FAILURE() << std::strerror(error);
        return {};
    }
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
    EXPECT_TRUE(status && status->Clean()) << text;
    return text;
}

// The lines drawn over each other: the text after each "\r" up to "\x1b[K".
std::vector<std::string> Drawn(const std::string& text) {
    static const std::regex kDraw("\r([^\r\n]*)\x1b\\[K");
    std::vector<std::string> drawn;
    for (std::sregex_iterator it(text.begin(), text.end(), kDraw), end; it != end; ++it) {
        drawn.push_back((*it)[1]);
    }
    return drawn;
}

TEST(RecorderTerminal, ProgressIsRedrawnInPlace) {
    const std::string text = RecordOnATerminal(80);
    const std::regex kLine(R"((\d+) frames written, \d+\.\d fps, backlog \d+, dropped \d+)");
    std::vector<unsigned long> written;
    for (const std::string& line : Drawn(text)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
        written.push_back(std::stoul(m[1]));
    }
    EXPECT_GE(written.size(), 3u) << text; // 1.5 s at four redraws a second, and the summary
    EXPECT_TRUE(std::is_sorted(written.begin(), written.end())) << text;
    EXPECT_TRUE(text.ends_with("\x1b[K\r\n")) << text;
}

// A line that reaches the last column wraps, and each redraw then starts a
// new row: on a narrow terminal every line drawn is narrower than it, and
// nothing but the summary ends a row.
TEST(RecorderTerminal, ProgressFitsANarrowTerminal) {
    const std::string text = RecordOnATerminal(36);
    const std::vector<std::string> drawn = Drawn(text);
    EXPECT_GE(drawn.size(), 3u) << text;
    for (const std::string& line : drawn) {
        EXPECT_LT(line.size(), 36u) << line;
        EXPECT_TRUE(
            std::regex_match(line, std::regex(R"(\d+ written, \d+\.\d fps, q \d+, drop \d+)")))
            << line;
    }
    std::smatch first;
    ASSERT_TRUE(std::regex_search(text, first, std::regex("\r\\d"))) << text;
    const std::string progress = text.substr(static_cast<std::size_t>(first.position(0)));
    EXPECT_EQ(std::count(progress.begin(), progress.end(), '\n'), 1) << text;
}

} // namespace
} // namespace varnel::record_test
