#include "imagewin/placement.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace imagewin {
namespace {

// Without a frame to measure (no window manager), a usual title bar's height.
constexpr int kDefaultTitleBar = 24;

int RightEnd(const QRect& r) {
    return r.x() + r.width();
}

int BottomEnd(const QRect& r) {
    return r.y() + r.height();
}

QSize FrameSize(const PlacementInput& in) {
    return in.clientSize.grownBy(in.margins);
}

FramedWindow At(const PlacementInput& in, QPoint framePosition) {
    return {QRect(framePosition, FrameSize(in)), in.margins};
}

// The area of `area` outside every rectangle of `covers`: the plane cut into cells at every
// edge, few as the windows are.
long long UncoveredArea(const QRect& area, const std::vector<QRect>& covers) {
    if (area.isEmpty()) {
        return 0;
    }
    std::vector<int> xs{area.x(), RightEnd(area)};
    std::vector<int> ys{area.y(), BottomEnd(area)};
    for (const QRect& c : covers) {
        xs.insert(xs.end(), {std::clamp(c.x(), area.x(), RightEnd(area)),
                             std::clamp(RightEnd(c), area.x(), RightEnd(area))});
        ys.insert(ys.end(), {std::clamp(c.y(), area.y(), BottomEnd(area)),
                             std::clamp(BottomEnd(c), area.y(), BottomEnd(area))});
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    long long total = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            const QPoint centre(xs[i], ys[j]); // the cell's top-left pixel stands for it
            if (std::none_of(covers.begin(), covers.end(),
                             [&](const QRect& c) { return c.contains(centre); })) {
                total += static_cast<long long>(xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
            }
        }
    }
    return total;
}

std::vector<QRect> Frames(const PlacementInput& in) {
    std::vector<QRect> frames;
    for (const FramedWindow& w : in.shown) {
        frames.push_back(w.frame);
    }
    return frames;
}

// Whether a border of the new window lies over another window's face, or one of its borders
// over the new window's: the windows overlap by their edges.
bool BordersCover(const PlacementInput& in, const FramedWindow& candidate) {
    return std::any_of(in.shown.begin(), in.shown.end(), [&](const FramedWindow& w) {
        return candidate.frame.intersects(w.Face()) || candidate.Face().intersects(w.frame);
    });
}

bool FramesTouch(const PlacementInput& in, const FramedWindow& candidate) {
    return std::any_of(in.shown.begin(), in.shown.end(),
                       [&](const FramedWindow& w) { return candidate.frame.intersects(w.frame); });
}

// Frame positions that line the new window up with the screen's edges, or its frame or face
// with another window's, so that windows abut or share a border.
std::vector<QPoint> Candidates(const PlacementInput& in) {
    const QSize size = FrameSize(in);
    const QMargins m = in.margins;
    const QRect& s = in.screen;
    std::vector<int> xs{s.x() - m.left(), s.x(), RightEnd(s) - size.width() + m.right(),
                        RightEnd(s) - size.width()};
    std::vector<int> ys{s.y(), BottomEnd(s) - size.height(),
                        BottomEnd(s) - size.height() + m.bottom()};
    for (const FramedWindow& w : in.shown) {
        const QRect face = w.Face();
        xs.insert(xs.end(), {RightEnd(w.frame), RightEnd(w.frame) - m.left(), RightEnd(face),
                             w.frame.x() - size.width(), face.x() + m.right() - size.width(),
                             w.frame.x(), RightEnd(w.frame) - size.width()});
        ys.insert(ys.end(), {w.frame.y(), BottomEnd(w.frame), w.frame.y() - size.height(),
                             BottomEnd(w.frame) - size.height()});
    }
    std::vector<QPoint> points;
    for (int x : xs) {
        for (int y : ys) {
            points.emplace_back(x, y);
        }
    }
    return points;
}

} // namespace

QRect FramedWindow::Client() const {
    return frame.marginsRemoved(margins);
}

QRect FramedWindow::Face() const {
    return QRect(frame.x() + margins.left(), frame.y(),
                 frame.width() - margins.left() - margins.right(), frame.height());
}

QRect FramedWindow::TitleBar() const {
    return QRect(frame.x(), frame.y(), frame.width(), margins.top());
}

QRect FramedWindow::CloseBox() const {
    // As usual themes draw it: a square three fifths of the title bar's height, a fifth of
    // that height from the bar's top and from its right end.
    const int bar = margins.top() > 0 ? margins.top() : kDefaultTitleBar;
    const int side = bar * 3 / 5;
    const int padding = bar / 5;
    return QRect(RightEnd(frame) - margins.right() - padding - side, frame.y() + padding, side,
                 side);
}

long long VisibleArea(const PlacementInput& in, QPoint framePosition) {
    return UncoveredArea(At(in, framePosition).Client() & in.screen, Frames(in));
}

bool CloseBoxReachable(const PlacementInput& in, QPoint framePosition) {
    const QRect box = At(in, framePosition).CloseBox();
    return in.screen.contains(box) &&
           std::none_of(in.shown.begin(), in.shown.end(),
                        [&](const FramedWindow& w) { return w.frame.intersects(box); });
}

QPoint PlaceWindow(const PlacementInput& in) {
    // A placement that keeps the borders apart may give up this much picture at the screen's
    // edges, and no more.
    const long long borderAllowance =
        static_cast<long long>(in.margins.left() + in.margins.right()) * in.clientSize.height() +
        static_cast<long long>(in.margins.bottom()) * in.clientSize.width();
    std::optional<std::tuple<bool, long long, bool, int, int>> best;
    QPoint bestPosition = in.screen.topLeft();
    for (const QPoint p : Candidates(in)) {
        const FramedWindow candidate = At(in, p);
        const long long shown =
            VisibleArea(in, p) + (BordersCover(in, candidate) ? 0 : borderAllowance);
        // Greater is better in every member.
        const std::tuple<bool, long long, bool, int, int> key{
            CloseBoxReachable(in, p), shown, !FramesTouch(in, candidate), -p.x(), -p.y()};
        if (!best || key > *best) {
            best = key;
            bestPosition = p;
        }
    }
    return bestPosition;
}

} // namespace imagewin
