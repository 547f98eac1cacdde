// Stands in for painting and icon drawing (BeginPaint, EndPaint, DrawIcon,
// GetSystemMetrics): a device context is a QPainter on the window's widget.
#pragma once

#include "win32/types.h"

class QPainter;

inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// Opens a device context on the window while it handles its paint event
// (WM_PAINT); outside one, or for a window without a widget, returns null and
// ps->hdc is null.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

// Draws the icon at (x, y) in the system icon size (SM_CXICON x SM_CYICON).
BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon);

// SM_CXICON and SM_CYICON: 32. Other indices: 0.
int GetSystemMetrics(int nIndex);

namespace win32 {

// A device context over a painter the caller owns, for as long as this lives
// (paint events, and tests painting into a QImage).
class PainterDC {
public:
    explicit PainterDC(QPainter& painter);
    ~PainterDC();
    PainterDC(const PainterDC&) = delete;
    PainterDC& operator=(const PainterDC&) = delete;
    HDC Get() const { return m_hdc; }

private:
    HDC m_hdc;
};

// The painter behind a device context; null for a null or closed one.
QPainter* PainterFromDC(HDC hDC);

} // namespace win32
