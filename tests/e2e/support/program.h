// The program under test, started as a user would start it from a terminal: its own working
// directory and environment, standard output and standard error read through pipes.
#pragma once

#include "child_process.h"
#include "console.h"
#include "deadline.h"

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

namespace varnel::e2e {

struct LaunchOptions {
    std::filesystem::path program = {};
    // After the program's name.
    std::vector<std::string> arguments = {};
    std::filesystem::path workingDirectory = {};
    // Set on top of the inherited environment, from which every MV3D_* variable is removed
    // first so that a developer's own settings do not leak into a scenario. DISPLAY is
    // inherited; QT_LOGGING_RULES defaults to silencing Qt's warnings on standard error.
    std::vector<std::pair<std::string, std::string>> environment = {};
    // Removed from the inherited environment (DISPLAY, to start without a display).
    std::vector<std::string> unset = {};
    // false: standard output is closed, as for a program started from the desktop.
    bool withConsole = true;
};

class Program {
public:
    // Starts the program; throws std::system_error if it cannot be started.
    explicit Program(const LaunchOptions& options);
    // A program still running is asked to end (SIGTERM), then killed after a bounded wait.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return m_pid; }

    // Index of the first standard-output line at or after `from` that matches, waiting for
    // it until the deadline or the end of the output.
    std::optional<std::size_t> WaitForLine(const LineMatcher& matcher, Deadline deadline,
                                           std::size_t from = 0);
    std::optional<std::size_t> WaitForLine(const std::string& exactRawLine, Deadline deadline,
                                           std::size_t from = 0);
    // Waits until `count` probe readouts have arrived at or after line `from`; returns the
    // index of the last of them.
    std::optional<std::size_t> WaitForReadouts(std::size_t count, Deadline deadline,
                                               std::size_t from = 0);

    // Every complete standard-output line seen so far, raw, in order.
    std::vector<std::string> Lines() const;
    std::size_t LineCount() const;
    // Everything seen on standard error so far.
    std::string Errors() const;
    // Waits until standard error holds this exact line (without its "\n").
    bool WaitForErrorLine(const std::string& line, Deadline deadline);

    // Sends a signal to the program itself.
    void Signal(int signo) const;

    // The exit status, once the program has ended within the deadline. After it returns a
    // status, Lines() holds the whole output (including a last line without "\n").
    std::optional<ExitStatus> WaitForExit(Deadline deadline);
    bool Ended() const { return m_exit.has_value(); }

private:
    void ReadOutput(std::stop_token stop, UniqueFd out, UniqueFd err);

    pid_t m_pid = -1;
    std::optional<ExitStatus> m_exit;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::string m_pendingOut;
    std::string m_errors;
    bool m_outputEnded = false;
    std::jthread m_reader;
};

} // namespace varnel::e2e
