// Where a new top-level window goes, once, when it first appears: the windows already on the
// screen keep their places and stay above it, and it takes the spot that shows most of its own
// picture while its close box stays on the screen and uncovered. Pure geometry in screen
// pixels, no window system involved.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace imagewin {

// A window as the window manager shows it: its frame and how far the frame reaches beyond the
// client area on each side (the top margin is the title bar).
struct FramedWindow {
    QRect frame;
    QMargins margins;

    QRect Client() const;
    // The frame without its side borders: the title bar, the client area and the bottom edge
    // (a resize grip on some window managers).
    QRect Face() const;
    QRect TitleBar() const;
    // Where the window manager draws the close box: at the right end of the title bar.
    QRect CloseBox() const;
};

// What the placement needs to know about the new window and its surroundings.
struct PlacementInput {
    QRect screen;                    // the screen's available area
    std::vector<FramedWindow> shown; // the program's windows on the screen, all above the new one
    QSize clientSize;                // the new window's client area
    QMargins margins;                // its frame's margins (as far as known)
};

// How many pixels of the new window's client area, with its frame at `framePosition`, lie on
// the screen and under none of the shown windows' frames.
long long VisibleArea(const PlacementInput& input, QPoint framePosition);

// Whether the new window's close box, with its frame at `framePosition`, lies on the screen
// and under none of the shown windows: the user can always close, raise or move it.
bool CloseBoxReachable(const PlacementInput& input, QPoint framePosition);

// The frame position for the new window. Among the positions that line its frame or its face
// up with the screen's edges or another window's, first those whose close box is reachable,
// then the one that shows most of its picture, where a placement whose frame lies over no other
// window's face, and whose face lies under no other's frame, counts a border's width of picture
// more (windows that fit side by side do not overlap by their borders, even if that takes a
// border's width of picture past the screen's edge), then frames that do not touch, then the
// leftmost, then the topmost: windows fill the screen in columns from its left edge.
QPoint PlaceWindow(const PlacementInput& input);

} // namespace imagewin
