// Stands in for the framework's worker threads (CWinThread, AfxBeginThread)
// on std::thread. The layer keeps every thread object and joins them all when
// the application's main window has ended.
#pragma once

#include "mfc/cmd_target.h"
#include "win32/types.h"

#include <thread>

using AFX_THREADPROC = UINT (*)(LPVOID);

inline constexpr int THREAD_PRIORITY_NORMAL = 0;

class CWinThread : public CCmdTarget {
public:
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override; // joins

    // Waits for the thread procedure to return (once; later calls return at once).
    void Join();
    // What the thread procedure returned; valid after Join.
    UINT ExitCode() const { return m_nExitCode; }

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD,
                                      LPSECURITY_ATTRIBUTES);
    AFX_THREADPROC m_pfnThreadProc;
    LPVOID m_pThreadParams;
    UINT m_nExitCode = 0;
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
// Joins and deletes every thread object (the end of the application).
void DeleteThreads();

namespace testing {
// The next AfxBeginThread call fails (returns null and starts nothing).
void FailNextBeginThread();
} // namespace testing

} // namespace mfc
