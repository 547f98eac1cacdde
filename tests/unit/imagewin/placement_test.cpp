// Where new windows go: the layouts a user gets at start on common screens, with the frames an
// ordinary window manager draws (a 20-pixel title bar, 1-pixel borders, a 5-pixel grip at the
// bottom of the resizable dialog). "dep" opens first, then "main", each below the windows
// already there.
#include "imagewin/placement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QPoint& p, std::ostream* out) {
    *out << "(" << p.x() << ", " << p.y() << ")";
}
QT_END_NAMESPACE

namespace imagewin {
namespace {

const QMargins kImageFrame(1, 20, 1, 1);
const QMargins kDialogFrame(1, 20, 1, 5);
// The dialog at its template position, the top-left corner, 642 x 221 inside its frame.
const FramedWindow kDialog{QRect(0, 0, 644, 246), kDialogFrame};

FramedWindow Framed(QPoint frame, QSize client, QMargins margins) {
    return {QRect(frame, client.grownBy(margins)), margins};
}

// Places the windows of `clients` one after the other, as they are first shown beside the
// dialog, each with the frame of an image window; returns them with the dialog first, in
// stacking order from the top.
std::vector<FramedWindow> PlaceInTurn(const QRect& screen, const std::vector<QSize>& clients) {
    std::vector<FramedWindow> shown{kDialog};
    for (const QSize& client : clients) {
        const PlacementInput in{screen, shown, client, kImageFrame};
        shown.push_back(Framed(PlaceWindow(in), client, kImageFrame));
    }
    return shown;
}

// The share of window `i`'s picture on the screen and under none of the windows above it.
double VisibleShare(const QRect& screen, const std::vector<FramedWindow>& stack, std::size_t i) {
    const std::vector<FramedWindow> above(stack.begin(), stack.begin() + static_cast<long>(i));
    const QRect client = stack[i].Client();
    const PlacementInput in{screen, above, client.size(), stack[i].margins};
    return static_cast<double>(VisibleArea(in, stack[i].frame.topLeft())) /
           (static_cast<double>(client.width()) * client.height());
}

struct Layout {
    std::string name;
    QRect screen;
    QSize depth;
    QSize colour;
    double depShare;  // at least this much of "dep" shows: all where it fits beside the dialog
    double mainShare; // and at least this much of "main"
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class StartLayoutTest : public testing::TestWithParam<Layout> {};

TEST_P(StartLayoutTest, HidesTheLeastOfWhatMattersMost) {
    const Layout& row = GetParam();
    const std::vector<FramedWindow> stack = PlaceInTurn(row.screen, {row.depth, row.colour});
    const FramedWindow& dep = stack[1];
    const FramedWindow& main = stack[2];
    const double depShare = VisibleShare(row.screen, stack, 1);
    const double mainShare = VisibleShare(row.screen, stack, 2);
    SCOPED_TRACE(testing::Message()
                 << "dep at " << dep.frame.topLeft().x() << "," << dep.frame.topLeft().y()
                 << " shows " << depShare << ", main at " << main.frame.topLeft().x() << ","
                 << main.frame.topLeft().y() << " shows " << mainShare);
    EXPECT_GE(depShare, row.depShare);
    if (row.depShare == 1.0) {
        // Beside the dialog, not over its edge.
        EXPECT_FALSE(dep.frame.intersects(kDialog.Face()) || dep.Face().intersects(kDialog.frame));
    }
    EXPECT_GE(mainShare, row.mainShare);
    for (std::size_t i : {1u, 2u}) {
        const std::vector<FramedWindow> above(stack.begin(), stack.begin() + static_cast<long>(i));
        const PlacementInput in{row.screen, above, stack[i].Client().size(), stack[i].margins};
        EXPECT_TRUE(CloseBoxReachable(in, stack[i].frame.topLeft())) << "window " << i;
    }
    if (mainShare > 0.99) {
        // Side by side: no border lies over another window's picture.
        for (std::size_t i = 0; i < stack.size(); ++i) {
            for (std::size_t j = 0; j < stack.size(); ++j) {
                EXPECT_TRUE(i == j || !stack[i].frame.intersects(stack[j].Client()))
                    << "the frame of window " << i << " lies over the picture of " << j;
            }
        }
    }
}

const QRect kFullHd(0, 0, 1920, 1080);
const QRect kLaptop(0, 0, 1366, 768);
const QRect kSxga(0, 0, 1280, 1024);
const QRect kUhd(0, 0, 3840, 2160);
const QRect kXga(0, 0, 1024, 768);
const QSize kVga(640, 480);
const QSize kHd(1280, 720);
const QSize kFhd(1920, 1080);
const QSize kQqvga(160, 120);
const QSize kQvga(320, 240);

INSTANTIATE_TEST_SUITE_P(
    Screens, StartLayoutTest,
    testing::Values(Layout{"DefaultOn1920x1080", kFullHd, kVga, kHd, 1.0, 0.999},
                    Layout{"DefaultOn1366x768", kLaptop, kVga, kHd, 1.0, 0.57},
                    Layout{"DefaultOn1280x1024", kSxga, kVga, kHd, 1.0, 0.69},
                    Layout{"DefaultOn3840x2160", kUhd, kVga, kHd, 1.0, 1.0},
                    Layout{"DefaultOn1024x768", kXga, kVga, kHd, 1.0, 0.31},
                    Layout{"LargeOn1920x1080", kFullHd, kHd, kFhd, 1.0, 0.45},
                    Layout{"LargeOn1366x768", kLaptop, kHd, kFhd, 0.88, 0.02},
                    Layout{"LargeOn1280x1024", kSxga, kHd, kFhd, 1.0, 0.09},
                    Layout{"LargeOn3840x2160", kUhd, kHd, kFhd, 1.0, 1.0},
                    Layout{"LargeOn1024x768", kXga, kHd, kFhd, 0.66, 0.001},
                    Layout{"SmallOn1920x1080", kFullHd, kQqvga, kQvga, 1.0, 1.0},
                    Layout{"SmallOn1366x768", kLaptop, kQqvga, kQvga, 1.0, 1.0},
                    Layout{"SmallOn1280x1024", kSxga, kQqvga, kQvga, 1.0, 1.0},
                    Layout{"SmallOn3840x2160", kUhd, kQqvga, kQvga, 1.0, 1.0},
                    Layout{"SmallOn1024x768", kXga, kQqvga, kQvga, 1.0, 1.0}),
    [](const testing::TestParamInfo<Layout>& param) { return param.param.name; });

TEST(PlacementTest, WhereFramesCannotFitSideBySideABorderGoesPastTheScreenNotOverAPicture) {
    // 640 + 1280 fill 1920 exactly: "main" shares "dep"'s right border and its own right
    // border and last column go past the screen's edge.
    const std::vector<FramedWindow> stack = PlaceInTurn(kFullHd, {kVga, kHd});
    EXPECT_EQ(stack[1].frame.topLeft(), QPoint(-1, 246));
    EXPECT_EQ(stack[2].frame.topLeft(), QPoint(640, 246));
}

TEST(PlacementTest, WithRoomToSpareFramesDoNotTouch) {
    const std::vector<FramedWindow> stack = PlaceInTurn(kUhd, {kVga, kHd});
    EXPECT_EQ(stack[1].frame.topLeft(), QPoint(-1, 246));
    EXPECT_EQ(stack[2].frame.topLeft(), QPoint(-1, 747));
    const std::vector<FramedWindow> small = PlaceInTurn(kFullHd, {kQqvga, kQvga});
    EXPECT_EQ(small[1].frame.topLeft(), QPoint(-1, 246));
    EXPECT_EQ(small[2].frame.topLeft(), QPoint(-1, 387));
}

TEST(PlacementTest, ColourFirstTakesTheFreeSpotAndDepthTheNext) {
    const std::vector<FramedWindow> stack = PlaceInTurn(kFullHd, {kHd, kVga});
    EXPECT_EQ(stack[1].frame.topLeft(), QPoint(-1, 246));
    EXPECT_EQ(stack[2].frame.topLeft(), QPoint(1280, 0));
    EXPECT_FALSE(stack[2].frame.intersects(stack[1].Client()));
}

TEST(PlacementTest, AWindowThatMustOverlapKeepsItsCloseBoxClearOfTheOthers) {
    // On 1366 x 768 "main" lies below the dialog and "dep", its right end on the screen.
    const std::vector<FramedWindow> stack = PlaceInTurn(kLaptop, {kVga, kHd});
    const QRect box = stack[2].CloseBox();
    EXPECT_TRUE(kLaptop.contains(box));
    EXPECT_FALSE(box.intersects(stack[0].frame) || box.intersects(stack[1].frame));
}

TEST(PlacementTest, WithoutFramesOrOtherWindowsTheFirstGoesToTheTopLeftCorner) {
    const QRect screen(0, 0, 800, 600);
    const PlacementInput in{screen, {}, {320, 240}, QMargins()};
    EXPECT_EQ(PlaceWindow(in), QPoint(0, 0));
}

TEST(VisibleAreaTest, CountsWhatIsOnTheScreenAndUnderNoOtherFrame) {
    const QRect screen(0, 0, 100, 100);
    // Two overlapping covers, counted once where they overlap.
    const PlacementInput in{
        screen,
        {{QRect(0, 0, 30, 30), QMargins()}, {QRect(20, 20, 30, 30), QMargins()}},
        {80, 80},
        QMargins()};
    EXPECT_EQ(VisibleArea(in, {0, 0}), 80 * 80 - (900 + 900 - 100));
    // Half past the screen's right edge.
    const PlacementInput alone{screen, {}, {80, 80}, QMargins()};
    EXPECT_EQ(VisibleArea(alone, {60, 0}), 40 * 80);
}

} // namespace
} // namespace imagewin
