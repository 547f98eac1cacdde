// The first layout on common screens, for the simulated camera's sizes and two others: how much
// of the dialog's Save Bmp button and of each picture the user sees once the windows are up,
// that no window moves after it first appears, and that "main", wherever it must lie below the
// others, keeps its close box on the screen and uncovered. One table for every screen; each run
// takes the rows of the screen it is given (VARNEL_SCREEN), reusing its display.
#include "frame_watch.h"
#include "image_windows.h"

#include <algorithm>
#include <map>
#include <string>

namespace varnel::e2e {
namespace {

using namespace text;
using namespace std::chrono_literals;

struct LayoutRow {
    std::string name;
    cv::Size screen;
    std::string sim;  // the camera's sizes
    double depShare;  // at least this much of "dep" shows: all where it fits beside the dialog
    double mainShare; // and at least this much of "main"
    bool sideBySide;  // all three fit: no frame lies over another window's picture
};

void PrintTo(const LayoutRow& row, std::ostream* out) {
    *out << row.name;
}

const char kDefault[] = "fps=30";
const char kLarge[] = "depth=1280x720;colour=1920x1080;fps=15";
const char kSmall[] = "depth=160x120;colour=320x240;fps=30";

const LayoutRow kRows[] = {
    {"DefaultOn1920x1080", {1920, 1080}, kDefault, 1.0, 0.999, true},
    {"DefaultOn1366x768", {1366, 768}, kDefault, 1.0, 0.57, false},
    {"DefaultOn1280x1024", {1280, 1024}, kDefault, 1.0, 0.69, false},
    {"DefaultOn3840x2160", {3840, 2160}, kDefault, 1.0, 1.0, true},
    {"DefaultOn1024x768", {1024, 768}, kDefault, 1.0, 0.31, false},
    {"LargeOn1920x1080", {1920, 1080}, kLarge, 1.0, 0.45, false},
    {"LargeOn1366x768", {1366, 768}, kLarge, 0.88, 0.02, false},
    {"LargeOn1280x1024", {1280, 1024}, kLarge, 1.0, 0.09, false},
    {"LargeOn3840x2160", {3840, 2160}, kLarge, 1.0, 1.0, true},
    {"LargeOn1024x768", {1024, 768}, kLarge, 0.66, 0.001, false},
    {"SmallOn1920x1080", {1920, 1080}, kSmall, 1.0, 1.0, true},
    {"SmallOn1366x768", {1366, 768}, kSmall, 1.0, 1.0, true},
    {"SmallOn1280x1024", {1280, 1024}, kSmall, 1.0, 1.0, true},
    {"SmallOn3840x2160", {3840, 2160}, kSmall, 1.0, 1.0, true},
    {"SmallOn1024x768", {1024, 768}, kSmall, 1.0, 1.0, true},
};

// The share of `area` on the screen and under none of the windows in `above`.
double VisibleShare(const cv::Rect& area, const std::vector<ScreenWindow>& above) {
    const cv::Rect screen = ScreenArea();
    cv::Mat shown(screen.size(), CV_8UC1, cv::Scalar(0));
    shown(area & screen).setTo(255);
    for (const ScreenWindow& w : above) {
        if (const cv::Rect r = w.Outer() & screen; !r.empty()) {
            shown(r).setTo(0);
        }
    }
    return static_cast<double>(cv::countNonZero(shown)) / area.area();
}

// The windows of `ids` in the window manager's stacking order, from the top down.
std::vector<ScreenWindow> FromTheTop(const std::vector<WindowId>& ids) {
    const std::vector<WindowId> stack = StackingOrder();
    std::vector<ScreenWindow> windows;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (std::find(ids.begin(), ids.end(), *it) != ids.end()) {
            if (const auto d = Describe(*it)) {
                windows.push_back(*d);
            }
        }
    }
    return windows;
}

std::vector<ScreenWindow> Above(const std::vector<ScreenWindow>& fromTheTop, WindowId window) {
    std::vector<ScreenWindow> above;
    for (const ScreenWindow& w : fromTheTop) {
        if (w.id == window) {
            break;
        }
        above.push_back(w);
    }
    return above;
}

class StartLayoutTest : public testing::TestWithParam<LayoutRow> {};

TEST_P(StartLayoutTest, ShowsWhatMattersMostAndMovesNothing) {
    const LayoutRow& row = GetParam();
    if (ScreenArea().size() != row.screen) {
        GTEST_SKIP() << "a row for another screen";
    }
    const Scenario scenario = StreamingRun(row.name, row.sim);
    FrameWatch frames;
    Session session(scenario);
    const auto dialog = session.WaitForDialog(After(20s));
    ASSERT_TRUE(dialog) << session.Transcript();

    // Where each image window is as it first appears, at whatever size.
    std::map<std::string, std::pair<WindowId, cv::Point>> first;
    const pid_t pid = session.RunningProgram().Pid();
    EXPECT_TRUE(PollUntil(
        [&] {
            for (const char* name : {"dep", "main"}) {
                if (first.contains(name)) {
                    continue;
                }
                const std::vector<WindowId> found = FindWindows(name, pid);
                if (const auto g = found.empty() ? std::nullopt : Geometry(found.front())) {
                    first[name] = {found.front(), g->area.tl()};
                }
            }
            return first.size() == 2;
        },
        After(20s), 10ms))
        << session.Transcript();
    ASSERT_EQ(first.size(), 2u);
    const auto dep = session.WaitForImageWindow("dep", After(10s));
    const auto main = session.WaitForImageWindow("main", After(10s));
    ASSERT_TRUE(dep && main) << session.Transcript();
    ASSERT_EQ(*dep, first["dep"].first);
    ASSERT_EQ(*main, first["main"].first);

    // For 3 s from then on, none of them moves.
    const auto moved = [&] {
        std::string what;
        for (const auto& [name, where] : first) {
            const auto g = Geometry(where.first);
            if (!g || g->area.tl() != where.second) {
                what += "\"" + name + "\" went from " +
                        cv::format("(%d, %d)", where.second.x, where.second.y);
                what += g ? cv::format(" to (%d, %d); ", g->area.x, g->area.y) : " off; ";
            }
        }
        return what;
    };
    std::string moves;
    PollUntil(
        [&] {
            moves = moved();
            return !moves.empty();
        },
        After(3s), 100ms);
    EXPECT_EQ(moves, "");
    // Nor did any show anywhere else before, however briefly: each was framed once, and its
    // frame stayed where it first appeared.
    for (const WindowId w : {*dep, *main}) {
        const FrameWatch::History history = frames.Of(w);
        EXPECT_EQ(history.framings, 1) << "\"" << WindowName(w) << "\" was framed anew";
        EXPECT_EQ(history.places.size(), 1u)
            << "\"" << WindowName(w) << "\" showed at " << history.places.size() << " places";
    }

    const std::vector<ScreenWindow> stack = FromTheTop({*dialog, *dep, *main});
    ASSERT_EQ(stack.size(), 3u);
    const auto button = FindChild(*dialog, "Save Bmp");
    const auto buttonArea = button ? Geometry(*button) : std::nullopt;
    ASSERT_TRUE(buttonArea);
    const ScreenWindow depWindow = *Describe(*dep);
    const ScreenWindow mainWindow = *Describe(*main);
    const double saveShare = VisibleShare(buttonArea->area, Above(stack, *dialog));
    const double depShare = VisibleShare(depWindow.client, Above(stack, *dep));
    const double mainShare = VisibleShare(mainWindow.client, Above(stack, *main));
    SCOPED_TRACE(
        cv::format("Save Bmp shows %.4f, dep %.4f, main %.4f", saveShare, depShare, mainShare));
    EXPECT_EQ(saveShare, 1.0);
    EXPECT_GE(depShare, row.depShare);
    EXPECT_GE(mainShare, row.mainShare);
    // Where it must lie below the others, "main" is at the bottom of the stack.
    if (mainShare < 1.0 - 1e-3) {
        EXPECT_EQ(stack.back().id, *main) << "\"main\" lies over another window";
    }
    if (row.sideBySide) {
        for (const ScreenWindow& a : stack) {
            for (const ScreenWindow& b : stack) {
                EXPECT_TRUE(a.id == b.id || (a.Outer() & b.client).empty())
                    << "the frame of \"" << WindowName(a.id) << "\" at " << a.Outer()
                    << " lies over the picture of \"" << WindowName(b.id) << "\" at " << b.client;
            }
        }
    }

    // The close box of "main" is on the screen and uncovered: a click on it closes the window.
    const cv::Rect box = mainWindow.CloseBox();
    EXPECT_EQ(VisibleShare(box, Above(stack, *main)), 1.0)
        << "the close box of \"main\" at " << box << " is off the screen or covered";
    ASSERT_TRUE(ClickScreen((box.tl() + box.br()) / 2));
    EXPECT_TRUE(WaitUntilHidden(*main, After(5s)))
        << "a click on the close box of \"main\" did not close it";

    session.CloseAndFinish();
}

INSTANTIATE_TEST_SUITE_P(Screens, StartLayoutTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<LayoutRow>& param) {
                             return param.param.name;
                         });

} // namespace
} // namespace varnel::e2e
