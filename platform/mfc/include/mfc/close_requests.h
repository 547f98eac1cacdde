// Stands in for the window manager's close request of a console program:
// SIGINT, SIGTERM and SIGHUP are taken as WM_CLOSE to the application's main window,
// so that the program's own close handshake runs.
#pragma once

#include <memory>

class QSocketNotifier;

namespace mfc {

// Blocks SIGINT, SIGTERM and SIGHUP on the calling thread and on the threads
// it makes from now on. Called first thing in main, so that a close request
// during start-up waits for CloseRequestSignals, which takes it, instead of
// ending the process.
void HoldCloseSignals();

// While it lives (one at a time, made on the interface thread under a running
// QApplication), each SIGINT, SIGTERM or SIGHUP sends WM_CLOSE to AfxGetApp()->m_pMainWnd
// from the interface thread's event loop. The signal handler only writes to a
// pipe. A request while there is no main window is dropped. Unblocks the three
// signals on the calling thread when made (one held since HoldCloseSignals is
// then taken); once it has ended they are ignored.
class CloseRequestSignals {
public:
    CloseRequestSignals();
    ~CloseRequestSignals();
    CloseRequestSignals(const CloseRequestSignals&) = delete;
    CloseRequestSignals& operator=(const CloseRequestSignals&) = delete;

private:
    void Drain();

    int m_readFd = -1;
    int m_writeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace mfc
