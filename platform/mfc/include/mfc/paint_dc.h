// Stands in for the framework's device contexts (CDC, CPaintDC).
#pragma once

#include "mfc/object.h"
#include "win32/paint.h"

class CWnd;

class CDC : public CObject {
public:
    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
};

// A paint context for the window while it handles WM_PAINT; outside a paint
// event its m_hDC is null and drawing does nothing.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};
