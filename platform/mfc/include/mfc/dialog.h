// Stands in for the framework's dialogs (CDialog, CDialogEx) run modally.
//
// DoModal renders the dialog template as a plain top-level QWidget (a QDialog
// would hide itself on Escape), sends WM_INITDIALOG, shows the window and runs
// a local event loop until EndDialog or PostQuitMessage ends it. The window's
// close request arrives as WM_CLOSE, Enter and Escape as WM_COMMAND IDOK and
// IDCANCEL, a button click as WM_COMMAND BN_CLICKED; the window itself never
// closes on any of them unless the default handling runs.
#pragma once

#include "mfc/wnd.h"

namespace win32 {
class ModalLoop;
}

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // The code given to EndDialog; -1 when the quit message ended the loop (it
    // is posted again, for the enclosing loop), or when the template is not
    // registered. When this dialog is the application's main window, the
    // application's threads have been joined and the image windows destroyed
    // by the time it returns.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    // Answer to WM_INITDIALOG: TRUE puts the focus on the first tab stop.
    virtual BOOL OnInitDialog();
    virtual void OnOK();     // ends the dialog with IDOK
    virtual void OnCancel(); // ends the dialog with IDCANCEL

    // WM_CLOSE posts the IDCANCEL command, as from the Cancel button: OnCancel
    // decides whether the dialog ends.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    UINT m_nIDHelp;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    win32::ModalLoop* m_modalLoop = nullptr;
};
