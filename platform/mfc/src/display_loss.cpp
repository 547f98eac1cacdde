// The toolkit's own ends of the process, taken by the program from inside the
// toolkit's message about them: a fatal message while Qt brings its platform
// up (Qt would abort), and the broken X connection, reported on the interface
// thread before Qt's exit(1).
#include "mfc/display.h"

#include "step_list.h"
#include "toolkit_start.h"

#include "mfc/app.h"
#include "mfc/thread.h"
#include "mfc/wnd.h"
#include "sync/annotated_mutex.h"
#include "win32/messages.h"
#include "win32/timer.h"
#include "win32/window.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace mfc {
namespace {

// Both spellings of Qt 5.15's xcb layer start so.
constexpr char kConnectionBroke[] = "The X11 connection broke";
constexpr auto kTickInterval = std::chrono::milliseconds(20);

// A message of the toolkit's, held back while it starts.
struct HeldMessage {
    QtMsgType type = QtDebugMsg;
    std::string file;
    int line = 0;
    std::string function;
    std::string category;
    QString text;
};

struct HeldMessages {
    varnel::Mutex mutex;
    std::vector<HeldMessage> messages VARNEL_GUARDED_BY(mutex);
};

QtMessageHandler g_previousHandler = nullptr;
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
std::atomic<bool> g_defaultWarningsWanted{true};
std::atomic<bool> g_starting{false};
std::thread::id g_interfaceThread;
std::string g_displayName;

// Made on first use: messages come from any thread, steps are added from
// static initialisers.
HeldMessages& Held() {
    static HeldMessages held;
    return held;
}

StepList& DisplayLossSteps() {
    static StepList steps;
    return steps;
}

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

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

[[noreturn]] void EndWithLine(const std::string& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// Qt could not bring any of its platforms up. The reason a user can act on is
// the X display's, if X11 was tried and the display is not usable now (it may
// have gone since it was checked); else the toolkit's first word on its
// platforms.
[[noreturn]] void EndStart(const QString& fatal) {
    const std::vector<std::string> platforms = detail::PlatformNames();
    std::string problem;
    if (std::find(platforms.begin(), platforms.end(), "xcb") != platforms.end()) {
        problem = detail::X11DisplayProblem();
    }
    if (problem.empty()) {
        QString reason = fatal.section(QLatin1Char('\n'), 0, 0);
        HeldMessages& held = Held();
        varnel::MutexLock lock(held.mutex);
        const auto first = std::find_if(
            held.messages.begin(), held.messages.end(),
            [](const HeldMessage& message) { return message.category.starts_with("qt.qpa"); });
        if (first != held.messages.end()) {
            reason = first->text;
        }
        problem = "cannot start the toolkit: " + reason.toStdString();
    }
    EndWithLine(problem);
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
    // a connection that is gone. What the program still owes needs no display.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: lost the connection to display %s\n", program_invocation_short_name,
                 g_displayName.c_str());
    std::fflush(stderr);
    DisplayLossSteps().Run();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

// Whether the message was held: the toolkit may have started meanwhile.
bool Hold(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    HeldMessages& held = Held();
    varnel::MutexLock lock(held.mutex);
    if (!g_starting) {
        return false;
    }
    held.messages.push_back({.type = type,
                             .file = context.file != nullptr ? context.file : "",
                             .line = context.line,
                             .function = context.function != nullptr ? context.function : "",
                             .category = context.category != nullptr ? context.category : "default",
                             .text = message});
    return true;
}

void HandleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg && g_starting) {
        EndStart(message);
    }
    if (type == QtWarningMsg && IsDefaultCategory(context.category)) {
        // Qt's event dispatcher or its X library's error handler reports it, on
        // the interface thread: the one thread that may send to the main window
        // directly and join the workers.
        if (message.startsWith(QLatin1String(kConnectionBroke)) &&
            std::this_thread::get_id() == g_interfaceThread) {
            EndWithoutDisplay();
        }
        if (!g_defaultWarningsWanted) {
            return;
        }
    }
    if (type != QtFatalMsg && Hold(type, context, message)) {
        return;
    }
    PassOn(type, context, message);
}

// The X library's own report of a broken connection, until Qt puts its handler
// in place: Xlib would print its text and exit. Qt's handler reports through a
// warning, taken above.
int OnXlibConnectionBroke(Display*) {
    if (std::this_thread::get_id() == g_interfaceThread) {
        EndWithoutDisplay();
    }
    EndWithLine("lost the connection to display " + g_displayName);
}

} // namespace

void AddDisplayLossStep(std::function<void()> step) {
    DisplayLossSteps().Add(std::move(step));
}

ToolkitFailureGuard::ToolkitFailureGuard() {
    const QByteArray display = qgetenv("DISPLAY");
    g_displayName = display.isEmpty() ? std::string("(default)") : display.toStdString();
    g_interfaceThread = std::this_thread::get_id();
    g_starting = true;
    g_previousHandler = qInstallMessageHandler(HandleMessage);
    g_previousFilter = QLoggingCategory::installFilter(FilterCategory);
    XSetIOErrorHandler(OnXlibConnectionBroke);
}

ToolkitFailureGuard::~ToolkitFailureGuard() {
    Started();
    QLoggingCategory::installFilter(g_previousFilter);
    qInstallMessageHandler(g_previousHandler);
}

void ToolkitFailureGuard::Started() {
    std::vector<HeldMessage> messages;
    {
        HeldMessages& held = Held();
        varnel::MutexLock lock(held.mutex);
        g_starting = false;
        messages.swap(held.messages);
    }
    for (const HeldMessage& message : messages) {
        const QMessageLogContext context(message.file.c_str(), message.line,
                                         message.function.c_str(), message.category.c_str());
        PassOn(message.type, context, message.text);
    }
}

} // namespace mfc
