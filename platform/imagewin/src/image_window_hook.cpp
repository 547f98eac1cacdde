#include "image_window_hook.h"

#include "imagewin/placement.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsView>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <cstring>
#include <optional>

namespace imagewin::detail {
namespace {

const char kPlainProperty[] = "imagewin_plain";

// The frame the window manager has put around the window, if it has: the window system's own
// report, which (unlike the widget's frame geometry) is never stale during a resize.
std::optional<QMargins> FrameMargins(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    if (handle == nullptr) {
        return std::nullopt;
    }
    const QMargins m = handle->frameMargins();
    if (m.isNull() || m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0) {
        return std::nullopt;
    }
    return m;
}

// How long a window is kept off the screen at most, waiting for its image's size.
constexpr int kHoldLimitMs = 1000;
// When the windows a new one overlaps are put above it once more, in case the window manager
// raised the new one again as it took it.
constexpr int kRaiseAgainMs = 200;

bool IsOnScreen(const QWidget* window) {
    const Qt::WindowType type = window->windowType();
    return window->isVisible() && !window->isMinimized() &&
           !window->testAttribute(Qt::WA_DontShowOnScreen) &&
           (type == Qt::Window || type == Qt::Dialog);
}

} // namespace

ImageWindowHook::ImageWindowHook(QObject* parent) : QObject(parent) {}

bool ImageWindowHook::IsImageWindow(const QObject* object) {
    return object != nullptr && object->isWidgetType() &&
           static_cast<const QWidget*>(object)->isWindow() &&
           std::strcmp(object->metaObject()->className(), "CvWindow") == 0;
}

bool ImageWindowHook::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Polish:
        if (IsImageWindow(watched)) {
            MakePlain(static_cast<QWidget*>(watched));
        }
        break;
    // Shows and hides of the window system's own (a window restored from an icon) leave the
    // window where it is.
    case QEvent::Show:
        if (!event->spontaneous() && !m_revealing && IsImageWindow(watched)) {
            OnShow(static_cast<QWidget*>(watched));
        }
        break;
    case QEvent::Hide:
        if (!event->spontaneous() && !m_revealing && IsImageWindow(watched)) {
            OnHide(static_cast<QWidget*>(watched));
        }
        break;
    case QEvent::Resize:
        if (IsImageWindow(watched)) {
            OnResize(static_cast<QWidget*>(watched));
        }
        break;
    // The wheel would zoom the picture, after which clicks no longer land on the pixel under
    // the pointer; the context menu holds the toolbar's actions and takes the next click.
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        if (watched->isWidgetType() && IsImageWindow(static_cast<QWidget*>(watched)->window())) {
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

void ImageWindowHook::MakePlain(QWidget* window) {
    if (window->property(kPlainProperty).toBool()) {
        return;
    }
    window->setProperty(kPlainProperty, true);
    // Deleted at once, before the window's layout is first sized, so that the window is shown
    // at the image's size from the start.
    for (QToolBar* bar : window->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete bar;
    }
    for (QStatusBar* bar :
         window->findChildren<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete bar;
    }
    for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        shortcut->setEnabled(false);
    }
    if (auto* view = window->findChild<QGraphicsView*>(QStringLiteral("graphicsView"))) {
        view->viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    }
}

void ImageWindowHook::OnShow(QWidget* window) {
    MakePlain(window);
    // The window comes up at a size of its own and takes its image's with the first image, a
    // moment later: placed now, it would be placed for the wrong size; placed again then, it
    // would jump. So it stays off the screen until then (or for a second at most).
    window->setAttribute(Qt::WA_DontShowOnScreen, true);
    if (!IsHeld(window)) {
        m_held.emplace_back(window);
    }
    QTimer::singleShot(kHoldLimitMs, window, [this, window] { Reveal(window); });
}

void ImageWindowHook::OnHide(QWidget* window) {
    if (IsHeld(window)) {
        std::erase_if(m_held, [&](const QPointer<QWidget>& w) { return w == window || !w; });
        return;
    }
    m_lastGeometry.insert(window->objectName(), window->geometry());
}

void ImageWindowHook::OnResize(QWidget* window) {
    if (IsHeld(window) && window->isVisible()) {
        // After the resize is done with: the window is hidden and shown again to go on the
        // screen.
        QTimer::singleShot(0, window, [this, window] { Reveal(window); });
    }
}

bool ImageWindowHook::IsHeld(const QWidget* window) const {
    return std::any_of(m_held.begin(), m_held.end(),
                       [&](const QPointer<QWidget>& w) { return w == window; });
}

void ImageWindowHook::Reveal(QWidget* window) {
    if (!IsHeld(window) || !window->isVisible()) {
        return;
    }
    std::erase_if(m_held, [&](const QPointer<QWidget>& w) { return w == window || !w; });
    const auto last = m_lastGeometry.constFind(window->objectName());
    bool placedAnew = false;
    if (last != m_lastGeometry.constEnd()) {
        window->setGeometry(QRect(last->topLeft(), window->size()));
    } else if (const PlacementInput in = Surroundings(window); !in.screen.isEmpty()) {
        // The position asked for is the client area's: the frame's is only known once the
        // window manager has framed the window.
        const QPoint client = PlaceWindow(in) + QPoint(in.margins.left(), in.margins.top());
        window->setGeometry(QRect(client, in.clientSize));
        placedAnew = true;
    }
    window->setAttribute(Qt::WA_DontShowOnScreen, false);
    m_revealing = true;
    window->hide();
    window->show();
    m_revealing = false;
    std::erase_if(m_revealed, [&](const QPointer<QWidget>& w) { return w == window || !w; });
    m_revealed.emplace_back(window);
    if (placedAnew) {
        RaiseAbove(window);
        QTimer::singleShot(kRaiseAgainMs, window, [this, window] { RaiseAbove(window); });
    }
}

void ImageWindowHook::RaiseAbove(const QWidget* window) const {
    const PlacementInput in = Surroundings(window);
    const FramedWindow self{window->geometry().marginsAdded(in.margins), in.margins};
    if (std::none_of(in.shown.begin(), in.shown.end(),
                     [&](const FramedWindow& w) { return w.frame.intersects(self.frame); })) {
        return;
    }
    // Each raise puts a window on top: the lowest of them first.
    for (auto it = m_revealed.rbegin(); it != m_revealed.rend(); ++it) {
        if (*it && *it != window && IsOnScreen(*it)) {
            (*it)->raise();
        }
    }
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (!IsImageWindow(other) && IsOnScreen(other)) {
            other->raise();
        }
    }
}

PlacementInput ImageWindowHook::Surroundings(const QWidget* window) {
    PlacementInput in;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        in.screen = screen->availableGeometry();
    }
    in.clientSize = window->size();

    // A window has no frame before the window manager has taken it: until then the frame of
    // another image window (or of any window) of ours stands in for its own. A window of fixed
    // size has no resize grip at its bottom: its bottom border is as wide as its side borders.
    std::vector<QWidget*> others;
    std::optional<QMargins> imageMargins, anyMargins;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !IsOnScreen(other)) {
            continue;
        }
        others.push_back(other);
        if (const std::optional<QMargins> margins = FrameMargins(other)) {
            (IsImageWindow(other) ? imageMargins : anyMargins) = margins;
        }
    }
    const auto marginsOf = [&](const QWidget* w) {
        if (const std::optional<QMargins> own = FrameMargins(w)) {
            return *own;
        }
        if (imageMargins) {
            return *imageMargins;
        }
        QMargins standIn = anyMargins.value_or(QMargins());
        if (w->minimumSize() == w->maximumSize()) {
            standIn.setBottom(standIn.left());
        }
        return standIn;
    };
    for (const QWidget* other : others) {
        const QMargins margins = marginsOf(other);
        in.shown.push_back({other->geometry().marginsAdded(margins), margins});
    }
    in.margins = marginsOf(window);
    return in;
}

} // namespace imagewin::detail
