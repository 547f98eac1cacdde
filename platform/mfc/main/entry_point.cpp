// Stands in for the framework's program entry (AfxWinMain): the one
// QApplication, the application object's InitInstance and ExitInstance, and
// the process set-up a windowed program gets from its platform.
#include "mfc/app.h"
#include "mfc/close_requests.h"
#include "mfc/display.h"
#include "mfc/thread.h"
#include "win32/console.h"

#include <QApplication>
#include <QFont>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// A closed standard descriptor would be taken by the next file opened, which
// would then receive console lines; /dev/null takes its place first.
void FillClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else: a close request during start-up waits for the
    // program's handler instead of ending the process.
    mfc::HoldCloseSignals();
    // A reader of our output that went away must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    win32::RecordInheritedStandardOutput();
    FillClosedStandardDescriptors();

    // Nothing of ours draws with OpenGL, yet Qt's X11 platform loads the
    // machine's GL driver at start unless told not to: start-up time spent for
    // nothing, and a driver that is different on every machine running inside
    // our process (Mesa's software one leaves memory behind at exit).
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    // Before the toolkit tries, which would abort the process.
    if (const std::string problem = mfc::ToolkitStartProblem(); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, problem.c_str());
        return 1;
    }

    int exitCode = 0;
    mfc::ToolkitFailureGuard toolkitFailures;
    {
        // The program reads no command line; the toolkit would take options
        // from it (-platform, -display, -style...), so it gets only the name.
        char fallbackName[] = "varnel";
        char* toolkitArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nullptr};
        int toolkitArgc = 1;
        QApplication application(toolkitArgc, toolkitArgv);
        toolkitFailures.Started();
        // Dialog units and window sizes are the same on every display.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        QApplication::setQuitOnLastWindowClosed(false);
        {
            mfc::CloseRequestSignals closeRequests;
            exitCode = mfc::RunApplication();
        }
        mfc::DeleteThreads();
    }
    return exitCode;
}
