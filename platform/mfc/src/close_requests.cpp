// SIGINT, SIGTERM and SIGHUP as close requests: the handler writes a byte to a pipe
// (all it may do), the interface thread reads it and sends WM_CLOSE.
#include "mfc/close_requests.h"

#include "mfc/app.h"
#include "mfc/wnd.h"
#include "win32/messages.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace mfc {
namespace {

volatile std::sig_atomic_t g_writeFd = -1;

extern "C" void OnCloseSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_writeFd, &byte, 1);
    errno = savedErrno;
}

sigset_t CloseSignals() {
    sigset_t closeSignals;
    sigemptyset(&closeSignals);
    sigaddset(&closeSignals, SIGINT);
    sigaddset(&closeSignals, SIGTERM);
    sigaddset(&closeSignals, SIGHUP);
    return closeSignals;
}

void Install(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The terminal went away (its window closed, an ssh session dropped);
    // unless the program was started to ignore that (nohup).
    struct sigaction hangup {};
    if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN) {
        sigaction(SIGHUP, &action, nullptr);
    }
}

} // namespace

void HoldCloseSignals() {
    const sigset_t closeSignals = CloseSignals();
    pthread_sigmask(SIG_BLOCK, &closeSignals, nullptr);
}

CloseRequestSignals::CloseRequestSignals() {
    const sigset_t closeSignals = CloseSignals();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        // No close request then, but the signals end the process as by default.
        pthread_sigmask(SIG_UNBLOCK, &closeSignals, nullptr);
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    g_writeFd = m_writeFd;
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { Drain(); });
    Install(OnCloseSignal);
    // A signal held since the start is taken now, by the handler.
    pthread_sigmask(SIG_UNBLOCK, &closeSignals, nullptr);
}

CloseRequestSignals::~CloseRequestSignals() {
    if (m_readFd < 0) {
        return;
    }
    // The program is ending already: a request from now on has nothing left
    // to do, and must not end it halfway.
    Install(SIG_IGN);
    g_writeFd = -1;
    m_notifier.reset();
    close(m_readFd);
    close(m_writeFd);
}

void CloseRequestSignals::Drain() {
    char buffer[64];
    while (read(m_readFd, buffer, sizeof buffer) > 0) {
    }
    // One request per wake-up: the dialog ignores repeated ones anyway.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd != nullptr) {
        ::SendMessageW(app->m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
    }
}

} // namespace mfc
