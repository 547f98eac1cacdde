// Stands in for the framework's window class (CWnd) and rectangle (CRect).
//
// A CWnd's messages are dispatched on its window's thread: first through its
// message map, then to DefWindowProc. The base handlers below are that default
// handling, so a derived handler that does not call them keeps it from running.
// As on the platform, handlers are ordinary protected members reached only
// through the map: a handler of a derived class runs only if that class (or
// one below it) has an entry for the message.
#pragma once

#include "mfc/cmd_target.h"
#include "win32/timer.h"
#include "win32/window.h"

class QWidget;

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;

    // Read by other threads (a worker sending to the window): set only while
    // no other thread uses this object, before the window's first message.
    HWND m_hWnd = nullptr;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL IsIconic() const;
    void GetClientRect(LPRECT lpRect) const;
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
    BOOL KillTimer(UINT_PTR nIDEvent);
    // WM_SETICON to the window; returns the icon it had.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);

    // The default handling of the message being dispatched now (0 outside a dispatch).
    LRESULT Default();

    // Map first, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Base handlers: the default handling of their messages.
    afx_msg void OnPaint();                  // paints nothing beyond the background
    afx_msg HCURSOR OnQueryDragIcon();       // no drag icon
    afx_msg void OnClose();                  // closes the window (a dialog ends)
    afx_msg void OnTimer(UINT_PTR nIDEvent); // nothing

    // Gives this object a window handle over widget (owned by the caller).
    void CreateHandle(QWidget* widget);
    // Unregisters the handle; m_hWnd keeps its (now stale, harmless) value.
    void DestroyHandle();

private:
    class Procedure final : public win32::WindowProcedure {
    public:
        explicit Procedure(CWnd& wnd) : m_wnd(wnd) {}
        LRESULT HandleMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    private:
        CWnd& m_wnd;
    };
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    Procedure m_procedure{*this};
    const CurrentMessage* m_currentMessage = nullptr;
    bool m_handleLive = false;
};
