#include "varnel_app.h"

#include "presentation/snapshot.h"
#include "varnel_dlg.h"

#include <afxcontrolbars.h>

#include <opencv2/core/utility.hpp>

#include <cstdio>

BEGIN_MESSAGE_MAP(CVarnelApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CVarnelApp::CVarnelApp() = default;

CVarnelApp theApp;

// The whole life of the application. Returns FALSE so that the framework goes
// straight to ExitInstance instead of entering a message pump of its own.
BOOL CVarnelApp::InitInstance() {
    CWinApp::InitInstance();
    // The image library's helper threads would only split the windows' own
    // small conversions, and they spin between frames: more CPU per frame for
    // the same pixels and no frame rate gained (docs/PERFORMANCE.md).
    cv::setNumThreads(0);

    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE* pStream = nullptr;
        freopen_s(&pStream, "CONIN$", "r", stdin);
        freopen_s(&pStream, "CONOUT$", "w", stdout);
        freopen_s(&pStream, "CONOUT$", "w", stderr);
        printf("starting...\n");
    }

    CShellManager* pShellManager = new CShellManager;
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));
    SetRegistryKey(_T("Local AppWizard-Generated Applications"));

    CVarnelDlg dlg;
    m_pMainWnd = &dlg;
    // The dialog ends only through its close handshake; its result says nothing more.
    dlg.DoModal();
    // The last frame has been handled: nothing asked for is lost at the end.
    FinishSnapshots();

    delete pShellManager;
    return FALSE;
}

int CVarnelApp::ExitInstance() {
    printf("Bye\n");
    FreeConsole();
    return CWinApp::ExitInstance();
}
