// The order of the end: worker threads joined, then the program's teardown
// steps, all while the QApplication still exists.
#include "teardown.h"

#include "step_list.h"

#include "mfc/app.h"
#include "mfc/thread.h"
#include "win32/window.h"

#include "sync/annotated_mutex.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace mfc {
namespace {

// How long a worker may take to end is the program's to know; until it says,
// nothing is waited for, as on the platform, and every thread still running is
// named.
std::atomic<std::chrono::milliseconds::rep> g_joinBoundMs{0};

// The kernel's name of the thread ("comm"), for the report.
std::string ThreadName(DWORD tid) {
    std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "?" : name;
}

// Made on first use: steps are added from static initialisers.
StepList& TeardownSteps() {
    static StepList steps;
    return steps;
}

} // namespace

void AddTeardownStep(std::function<void()> step) {
    TeardownSteps().Add(std::move(step));
}

namespace detail {

void EndMainWindow() {
    // A worker blocked in a send to this thread must not hold the join up.
    win32::RefuseCrossThreadSends();
    const std::chrono::milliseconds bound{g_joinBoundMs.load()};
    for (CWinThread* thread : JoinThreadsFor(bound)) {
        std::fprintf(stderr,
                     "%s: thread %u (%s) still runs %lld ms after the main window ended; "
                     "not waiting for it\n",
                     program_invocation_short_name, static_cast<unsigned>(thread->m_nThreadID),
                     ThreadName(thread->m_nThreadID).c_str(),
                     static_cast<long long>(bound.count()));
    }
    win32::AcceptCrossThreadSends();
    TeardownSteps().Run();
}

} // namespace detail

void SetMainWindowJoinBound(std::chrono::milliseconds bound) {
    g_joinBoundMs = std::max(bound.count(), std::chrono::milliseconds::rep{0});
}

std::chrono::milliseconds MainWindowJoinBound() {
    return std::chrono::milliseconds(g_joinBoundMs.load());
}

} // namespace mfc
