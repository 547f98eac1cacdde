// Console attachment, seen from the reading end of the process's standard
// output: each case runs in a child process whose descriptor 1 is a pipe (or
// closed), and the parent reads what arrives while the child still lives.
#include "win32/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads from fd until `expected` has arrived, the writer closes, or the
// deadline passes; returns what arrived.
std::string ReadUntil(int fd, const std::string& expected) {
    std::string got;
    char buffer[256];
    for (int waited = 0; got.find(expected) == std::string::npos && waited < 100; ++waited) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
}

struct Child {
    pid_t pid;
    int output;  // read end of the child's standard output
    int release; // write end: closing it lets the child end
};

// Starts body() in a child with standard output on a pipe (or closed). The
// child blocks, without flushing, until released; its exit status is body's result.
Child Start(bool closeStdout, int (*body)()) {
    int out[2];
    int hold[2];
    if (pipe(out) != 0 || pipe(hold) != 0) {
        ADD_FAILURE() << "pipe";
        return {-1, -1, -1};
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        close(hold[1]);
        if (closeStdout) {
            close(STDOUT_FILENO);
        } else {
            dup2(out[1], STDOUT_FILENO);
        }
        close(out[1]);
        const int status = body();
        char byte;
        [[maybe_unused]] const ssize_t n = read(hold[0], &byte, 1);
        _exit(status);
    }
    close(out[1]);
    close(hold[0]);
    return {pid, out[0], hold[1]};
}

int Finish(const Child& child) {
    close(child.release);
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

int AttachAndPrint() {
    win32::RecordInheritedStandardOutput();
    if (AttachConsole(ATTACH_PARENT_PROCESS) == FALSE) {
        return 1;
    }
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONIN$", "r", stdin) != 0 || stream != stdin) {
        return 2;
    }
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0 || stream != stdout) {
        return 3;
    }
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0 || stream != stderr) {
        return 4;
    }
    std::printf("starting...\n");
    std::printf("partial");
    return AttachConsole(ATTACH_PARENT_PROCESS) == FALSE ? 0 : 5; // attached only once
}

TEST(Console, AttachedOutputIsLineBufferedIntoThePipe) {
    const Child child = Start(false, AttachAndPrint);
    // A pipe is fully buffered unless the console made it line buffered: the
    // line must arrive while the child still runs and has not flushed.
    const std::string got = ReadUntil(child.output, "starting...\n");
    EXPECT_EQ(got, "starting...\n");
    EXPECT_EQ(Finish(child), 0);
}

int PrintWithoutAttaching() {
    std::printf("starting...\n");
    return 0;
}

TEST(Console, UnattachedPipeKeepsItsLinesBuffered) {
    // The control case for the test above: without the console, nothing yet.
    const Child child = Start(false, PrintWithoutAttaching);
    pollfd p{child.output, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 200), 0);
    EXPECT_EQ(Finish(child), 0);
}

int AttachWithStdoutClosed() {
    win32::RecordInheritedStandardOutput();
    if (AttachConsole(ATTACH_PARENT_PROCESS) != FALSE) {
        return 1;
    }
    FILE* stream = stdout;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) == 0 || stream != nullptr) {
        return 2;
    }
    // Lines go nowhere, and printing them neither crashes nor blocks.
    for (int i = 0; i < 10000; ++i) {
        std::printf("line %d\n", i);
    }
    std::fflush(stdout);
    return FreeConsole() == FALSE ? 0 : 3;
}

TEST(Console, NoConsoleWhenStandardOutputIsClosed) {
    const Child child = Start(true, AttachWithStdoutClosed);
    EXPECT_EQ(Finish(child), 0);
}

TEST(Console, OtherPathsAreOrdinaryFiles) {
    char path[] = "/tmp/varnel-console-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    FILE* file = std::fopen("/dev/null", "r");
    FILE* reopened = nullptr;
    ASSERT_EQ(freopen_s(&reopened, path, "w", file), 0);
    EXPECT_EQ(reopened, file);
    EXPECT_GE(std::fputs("kept", reopened), 0);
    std::fclose(reopened);
    char text[8] = {};
    FILE* check = std::fopen(path, "r");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(std::fread(text, 1, sizeof text - 1, check), 4u);
    std::fclose(check);
    EXPECT_STREQ(text, "kept");
    unlink(path);
}

} // namespace
