// What the harness needs from POSIX to start a child: an argv/envp in the form posix_spawn takes,
// pipes that close themselves, and reaping with a deadline.
#pragma once

#include "deadline.h"

#include <array>
#include <functional>
#include <iosfwd>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace varnel::e2e {

// A file descriptor owned by one object.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return m_fd; }
    int Release();
    void Reset();

private:
    int m_fd = -1;
};

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

// A pipe whose ends are not inherited by children (the spawn's file actions dup the end a
// child needs onto its standard stream).
Pipe MakePipe();

// Null-terminated pointer array over a list of strings, as posix_spawn wants argv and envp.
class StringArray {
public:
    explicit StringArray(std::vector<std::string> strings);
    char* const* Get() { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};

// How a child ended, as waitpid reports it.
struct ExitStatus {
    bool exited = false; // ended by exit(); `code` is its status
    int code = 0;
    int signal = 0; // ended by this signal when !exited

    static ExitStatus FromWaitStatus(int status);
    bool Clean() const { return exited && code == 0; }
    friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

std::string Describe(const ExitStatus& status);
std::ostream& operator<<(std::ostream& out, const ExitStatus& status);

// A child's standard output (index 0) and standard error (index 1), read as they come.
struct OutputPipes {
    std::array<pollfd, 2> fds;
    int open = 2; // pipes not yet at their end

    OutputPipes(int outFd, int errFd) : fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}} {}

    // Waits up to timeoutMs for output, hands each chunk read to onData(index, bytes), and counts
    // a pipe at its end (or failing) as closed.
    void ReadOnce(int timeoutMs, const std::function<void(std::size_t, std::string_view)>& onData);
};

// Reaps `pid` if it ends before the deadline.
std::optional<ExitStatus> WaitForChild(pid_t pid, Deadline deadline);

// Ends a child for good: `first` (if any), up to `grace` for it to go, then SIGKILL; reaps it.
ExitStatus EndChild(pid_t pid, int first, Clock::duration grace);

} // namespace varnel::e2e
