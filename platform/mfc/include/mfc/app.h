// Stands in for the framework's application object (CWinApp, AfxGetApp) and
// its start and end (the part of the entry point that runs InitInstance and
// ExitInstance).
#pragma once

#include "mfc/cmd_target.h"
#include "win32/tchar.h"

#include <chrono>
#include <functional>
#include <string>

class CWnd;

inline constexpr UINT ID_HELP = 0xE146;

class CWinApp : public CCmdTarget {
public:
    // The application object registers itself; without a name it takes the
    // program's file name.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    virtual ~CWinApp();

    virtual BOOL InitInstance(); // TRUE
    virtual int ExitInstance();  // the code of the last quit message (0 if none)
    virtual int Run();           // a message loop until the quit message, then ExitInstance

    // Records the profile root; nothing is ever stored under it.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    // The program's icon resource nIDResource; null if there is none.
    HICON LoadIcon(UINT nIDResource) const;

    // There is no help file: the command is accepted and does nothing.
    afx_msg void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    LPCTSTR m_pszAppName;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    std::wstring m_appName;
    std::wstring m_registryKey;
};

// The one application object, or null.
CWinApp* AfxGetApp();

namespace mfc {

// InitInstance; if it returns FALSE, ExitInstance, else Run. Then joins what
// threads remain and runs the teardown steps. Returns the exit code.
// -1 without an application object.
int RunApplication();

// A step of the program's own for the end of its windows: the toolkit outlives
// the framework's objects here, and what the program made on it (the image
// library's windows, say) must go while it still lives. The steps run in the
// order added, each time the main window's modal loop has ended and once more
// at the end of RunApplication, after the worker threads are joined, so a step
// must bear being run again. Safe during static initialisation.
void AddTeardownStep(std::function<void()> step);

// A step of the program's own for the end after its display was lost, which
// never returns from the main window's modal loop: what the program still owes
// without a display (files being written, say). The steps run in the order
// added, on the interface thread, once the worker threads are joined, before
// the process ends with status 1; a step must touch no window. Safe during
// static initialisation.
void AddDisplayLossStep(std::function<void()> step);

// How long the end of the main window waits for the worker threads before it
// names those still running on standard error and goes on without them: the
// longest a worker of the program takes to end once told to. 0 (the default)
// waits for none. Safe during static initialisation.
void SetMainWindowJoinBound(std::chrono::milliseconds bound);
std::chrono::milliseconds MainWindowJoinBound();

} // namespace mfc
