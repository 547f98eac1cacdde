// Stands in for what a windowed program takes for granted on its own desktop:
// a display that is there when it starts and stays while it runs. Here the
// display is what the toolkit brings up (an X server, or another window
// system's plugin), which may be missing at start or go away at any moment
// (the server ends, or a client kills our connection), and Qt's answer to
// both is to end the process at once: an abort with its own advice at start,
// exit(1) while running.
#pragma once

#include <string>

namespace mfc {

// Why the toolkit cannot start on what the environment asks for, looked at as
// Qt 5 will look: the platforms that QT_QPA_PLATFORM lists (else those of the
// desktop session, XDG_SESSION_TYPE, and X11), tried in order, each needing
// its plugin, and X11 a display that takes a connection and has the screen
// its name asks for. Empty when one of them can start; else the reasons, one
// line without its program name, e.g. "cannot open display :1".
std::string ToolkitStartProblem();

// While it lives (one at a time, made on the interface thread before the
// QApplication), the toolkit's own ends of the process become the program's.
//
// Until Started(): a fatal toolkit message (Qt could not bring its platform
// up) prints one line on standard error, the X display's problem if it now
// has one, and ends the process with status 1; the toolkit's other messages
// are held back, and Started() passes them on. A broken X connection at
// start ends as below, with nothing to close.
//
// After Started() (under a running QApplication), losing the X display ends
// the application as a close request that cannot wait for the window:
// WM_CLOSE goes to AfxGetApp()->m_pMainWnd, senders from other threads are
// released (the interface thread never returns to the handlers it is in),
// the main window's timers are ticked without the event loop until its close
// handshake has stopped them, the worker threads are joined, one line on
// standard error names the display, the steps added with AddDisplayLossStep
// run, and the process ends with status 1. No window is touched after the
// connection has gone, and nothing of the toolkit is torn down: the modal run
// never returns, so the application object's ExitInstance (its "Bye") does
// not run either.
//
// Qt reports a broken connection as a warning of its default logging category
// on the interface thread and then calls exit(1); the guard's message handler
// takes that warning first. Warnings of that category reach the handler even
// when the logging rules silence them (the handler then drops the others).
class ToolkitFailureGuard {
public:
    ToolkitFailureGuard();
    ~ToolkitFailureGuard();
    ToolkitFailureGuard(const ToolkitFailureGuard&) = delete;
    ToolkitFailureGuard& operator=(const ToolkitFailureGuard&) = delete;

    // The QApplication has been made: the messages held back are passed on.
    void Started();
};

} // namespace mfc
