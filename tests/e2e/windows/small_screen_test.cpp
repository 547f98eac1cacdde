// An 800 x 600 desktop has no room for the default pictures beside the dialog: the image
// windows lie below it and below each other, and every window's title bar can still be clicked
// to bring that window forward.
#include "image_windows.h"

#include <algorithm>
#include <sstream>

namespace varnel::e2e {
namespace {

using namespace text;
using namespace std::chrono_literals;

// The buttons at the right end of a title bar (iconify, maximize, close), with their padding.
constexpr int kTitleButtons = 60;

// A point of the window's title bar that no window above it covers, well inside the longest
// such piece (away from the window menu's icon at the left end and the buttons at the right).
std::optional<cv::Point> UncoveredTitlePoint(const ScreenWindow& window,
                                             const std::vector<ScreenWindow>& above) {
    cv::Rect bar = window.TitleBar();
    bar.width -= kTitleButtons;
    bar &= ScreenArea();
    const int y = bar.y + bar.height / 2;
    std::optional<cv::Point> best;
    int bestLength = 0;
    int start = -1;
    for (int x = bar.x; x <= bar.br().x; ++x) {
        const bool free =
            x < bar.br().x && std::none_of(above.begin(), above.end(), [&](const ScreenWindow& w) {
                return w.Outer().contains({x, y});
            });
        if (free && start < 0) {
            start = x;
        } else if (!free && start >= 0) {
            if (x - start > bestLength) {
                bestLength = x - start;
                best = cv::Point(start + bestLength * 3 / 4, y);
            }
            start = -1;
        }
    }
    return best;
}

TEST(ImageWindows, OnASmallScreenEveryTitleBarStaysWithinReach) {
    const Scenario row = StreamingRun("SmallScreen", "fps=30");
    Session session(row);
    const auto dialog = session.WaitForDialog(After(20s));
    ASSERT_TRUE(dialog) << session.Transcript();
    const auto dep = session.WaitForImageWindow("dep", After(10s));
    const auto main = session.WaitForImageWindow("main", After(10s));
    ASSERT_TRUE(dep && main) << session.Transcript();
    // From the top of the stack down, each window's title bar and a point of it that no window
    // above covers. The window manager puts each new window on top as it maps it and the program
    // puts the others back above it a moment later: the stack is read once that has happened.
    std::vector<ScreenWindow> windows;
    std::vector<std::optional<cv::Point>> points;
    const auto readStack = [&] {
        windows.clear();
        points.clear();
        for (WindowId w : {*dialog, *dep, *main}) {
            if (const auto d = Describe(w)) {
                windows.push_back(*d);
            }
        }
        const std::vector<WindowId> stack = StackingOrder();
        std::sort(windows.begin(), windows.end(),
                  [&](const ScreenWindow& a, const ScreenWindow& b) {
                      return std::find(stack.begin(), stack.end(), a.id) >
                             std::find(stack.begin(), stack.end(), b.id);
                  });
        for (std::size_t i = 0; i < windows.size(); ++i) {
            points.push_back(UncoveredTitlePoint(
                windows[i], std::vector<ScreenWindow>(windows.begin(), windows.begin() + i)));
        }
        return windows.size() == 3 && std::all_of(points.begin(), points.end(),
                                                  [](const auto& p) { return p.has_value(); });
    };
    PollUntil(readStack, After(5s), 100ms);
    ASSERT_EQ(windows.size(), 3u);

    // Bringing one window forward only reorders the windows above the next one.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const std::string name = WindowName(windows[i].id);
        ASSERT_TRUE(points[i]) << "the title bar of \"" << name
                               << "\" is covered; top down:" << [&] {
                                      std::ostringstream out;
                                      for (const ScreenWindow& w : windows) {
                                          out << "\n  \"" << WindowName(w.id) << "\" " << w.Outer();
                                      }
                                      return out.str();
                                  }();
        const cv::Point point = *points[i];
        ASSERT_TRUE(ClickScreen(point));
        EXPECT_TRUE(PollUntil([&] { return ActiveWindow() == windows[i].id; }, After(5s), 50ms))
            << "a click on the title bar of \"" << name << "\" at " << point
            << " did not bring it forward";
    }

    session.CloseAndFinish();
}

} // namespace
} // namespace varnel::e2e
