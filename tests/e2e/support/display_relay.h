// A display of the test's own between the program and its X server: every connection the
// program makes to it is passed on to the real server, or not, as the test planned it one
// connection at a time. It shows the moments of a display's life that a test cannot catch
// otherwise: a connection the server has not answered yet (held until the test releases it,
// so the test knows the program is inside that connection's set-up), a server that went away
// between two connections (the later one dropped unanswered), and one that dies just after it
// took a connection (cut after its first answer).
#pragma once

#include "deadline.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnel::e2e {

enum class Connection {
    Passed,  // relayed both ways, passed file descriptors included
    Held,    // nothing is relayed until Release()
    Dropped, // closed at once, before the server has said anything
    Cut,     // closed once the server has answered the set-up and one request
};

class DisplayRelay {
public:
    // In front of the X server of display `target` (":N"); the first connection is treated as
    // plan[0], the next as plan[1], and any after the plan as its last entry. Throws
    // std::runtime_error when it cannot take a display number.
    DisplayRelay(const std::string& target, std::vector<Connection> plan);
    // Closes every connection, and the display's name is free again.
    ~DisplayRelay();
    DisplayRelay(const DisplayRelay&) = delete;
    DisplayRelay& operator=(const DisplayRelay&) = delete;

    // ":M", for the program's DISPLAY.
    const std::string& Name() const { return m_name; }
    // Waits until that many connections have been made.
    bool WaitForConnections(std::size_t count, Deadline deadline);
    // Held connections are relayed from now on.
    void Release();

private:
    void Run(std::stop_token stop);

    std::string m_name;
    std::string m_lockPath;
    std::string m_socketPath;
    std::string m_targetPath;
    std::vector<Connection> m_plan;
    int m_listener = -1;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_connections = 0;
    bool m_released = false;
    std::jthread m_thread;
};

} // namespace varnel::e2e
