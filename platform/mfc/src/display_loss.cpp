// The end of the application when the X connection breaks, run from inside
// Qt's warning about it, on the interface thread, before Qt's exit(1).
#include "mfc/display.h"

#include "mfc/app.h"
#include "mfc/thread.h"
#include "mfc/wnd.h"
#include "win32/messages.h"
#include "win32/timer.h"
#include "win32/window.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace mfc {
namespace {

// Both spellings of Qt 5.15's xcb layer start so.
constexpr char kConnectionBroke[] = "The X11 connection broke";
constexpr auto kTickInterval = std::chrono::milliseconds(20);

QtMessageHandler g_previousHandler = nullptr;
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
std::atomic<bool> g_defaultWarningsWanted{true};
std::string g_displayName;

bool IsDefaultCategory(const char* name) {
    return name == nullptr || std::strcmp(name, "default") == 0;
}

// Lets every warning of the default category through to the handler, noting
// whether the rules wanted them shown.
void FilterCategory(QLoggingCategory* category) {
    if (g_previousFilter != nullptr) {
        g_previousFilter(category);
    }
    if (IsDefaultCategory(category->categoryName())) {
        g_defaultWarningsWanted = category->isWarningEnabled();
        category->setEnabled(QtWarningMsg, true);
    }
}

bool OnInterfaceThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

[[noreturn]] void EndWithoutDisplay() {
    CWinApp* app = AfxGetApp();
    CWnd* mainWnd = app != nullptr ? app->m_pMainWnd : nullptr;
    HWND mainWindow = mainWnd != nullptr ? mainWnd->m_hWnd : nullptr;
    // The close request first, so that a worker released from its send below
    // finds its running flag cleared and does not fetch into a frame record
    // that an interrupted handler was reading.
    if (mainWindow != nullptr) {
        ::SendMessageW(mainWindow, WM_CLOSE, 0, 0);
    }
    win32::AbandonCrossThreadSends();
    // The close handshake ends on a timer tick; nothing else would deliver it now.
    while (mainWindow != nullptr && win32::TickDueTimers(mainWindow)) {
        std::this_thread::sleep_for(kTickInterval);
    }
    JoinThreads();
    // Nothing of Qt or the image library is destroyed: their objects belong to
    // a connection that is gone.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: lost the connection to display %s\n", program_invocation_short_name,
                 g_displayName.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

void HandleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && IsDefaultCategory(context.category)) {
        // Qt's event dispatcher reports it, on the interface thread: the one
        // thread that may send to the main window directly and join the workers.
        if (message.startsWith(QLatin1String(kConnectionBroke)) && OnInterfaceThread()) {
            EndWithoutDisplay();
        }
        if (!g_defaultWarningsWanted) {
            return;
        }
    }
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

} // namespace

DisplayLossGuard::DisplayLossGuard() {
    const QByteArray display = qgetenv("DISPLAY");
    g_displayName = display.isEmpty() ? std::string("(default)") : display.toStdString();
    g_previousHandler = qInstallMessageHandler(HandleMessage);
    g_previousFilter = QLoggingCategory::installFilter(FilterCategory);
}

DisplayLossGuard::~DisplayLossGuard() {
    QLoggingCategory::installFilter(g_previousFilter);
    qInstallMessageHandler(g_previousHandler);
}

} // namespace mfc
