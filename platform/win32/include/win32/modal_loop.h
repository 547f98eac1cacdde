// Stands in for the thread message loop's quit message (PostQuitMessage and
// WM_QUIT) and the modal loops that it ends.
#pragma once

#include "win32/types.h"

#include <QEventLoop>

// Ends the innermost modal loop running on the calling thread with nExitCode.
// With none running, the next one to start ends at once with that code.
void PostQuitMessage(int nExitCode);

namespace win32 {

// A local event loop of the calling thread: every event of the thread (posted
// sends, timers, paint, input) is handled while it runs.
class ModalLoop {
public:
    ModalLoop() = default;
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

    // Runs until End or PostQuitMessage; returns that code. Returns at once if
    // End was called before, or a quit message is waiting.
    int Run();
    // Ends the loop with code (when control returns to it, if it runs now).
    void End(int code);
    bool IsRunning() const { return m_running; }

private:
    QEventLoop m_loop;
    bool m_running = false;
    bool m_ended = false;
    int m_code = 0;
};

// The code of the last quit message posted on the calling thread (0 if none).
int LastQuitCode();

} // namespace win32
