// The quit message and modal loops: each thread keeps a stack of its running
// loops; the quit message ends the innermost one, or waits for the next.
#include "win32/modal_loop.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

thread_local std::vector<win32::ModalLoop*> t_loops;
thread_local std::optional<int> t_pendingQuit;
thread_local int t_lastQuitCode = 0;

} // namespace

void PostQuitMessage(int nExitCode) {
    t_lastQuitCode = nExitCode;
    if (t_loops.empty()) {
        t_pendingQuit = nExitCode;
        return;
    }
    t_loops.back()->End(nExitCode);
}

namespace win32 {

int ModalLoop::Run() {
    if (t_pendingQuit) {
        m_code = *t_pendingQuit;
        t_pendingQuit.reset();
        m_ended = true;
    }
    if (m_ended) {
        return m_code;
    }
    t_loops.push_back(this);
    m_running = true;
    m_code = m_loop.exec();
    m_running = false;
    std::erase(t_loops, this);
    return m_code;
}

void ModalLoop::End(int code) {
    if (m_ended) {
        return;
    }
    m_ended = true;
    m_code = code;
    if (m_running) {
        m_loop.exit(code);
    }
}

int LastQuitCode() {
    return t_lastQuitCode;
}

} // namespace win32
