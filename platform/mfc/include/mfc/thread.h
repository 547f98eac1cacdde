// Stands in for the framework's worker threads (CWinThread, AfxBeginThread)
// on std::thread. The layer keeps every thread object and joins them all when
// the application's main window has ended.
#pragma once

#include "mfc/cmd_target.h"
#include "sync/annotated_mutex.h"
#include "win32/thread_priority.h" // THREAD_PRIORITY_NORMAL
#include "win32/types.h"

#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

using AFX_THREADPROC = UINT (*)(LPVOID);

class CWinThread;
namespace mfc {
std::vector<CWinThread*> JoinThreadsFor(std::chrono::milliseconds timeout);
void DeleteThreads();
} // namespace mfc

class CWinThread : public CCmdTarget {
public:
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override; // joins

    // Waits for the thread procedure to return (once; later calls return at once).
    void Join();
    // Join, if the procedure returns within timeout; false if it still runs.
    bool JoinFor(std::chrono::milliseconds timeout);
    // What the thread procedure returned; valid after Join.
    UINT ExitCode() const { return m_exitCode; }
    // Whether the thread procedure has returned.
    bool HasEnded() VARNEL_EXCLUDES(m_mutex);

    // The kernel's id of the thread (0 before it has started).
    DWORD m_nThreadID = 0;

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD,
                                      LPSECURITY_ATTRIBUTES);
    AFX_THREADPROC m_pfnThreadProc;
    LPVOID m_pThreadParams;
    UINT m_exitCode = 0;
    friend std::vector<CWinThread*> mfc::JoinThreadsFor(std::chrono::milliseconds);
    friend void mfc::DeleteThreads();
    varnel::Mutex m_mutex;
    std::condition_variable m_ended;
    bool m_hasEnded VARNEL_GUARDED_BY(m_mutex) = false;
    bool m_abandoned = false; // not waited for any longer (guarded by the list's mutex)
    std::thread m_thread;
};

// Starts pfnThreadProc(pParam) on a new thread; null if it cannot be started.
// Priority and stack size are left to the system; creation flags other than 0
// (a suspended start) are not supported and fail.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                           int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                           DWORD dwCreateFlags = 0,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

namespace mfc {

// Joins every thread started so far (their objects stay valid).
void JoinThreads();
// Joins every thread started so far that ends within timeout, counted from the
// call; returns those still running then, which are not waited for again.
std::vector<CWinThread*> JoinThreadsFor(std::chrono::milliseconds timeout);
// Joins and deletes every thread object (the end of the application). A thread
// that JoinThreadsFor gave up on and that still runs is left to end with the
// process: its object is kept, since the thread still uses it.
void DeleteThreads();

namespace testing {
// The next AfxBeginThread call fails (returns null and starts nothing).
void FailNextBeginThread();
} // namespace testing

} // namespace mfc
