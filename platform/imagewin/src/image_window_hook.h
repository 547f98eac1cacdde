// Internal: the application-wide event filter that turns the image library's Qt windows into
// plain image windows and places them.
#pragma once

#include "imagewin/placement.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

namespace imagewin::detail {

// The image library (OpenCV's Qt backend) makes each image window as a top-level widget of
// class "CvWindow", named and titled after the window, holding a QGraphicsView named
// "graphicsView" that paints the image, and by default also a toolbar (zoom, save, properties),
// a status bar, keyboard shortcuts and a context menu. The platform's own image windows have
// none of those: the image area only, sized to the image. This filter, installed on the
// QApplication, recognises those windows as they are polished and shown and
//   - removes the toolbar and the status bar (the library keeps them in guarded pointers and
//     goes without them, as it does for its plain windows),
//   - turns off the shortcuts, the context menu and the mouse wheel's zoom, so every click
//     reaches the image at the pixel under the pointer,
//   - marks the image view opaque: the image covers all of it, so Qt need not fill it first,
//   - keeps a window it shows off the screen until its first image has given it its size, then
//     puts it there once and for all: a window shown for the first time where placement.h says,
//     below the program's windows already there, and a window shown again where it was when it
//     was hidden.
class ImageWindowHook final : public QObject {
public:
    explicit ImageWindowHook(QObject* parent);

    static bool IsImageWindow(const QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void MakePlain(QWidget* window);
    void OnShow(QWidget* window);
    void OnHide(QWidget* window);
    void OnResize(QWidget* window);
    // Puts a held window at its place and onto the screen.
    void Reveal(QWidget* window);
    bool IsHeld(const QWidget* window) const;
    // Puts the windows the new one overlaps back above it, the first image windows highest
    // and the program's other windows (the dialog) above all.
    void RaiseAbove(const QWidget* window) const;
    static PlacementInput Surroundings(const QWidget* window);

    // Where each image window's client area was when it was last hidden, by window name.
    QHash<QString, QRect> m_lastGeometry;
    // Windows shown but kept off the screen until their image gives them their size.
    std::vector<QPointer<QWidget>> m_held;
    // The image windows put on the screen, in that order.
    std::vector<QPointer<QWidget>> m_revealed;
    // Set while a window is hidden and shown again to put it on the screen.
    bool m_revealing = false;
};

} // namespace imagewin::detail
