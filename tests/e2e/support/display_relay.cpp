/*
 * Listens as an X display under a number of its own and carries bytes and file descriptors between
 * each client and the real server. The constructor claims a number with a lock file, binds the
 * socket and starts one thread. That thread, in Run, accepts connections, looks up the planned
 * treatment of each by its order of arrival, and relays with RelayOnce. The test's thread shares
 * only the connection count and the release flag with it, both under m_mutex.
 */
#include "display_relay.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace varnel::e2e {

namespace {

// Display numbers far above those Xvfb picks for itself (it starts from 0 and skips any that
// has a lock file).
constexpr int kFirstNumber = 700;
constexpr int kLastNumber = 999;
constexpr std::size_t kMostPassedFds = 16;
// Neither a stop request nor Release() wakes the poll, so this bounds how long an idle relay takes
// to notice them.
constexpr int kPollMs = 20;
// A cut connection has its set-up answered and one request: the toolkit is inside its start
// by then.
constexpr int kCutAfterAnswers = 2;

std::string SocketPath(int number) {
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most one byte less than the field is copied into the zeroed structure, so the path stays
    // null-terminated.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

int ConnectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = Address(path);
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Moves what one side has sent to the other, with any file descriptors it passed. False when
// the sending side has closed, or either side failed.
bool RelayOnce(int from, int to) {
    std::array<char, 65536> data{};
    // The buffer is read and written through cmsghdr pointers, hence the alignment.
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * kMostPassedFds)> control{};
    iovec part{data.data(), data.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    const ssize_t got = ::recvmsg(from, &message, MSG_CMSG_CLOEXEC);
    if (got <= 0) {
        return false;
    }
    // Copied out because the control buffer is used again for sending. These descriptors are this
    // process's own duplicates and must be closed here.
    std::vector<int> fds;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            // The length includes the header: with 4-byte ints, two descriptors give CMSG_LEN(0) +
            // 8, and 8 / 4 = 2.
            const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            const auto* passed = reinterpret_cast<const int*>(CMSG_DATA(c));
            fds.insert(fds.end(), passed, passed + count);
        }
    }
    bool sent = true;
    std::size_t done = 0;
    // A stream socket may take only part of the data, so the rest is sent from where the last call
    // stopped.
    while (sent && done < static_cast<std::size_t>(got)) {
        iovec rest{data.data() + done, static_cast<std::size_t>(got) - done};
        msghdr out{};
        out.msg_iov = &rest;
        out.msg_iovlen = 1;
        // The descriptors go with the first bytes, as they came.
        if (done == 0 && !fds.empty()) {
            out.msg_control = control.data();
            out.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
            cmsghdr* c = CMSG_FIRSTHDR(&out);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
            std::copy(fds.begin(), fds.end(), reinterpret_cast<int*>(CMSG_DATA(c)));
        }
        // Without MSG_NOSIGNAL, writing to a closed peer would raise SIGPIPE and by default end
        // the test process.
        const ssize_t put = ::sendmsg(to, &out, MSG_NOSIGNAL);
        sent = put > 0;
        done += sent ? static_cast<std::size_t>(put) : 0;
    }
    // Sending gives the receiver its own duplicates, so these are closed whether or not the send
    // worked.
    for (const int fd : fds) {
        ::close(fd);
    }
    return sent;
}

// One client connection and its counterpart at the server. A program of -1 marks a closed pair,
// which Run then erases.
struct Relayed {
    int program = -1;
    int server = -1;
    bool held = false;
    int answersLeft = 0; // closed after that many answers of the server, when it is cut
};

} // namespace

DisplayRelay::DisplayRelay(const std::string& target, std::vector<Connection> plan)
    : m_targetPath(SocketPath(std::stoi(target.substr(target.find(':') + 1)))),
      m_plan(std::move(plan)) {
    // Run indexes the plan with size() - 1, which would wrap around for an empty one.
    if (m_plan.empty()) {
        m_plan.push_back(Connection::Passed);
    }
    for (int number = kFirstNumber; number <= kLastNumber && m_listener < 0; ++number) {
        // The lock file keeps X servers off the number, as theirs keep others off.
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        // O_EXCL makes the claim atomic: if the file exists, the number is taken and the next one
        // is tried.
        const int lockFd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lockFd < 0) {
            continue;
        }
        char pid[16];
        const int length = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
        const bool written = ::write(lockFd, pid, static_cast<std::size_t>(length)) == length;
        ::close(lockFd);
        const std::string path = SocketPath(number);
        ::unlink(path.c_str()); // left by a server of this number that has gone
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = Address(path);
        // On any failure the lock is given back before moving on, so that a number not used here
        // stays free for others.
        if (!written || listener < 0 ||
            ::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 16) != 0) {
            if (listener >= 0) {
                ::close(listener);
            }
            ::unlink(lock.c_str());
            continue;
        }
        m_listener = listener;
        m_lockPath = lock;
        m_socketPath = path;
        m_name = ":" + std::to_string(number);
    }
    if (m_listener < 0) {
        throw std::runtime_error("no display number is free for the relay");
    }
    // Started last, because Run reads the listener, the plan and the target path without a lock.
    m_thread = std::jthread([this](std::stop_token stop) { Run(stop); });
}

DisplayRelay::~DisplayRelay() {
    // The thread polls and accepts on the listener, so it must have ended before that is closed.
    // The lock file goes last, keeping the number reserved until the socket path is gone.
    m_thread.request_stop();
    m_thread.join();
    ::close(m_listener);
    ::unlink(m_socketPath.c_str());
    ::unlink(m_lockPath.c_str());
}

// Counts accepted connections, whatever their plan, so a held or dropped one counts too. Returns
// false if the deadline passes first.
bool DisplayRelay::WaitForConnections(std::size_t count, Deadline deadline) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_until(lock, deadline, [&] { return m_connections >= count; });
}

// The flag is never reset: connections planned as held that arrive later are relayed as well.
void DisplayRelay::Release() {
    const std::lock_guard lock(m_mutex);
    m_released = true;
}

void DisplayRelay::Run(std::stop_token stop) {
    std::vector<Relayed> open;
    const auto closePair = [](Relayed& r) {
        ::close(r.program);
        ::close(r.server);
        r.program = r.server = -1;
    };
    while (!stop.stop_requested()) {
        bool released = false;
        {
            const std::lock_guard lock(m_mutex);
            released = m_released;
        }
        // The listener, then each connection's two ends; a held one's program end is left
        // unread.
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
        for (Relayed& r : open) {
            r.held = r.held && !released;
            // poll skips a negative descriptor and reports no events for it, so a held pair keeps
            // its two places and the indexes below stay aligned. What the program sends meanwhile
            // waits in the socket.
            fds.push_back({r.held ? -1 : r.program, POLLIN, 0});
            fds.push_back({r.held ? -1 : r.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), kPollMs) <= 0) {
            continue;
        }
        // Pair i sits at entries 1 + 2i and 2 + 2i, so the second pair is at 3 and 4. Pairs are
        // erased and added only after this loop, which keeps both lists in step.
        for (std::size_t i = 0; i < open.size(); ++i) {
            const short programEvents = fds[1 + 2 * i].revents;
            const short serverEvents = fds[2 + 2 * i].revents;
            Relayed& r = open[i];
            // An answer here is one successful read from the server, not one protocol reply. It is
            // passed on before it is counted, so a cut pair starting at 2 delivers both reads and
            // then closes. A count of 0 from the start means no limit.
            if ((programEvents != 0 && !RelayOnce(r.program, r.server)) ||
                (serverEvents != 0 && (!RelayOnce(r.server, r.program) ||
                                       (r.answersLeft > 0 && --r.answersLeft == 0)))) {
                closePair(r);
            }
        }
        std::erase_if(open, [](const Relayed& r) { return r.program < 0; });
        if (fds[0].revents == 0) {
            continue;
        }
        const int program = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (program < 0) {
            continue;
        }
        std::size_t index = 0;
        {
            const std::lock_guard lock(m_mutex);
            index = m_connections++;
        }
        m_changed.notify_all();
        // With a plan of two entries, the third connection has index 2 and gets entry 1, the last.
        const Connection plan = m_plan[std::min(index, m_plan.size() - 1)];
        const int server = plan == Connection::Dropped ? -1 : ConnectTo(m_targetPath);
        // A server that cannot be reached looks to the program just like a dropped connection.
        if (server < 0) {
            ::close(program);
            continue;
        }
        open.push_back({program, server, plan == Connection::Held,
                        plan == Connection::Cut ? kCutAfterAnswers : 0});
    }
    for (Relayed& r : open) {
        closePair(r);
    }
}

} // namespace varnel::e2e
