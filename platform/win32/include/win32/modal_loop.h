// Stands in for the thread message loop's quit message (PostQuitMessage and
// WM_QUIT) and the loops that retrieve it.
#pragma once

#include "win32/messages.h" // PostQuitMessage
#include "win32/types.h"

#include <QEventLoop>

namespace win32 {

// A local event loop of the calling thread: every event of the thread (posted
// sends, timers, paint, input) is handled while it runs.
class ModalLoop {
public:
    // A modal loop that retrieves the quit message posts it again, for the
    // loop that encloses it, and ends with -1. The thread's own message loop
    // (the application's Run) ends with the quit message's code.
    enum class Kind { Modal, ThreadMessageLoop };

    explicit ModalLoop(Kind kind = Kind::Modal) : m_kind(kind) {}
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

    // Runs until End or the quit message; returns End's code, or what the
    // quit message gives its kind. Returns at once if End was called before.
    int Run();
    // Ends the loop with code (when control returns to it, if it runs now).
    void End(int code);
    bool IsRunning() const { return m_running; }

    // Internal: the quit message is retrieved by this loop now.
    void RetrieveQuit(int code);
    // Internal: queues fn on this loop's thread, behind the events posted so
    // far; dropped if the loop goes first.
    template <class F> void Queue(F fn) {
        QMetaObject::invokeMethod(&m_loop, fn, Qt::QueuedConnection);
    }

private:
    Kind m_kind;
    QEventLoop m_loop;
    bool m_running = false;
    bool m_ended = false;
    bool m_quitRetrieved = false;
    int m_code = 0;
    int m_quitCode = 0;
};

// The code of the last quit message posted on the calling thread (0 if none).
int LastQuitCode();

namespace testing {
// Drops a quit message that waits on the calling thread with no loop to take
// it (a modal loop's re-post after the outermost loop has ended).
void DiscardQuitMessage();
} // namespace testing

} // namespace win32
