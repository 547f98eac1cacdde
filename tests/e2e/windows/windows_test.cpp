// The image windows on a 1920 x 1080 desktop: plain and image-sized, side by side with the
// dialog at start, clicks at the corners, the pictures pixel for pixel, and "dep" made again
// after the user closed it.
#include "image_windows.h"

#include "reference_pictures.h"
#include "window_layout.h"

namespace varnel::e2e {
namespace {

using namespace text;
using namespace std::chrono_literals;

TEST(ImageWindows, DefaultSizesSitBesideTheDialogAndShowThePictures) {
    std::vector<ScreenWindow> atStart;
    CheckImageWindows({640, 480}, {1280, 720}, true, &atStart);
    ASSERT_EQ(atStart.size(), 3u);
    const ScreenWindow& dialog = atStart[0];
    const ScreenWindow& dep = atStart[1];
    const ScreenWindow& main = atStart[2];
    // The dialog where its template puts it, "dep" below it, "main" beside them.
    EXPECT_EQ(dialog.Outer().tl(), cv::Point(0, 0));
    EXPECT_GE(dep.Outer().y, dialog.Outer().br().y);
    EXPECT_GE(main.client.x, dep.client.br().x);
}

TEST(ImageWindows, SmallImagesShowThePictures) {
    CheckImageWindows({160, 120}, {160, 120}, true);
}

TEST(ImageWindows, DepthWindowMadeAgainIsPlainWhereTheUserPutIt) {
    const StillRecording recording({160, 120}, {320, 240});
    const Scenario row = StreamingRun("Remade", recording.Sim());
    Session session(row);
    const auto dialog = session.WaitForDialog(After(20s));
    ASSERT_TRUE(dialog) << session.Transcript();
    const auto dep = session.WaitForDepthWindow(After(10s));
    ASSERT_TRUE(dep && session.WaitForImageWindow("main", After(10s)));

    // The user drags "dep" somewhere else (where exactly the window manager puts it depends
    // on the window's gravity; what counts is that it keeps that place).
    const auto before = Describe(*dep);
    ASSERT_TRUE(before);
    ASSERT_TRUE(MoveWindow(*dep, {1200, 300}));
    std::optional<ScreenWindow> moved;
    EXPECT_TRUE(PollUntil(
        [&] {
            const auto last = moved;
            moved = Describe(*dep);
            return moved && last && moved->client == last->client &&
                   moved->client.tl() != before->client.tl();
        },
        After(5s), 100ms))
        << "\"dep\" did not move";
    ASSERT_TRUE(moved);

    session.Perform(step::CloseDepthWindow{});
    ASSERT_FALSE(HasFailure()) << session.Transcript();
    const auto again = session.WaitForDepthWindow(After(10s));
    ASSERT_TRUE(again);
    std::optional<WindowGeometry> geometry;
    EXPECT_TRUE(PollUntil(
        [&] {
            geometry = Geometry(*again);
            return geometry && geometry->area == moved->client;
        },
        After(5s), 50ms))
        << "\"dep\" came back at " << (geometry ? geometry->area : cv::Rect()) << ", not at "
        << moved->client;

    // Still plain: a click at its far corner reads that pixel, and it shows the picture.
    const cv::Point corner(159, 119);
    session.Perform(step::ClickDepth{corner});
    ASSERT_TRUE(Activate(*again));
    MovePointer(*dialog, {1, 1});
    Program& program = session.RunningProgram();
    ASSERT_TRUE(program.WaitForReadouts(2, After(10s), program.LineCount()));
    EXPECT_TRUE(SamePixels(Grab(*again), ReferenceDepthPicture(recording.Depth(), corner)));

    session.CloseAndFinish();
}

} // namespace
} // namespace varnel::e2e
