// The X desktop the program runs on, driven from outside as a user would: windows found by
// name, clicks and keys through xdotool, close requests through the window manager (wmctrl),
// geometry through xwininfo, pictures of the screen through Xlib.
#pragma once

#include "deadline.h"

#include <opencv2/core.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace varnel::e2e {

using WindowId = unsigned long;

struct WindowGeometry {
    cv::Rect area; // the window's client area, in screen pixels
    bool viewable = false;
};

// How far the window manager's frame reaches beyond a window's client area on each side; the
// top is the title bar.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// Viewable windows with exactly this name; only those of `pid` when it is given.
std::vector<WindowId> FindWindows(std::string_view exactName, std::optional<pid_t> pid = {});
// Viewable top-level windows of a process, whatever their names: the ones the window manager
// manages, not the child windows inside them (a dialog's controls).
std::vector<WindowId> WindowsOf(pid_t pid);
// A viewable child window of `parent` with exactly this name (a dialog's control, named by its
// caption).
std::optional<WindowId> FindChild(WindowId parent, std::string_view exactName);
std::string WindowName(WindowId window);
std::optional<WindowGeometry> Geometry(WindowId window);
// The frame around a managed window (_NET_FRAME_EXTENTS), once the window manager has set it.
std::optional<FrameExtents> Frame(WindowId window);
// The managed windows from the bottom of the stack to its top (_NET_CLIENT_LIST_STACKING).
std::vector<WindowId> StackingOrder();
// The window the window manager has made active (_NET_ACTIVE_WINDOW), if any.
std::optional<WindowId> ActiveWindow();

// Waits until a window of that name (of `pid`, if given) is viewable and has a size; an image
// window that was closed and shown again comes back under a new id, so look it up each time.
std::optional<WindowId> WaitForWindow(std::string_view exactName, Deadline deadline,
                                      std::optional<pid_t> pid = {});
// Waits until the window is no longer viewable (hidden or destroyed).
bool WaitUntilHidden(WindowId window, Deadline deadline);

// Raises and focuses the window through the window manager, as a click on it would.
bool Activate(WindowId window);
// A mouse click at a pixel of the window's client area (button 1: left).
bool Click(WindowId window, cv::Point at, int button = 1);
// A mouse click at a point of the screen, on whatever is there (a title bar, say).
bool ClickScreen(cv::Point at, int button = 1);
// Moves the pointer over a pixel of the window without clicking.
bool MovePointer(WindowId window, cv::Point at);
// A key press and release, by X keysym name ("Return", "Escape"), in the focused window.
bool PressKey(WindowId window, std::string_view keysym);
// Asks the window manager to close the window, as its close box does (WM_DELETE_WINDOW).
bool RequestClose(WindowId window);
// Has the X server end the connection of the client that made the window (xdotool windowkill).
bool KillClient(WindowId window);
// Moves a top-level window (its frame's top-left corner) to a screen position.
bool MoveWindow(WindowId window, cv::Point topLeft);

// What the screen shows inside the window's client area, as 8-bit BGR.
cv::Mat Grab(WindowId window);

} // namespace varnel::e2e
