// The frame handler with real OpenCV windows on the offscreen platform: which
// window shows what and in which order, the readout lines, the snapshot files
// read back from disk, the probe click on the window "dep" and the clicks on
// the main dialog's "Save Bmp" button.
#include "presentation/depth_view.h"
#include "presentation/frame_handler.h"
#include "presentation/snapshot.h"
#include "win32/local_time.h"

#include "mfc/mfc.h"
#include "varnel_dlg.h"

#include "bounded_wait.h"
#include "captured_stdout.h"
#include "clock_time.h"
#include "guarded_frame_record.h"
#include "modal_guard.h"
#include "random_image.h"
#include "reference_pictures.h"
#include "test_folders.h"

#include <QApplication>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Under AddressSanitizer: an image too large to allocate must make the image
// library throw (the sanitizer's allocator would otherwise end the process),
// and leak reports need whole stacks through the toolkit's libraries, which
// the suppressions match by library.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:fast_unwind_on_malloc=0";
}

namespace {

namespace fs = std::filesystem;

// The main dialog loads its icon through the application object.
class CTestApp : public CWinApp {};
CTestApp g_testApp;

const SYSTEMTIME kFirstTime = ClockTime(2024, 3, 7, 9, 5, 2);
const SYSTEMTIME kSecondTime = ClockTime(2024, 3, 7, 9, 5, 3);
const SYSTEMTIME kThirdTime = ClockTime(2025, 11, 30, 18, 0, 59);
const std::string kFirstName = "240307-090502";
const std::string kSecondName = "240307-090503";

void SetClock(const SYSTEMTIME& time) {
    win32::SetLocalTimeSource([time] { return time; });
}

// Large enough that the window shows the image at 1:1 (below about 69 rows
// the window's minimum height scales the image up).
const cv::Size kDepthSize(160, 120);
const cv::Size kColourSize(200, 150);

cv::Mat ExpectedColourPicture(const cv::Mat& yuv) {
    cv::Mat bgr;
    cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_YUY2);
    return bgr;
}

std::string Readout(cv::Point probe, int value) {
    return cv::format("x=%d y=%d value=%d\n", probe.x, probe.y, value);
}

std::string Readout(cv::Point probe, const cv::Mat& depth16) {
    return Readout(probe, static_cast<int>(depth16.at<std::uint16_t>(probe.y, probe.x)));
}

// The snapshot writer's files, once it has written everything handed over.
::testing::AssertionResult FileHolds(const std::string& name, const cv::Mat& expected) {
    if (!FinishSnapshots()) {
        return ::testing::AssertionFailure() << "the snapshot writer did not finish";
    }
    const cv::Mat actual = cv::imread(name, cv::IMREAD_UNCHANGED);
    if (actual.empty()) {
        return ::testing::AssertionFailure() << name << " cannot be read";
    }
    if (actual.type() != expected.type() || actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << name << " is " << actual.size() << " type " << actual.type() << ", expected "
               << expected.size() << " type " << expected.type();
    }
    const double difference = cv::norm(actual, expected, cv::NORM_INF);
    if (difference != 0) {
        return ::testing::AssertionFailure() << name << " differs by up to " << difference;
    }
    return ::testing::AssertionSuccess();
}

// A frame record with the pixel buffers its entries point to.
class TestFrame {
public:
    TestFrame& Depth(const cv::Mat& depth16) {
        return Entry(MV3D_IMAGE_DEPTH, depth16.cols, depth16.rows, Keep(depth16));
    }
    TestFrame& Colour(const cv::Mat& yuv) {
        return Entry(MV3D_IMAGE_YUV422, yuv.cols, yuv.rows, Keep(yuv));
    }
    TestFrame& Entry(std::uint32_t type, std::uint32_t width, std::uint32_t height, void* data) {
        if (m_record.imageCount >= MV3D_MAX_IMAGES) {
            throw std::length_error("a frame record holds ten entries");
        }
        Mv3dImageEntry& entry = m_record.images[m_record.imageCount++];
        entry.imageType = type;
        entry.width = width;
        entry.height = height;
        entry.data = data;
        return *this;
    }
    Mv3dFrameRecord& Record() { return m_record; }

private:
    void* Keep(const cv::Mat& image) {
        m_pixels.push_back(image.clone());
        return m_pixels.back().data;
    }

    Mv3dFrameRecord m_record{};
    std::vector<cv::Mat> m_pixels;
};

QWidget* FindWindow(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->windowTitle() == name) {
            return widget;
        }
    }
    return nullptr;
}

bool IsShown(const char* name) {
    const QWidget* window = FindWindow(name);
    return window != nullptr && window->isVisible();
}

QWidget* Viewport(const char* name) {
    QWidget* window = FindWindow(name);
    auto* view = window ? window->findChild<QGraphicsView*>("graphicsView") : nullptr;
    return view ? view->viewport() : nullptr;
}

// The main dialog's "Save Bmp" button, found by its caption.
QPushButton* SaveButton() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->text() == "Save Bmp" && button->isVisible()) {
                return button;
            }
        }
    }
    return nullptr;
}

// Records which image windows are shown, in order: each window once, as the platform shows a
// new one again when it puts it on the screen.
class ShowRecorder : public QObject {
public:
    ShowRecorder() { qApp->installEventFilter(this); }
    ~ShowRecorder() override { qApp->removeEventFilter(this); }
    std::vector<std::string> m_shown;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow() &&
            m_seen.insert(widget).second) {
            m_shown.push_back(widget->objectName().toStdString());
        }
        return false;
    }

private:
    std::set<const QWidget*> m_seen;
};

class FrameHandlerTest : public testing::Test {
protected:
    void SetUp() override {
        m_oldDir = fs::current_path();
        fs::current_path(m_dir);
        SetClock(kFirstTime);
        g_pendingSaves = 0;
        g_probePoint = cv::Point(0, 0);
    }

    void TearDown() override {
        // Nothing handed to the writer may land in the next test's folder.
        EXPECT_TRUE(FinishSnapshots());
        win32::SetLocalTimeSource({});
        fs::current_path(m_oldDir);
    }

    // Hands the frame to the handler as the dialog does, and returns what it
    // printed.
    std::string Serve(TestFrame& frame) {
        return Printed([&] {
            return HandleFrameMessage(reinterpret_cast<WPARAM>(&frame.Record()), m_saveRequested);
        });
    }

    // Sends the frame message to the dialog, whose message map hands it to the
    // handler with the dialog's own save flag, and returns what it printed.
    static std::string ServeThrough(CWnd& dialog, TestFrame& frame) {
        return Printed([&] {
            return dialog.SendMessage(WM_USER, reinterpret_cast<WPARAM>(&frame.Record()), 0);
        });
    }

    template <typename Handle> static std::string Printed(Handle handle) {
        LRESULT result = 0;
        const std::string printed = varnel::test::PrintedBy([&] { result = handle(); });
        EXPECT_EQ(result, 0);
        return printed;
    }

    // Shows a depth frame in "dep" ready for clicks. The image library maps a
    // click with the scale it took at the window's last resize; a window just
    // made visible again (closed by the user or by an earlier test) can keep a
    // passing scale until its next image, so two images are shown, as a
    // stream would show them.
    void ShowForClicks(TestFrame& frame) {
        Serve(frame);
        Serve(frame);
    }

    // Closes the image windows as a user would, so the next show is seen.
    static void CloseWindows() {
        for (const char* name : {"main", "dep"}) {
            if (QWidget* window = FindWindow(name)) {
                window->close();
            }
        }
        QApplication::processEvents();
    }

    // What is in the directory once the snapshot writer has written
    // everything handed over.
    std::set<std::string> Files() const {
        EXPECT_TRUE(FinishSnapshots());
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // Clicks image pixel p of the window "dep", which shows kDepthSize at 1:1.
    static void ClickDepth(cv::Point p, Qt::MouseButton button = Qt::LeftButton,
                           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* viewport = Viewport("dep");
        ASSERT_NE(viewport, nullptr);
        ASSERT_EQ(viewport->size(), QSize(kDepthSize.width, kDepthSize.height));
        // QTest takes the point (0, 0) for "the centre".
        ASSERT_NE(p, cv::Point(0, 0));
        QTest::mouseClick(viewport, button, modifiers, QPoint(p.x, p.y));
    }

    // Mouse events straight to the viewport, as its window would pass them
    // on. Used for the other buttons: through QTest a right press would also
    // open the window's context menu, after which the image library maps the
    // first click after a re-show with a stale scale.
    static void SendMouse(QEvent::Type type, cv::Point p, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QWidget* viewport = Viewport("dep");
        ASSERT_NE(viewport, nullptr);
        const QPointF local(p.x, p.y);
        QMouseEvent event(type, local, viewport->mapToGlobal(QPoint(p.x, p.y)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }

    fs::path m_oldDir;
    varnel::test::ScratchFolder m_folder{"varnel-presentation"};
    fs::path m_dir = m_folder.Path();
    BYTE m_saveRequested = 0;
};

TEST_F(FrameHandlerTest, ShowsColourInMainAndDepthInDep) {
    const cv::Mat depth = varnel::test::RandomImage(kDepthSize, CV_16UC1, 1);
    const cv::Mat yuv = varnel::test::RandomImage(kColourSize, CV_8UC2, 2);
    TestFrame frame;
    frame.Depth(depth).Colour(yuv);

    EXPECT_EQ(Serve(frame), Readout({0, 0}, depth));
    ASSERT_TRUE(IsShown("dep"));
    ASSERT_TRUE(IsShown("main"));
    // Each window took its own image's size, so each shows its own image.
    EXPECT_EQ(Viewport("dep")->size(), QSize(kDepthSize.width, kDepthSize.height));
    EXPECT_EQ(Viewport("main")->size(), QSize(kColourSize.width, kColourSize.height));
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(g_pendingSaves, 0);
}

TEST_F(FrameHandlerTest, ServesEntriesInIndexOrder) {
    const cv::Mat depth = varnel::test::RandomImage(kDepthSize, CV_16UC1, 3);
    const cv::Mat yuv = varnel::test::RandomImage(kColourSize, CV_8UC2, 4);
    struct Case {
        bool depthFirst;
        std::vector<std::string> shown;
    };
    const Case cases[] = {{false, {"main", "dep"}}, {true, {"dep", "main"}}};
    for (const Case& c : cases) {
        CloseWindows();
        TestFrame frame;
        if (c.depthFirst) {
            frame.Depth(depth).Colour(yuv);
        } else {
            frame.Colour(yuv).Depth(depth);
        }
        ShowRecorder recorder;
        Serve(frame);
        EXPECT_EQ(recorder.m_shown, c.shown);
    }

    // Two depth entries: two readout lines, in entry order.
    cv::Mat first = depth.clone();
    cv::Mat second = depth.clone();
    first.at<std::uint16_t>(0, 0) = 11;
    second.at<std::uint16_t>(0, 0) = 22;
    TestFrame frame;
    frame.Depth(first).Depth(second);
    EXPECT_EQ(Serve(frame), Readout({0, 0}, 11) + Readout({0, 0}, 22));
}

TEST_F(FrameHandlerTest, CountZeroShowsNothingButTakesTheRequest) {
    CloseWindows();
    TestFrame empty;
    ShowRecorder recorder;
    m_saveRequested = 1;
    EXPECT_EQ(Serve(empty), "");
    EXPECT_EQ(m_saveRequested, 0);
    EXPECT_EQ(g_pendingSaves, kSaveColour | kSaveDepth);
    EXPECT_TRUE(recorder.m_shown.empty());
    EXPECT_TRUE(Files().empty());
}

TEST_F(FrameHandlerTest, CountAboveTenServesOnlyTheFirstTen) {
    varnel::test::GuardedFrameRecord record;
    Mv3dFrameRecord& frame = record.Frame();
    std::vector<cv::Mat> depths;
    std::string expected;
    for (int i = 0; i < 10; ++i) {
        depths.push_back(varnel::test::RandomImage(kDepthSize, CV_16UC1, 10 + i));
        depths.back().at<std::uint16_t>(0, 0) = static_cast<std::uint16_t>(1000 + i);
        Mv3dImageEntry& entry = frame.images[i];
        entry.imageType = MV3D_IMAGE_DEPTH;
        entry.width = kDepthSize.width;
        entry.height = kDepthSize.height;
        entry.data = depths.back().data;
        expected += Readout({0, 0}, 1000 + i);
    }
    frame.imageCount = 12;
    EXPECT_EQ(varnel::test::PrintedBy([&] {
                  EXPECT_EQ(HandleFrameMessage(reinterpret_cast<WPARAM>(&frame), m_saveRequested),
                            0);
              }),
              expected);
}

TEST_F(FrameHandlerTest, SkipsUnknownTypesAndMalformedEntries) {
    const cv::Mat depth = varnel::test::RandomImage(kDepthSize, CV_16UC1, 5);
    const cv::Mat yuv = varnel::test::RandomImage(kColourSize, CV_8UC2, 6);
    // Pixels that a wrongly served entry would show or save instead.
    cv::Mat decoy = varnel::test::RandomImage(kColourSize, CV_16UC1, 7);
    void* pixels = decoy.data;
    TestFrame frame;
    frame.Entry(MV3D_IMAGE_POINT_CLOUD, 160, 120, pixels)
        .Entry(0, 160, 120, pixels)
        .Entry(MV3D_IMAGE_DEPTH, 0, 120, pixels)
        .Entry(MV3D_IMAGE_DEPTH, 160, 0, pixels)
        .Entry(MV3D_IMAGE_DEPTH, 160, 120, nullptr)
        .Entry(MV3D_IMAGE_DEPTH, 0x80000000u, 1, pixels)
        .Entry(MV3D_IMAGE_YUV422, 0, 150, pixels)
        .Entry(MV3D_IMAGE_YUV422, 200, 150, nullptr)
        .Entry(MV3D_IMAGE_YUV422, 1, 0xFFFFFFFFu, pixels)
        .Depth(depth);
    TestFrame colour;
    colour.Entry(MV3D_IMAGE_YUV422, 200, 0, pixels).Colour(yuv);

    m_saveRequested = 1;
    EXPECT_EQ(Serve(frame), Readout({0, 0}, depth));
    EXPECT_EQ(g_pendingSaves, kSaveColour);
    EXPECT_EQ(Serve(colour), "");
    EXPECT_EQ(g_pendingSaves, 0);
    EXPECT_EQ(Files(), (std::set<std::string>{kFirstName + ".png", kFirstName + "-dep.png"}));
    // Before any click the ring sits around the top-left corner, clipped.
    EXPECT_TRUE(FileHolds(kFirstName + "-dep.png", ReferenceDepthPicture(depth, {0, 0})));
    EXPECT_TRUE(FileHolds(kFirstName + ".png", ExpectedColourPicture(yuv)));
}

TEST_F(FrameHandlerTest, EntryTheImageLibraryRefusesIsSkippedAlone) {
    // Sizes that a matrix can count but no memory can hold: making the
    // picture throws before any pixel is read.
    std::uint16_t pixels[4] = {};
    const cv::Mat depth = varnel::test::RandomImage(kDepthSize, CV_16UC1, 8);
    const cv::Mat yuv = varnel::test::RandomImage(kColourSize, CV_8UC2, 9);
    TestFrame frame;
    frame.Entry(MV3D_IMAGE_DEPTH, 1u << 30, 1u << 20, pixels)
        .Entry(MV3D_IMAGE_YUV422, 1u << 30, 1u << 20, pixels)
        .Depth(depth)
        .Colour(yuv);
    m_saveRequested = 1;
    EXPECT_EQ(Serve(frame), Readout({0, 0}, depth));
    EXPECT_EQ(g_pendingSaves, 0);
    EXPECT_TRUE(FileHolds(kFirstName + "-dep.png", ReferenceDepthPicture(depth, {0, 0})));
    EXPECT_TRUE(FileHolds(kFirstName + ".png", ExpectedColourPicture(yuv)));
}

TEST_F(FrameHandlerTest, SaveRequestIsTakenByTheNextFrameOnce) {
    const cv::Mat depth = varnel::test::RandomImage(kDepthSize, CV_16UC1, 11);
    const cv::Mat yuv = varnel::test::RandomImage(kColourSize, CV_8UC2, 12);
    TestFrame frame;
    frame.Depth(depth).Colour(yuv);
    ShowForClicks(frame);
    const cv::Point probe(37, 21);
    ClickDepth(probe);

    // The real dialog, without its worker (it says so on the console), so that
    // the frames come from the test alone. Three clicks on its button before
    // the next frame, then the clock moves on: the files carry the time of the
    // frame that took the request, and no later frame takes it again.
    mfc::testing::FailNextBeginThread();
    CVarnelDlg dlg;
    std::set<std::string> filesAfterClicks{"not looked at"};
    BYTE requestAfterClicks = 0;
    std::string printed;
    const auto script = [&] {
        QPushButton* button = SaveButton();
        ASSERT_NE(button, nullptr) << "no \"Save Bmp\" button on the screen";
        for (int click = 0; click < 3; ++click) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
        requestAfterClicks = dlg.m_bSaveRequested;
        filesAfterClicks = Files();
        SetClock(kSecondTime);
        printed = ServeThrough(dlg, frame);
    };
    QTimer::singleShot(0, [&] {
        script();
        dlg.EndDialog(IDOK);
    });
    // Ends the dialog should the script not get to it.
    constexpr int kStuck = -99;
    const varnel::test::ModalGuard guard(varnel::test::kWaitTimeout,
                                         [&dlg] { dlg.EndDialog(kStuck); });
    ASSERT_EQ(dlg.DoModal(), IDOK);

    EXPECT_EQ(requestAfterClicks, 1);
    EXPECT_EQ(filesAfterClicks, std::set<std::string>{}) << "a click wrote without a frame";
    EXPECT_EQ(printed, Readout(probe, depth));
    EXPECT_EQ(dlg.m_bSaveRequested, 0);
    EXPECT_EQ(g_pendingSaves, 0);
    EXPECT_EQ(Files(), (std::set<std::string>{kSecondName + ".png", kSecondName + "-dep.png"}));
    EXPECT_TRUE(FileHolds(kSecondName + ".png", ExpectedColourPicture(yuv)));
    const cv::Mat expectedDepth = ReferenceDepthPicture(depth, probe);
    EXPECT_TRUE(FileHolds(kSecondName + "-dep.png", expectedDepth));
    // The ring really is red and around the clicked point.
    EXPECT_EQ(expectedDepth.at<cv::Vec3b>(probe.y, probe.x + 10), cv::Vec3b(0, 0, 255));
    EXPECT_EQ(expectedDepth.at<cv::Vec3b>(probe.y - 10, probe.x), cv::Vec3b(0, 0, 255));

    SetClock(kThirdTime);
    Serve(frame);
    EXPECT_EQ(Files().size(), 2u);
}

TEST_F(FrameHandlerTest, FilesShowTheFrameThatTookTheRequestThoughTheNextReusesItsMemory) {
    // Large enough that the writer is still at the first file when the next
    // frames have been converted into the same memory.
    const cv::Size size(1280, 720);
    const cv::Mat depth = varnel::test::RandomImage(size, CV_16UC1, 23);
    const cv::Mat yuv = varnel::test::RandomImage(size, CV_8UC2, 24);
    TestFrame frame, next;
    frame.Depth(depth).Colour(yuv);
    next.Depth(varnel::test::RandomImage(size, CV_16UC1, 25))
        .Colour(varnel::test::RandomImage(size, CV_8UC2, 26));

    m_saveRequested = 1;
    Serve(frame);
    EXPECT_EQ(g_pendingSaves, 0);
    Serve(next);
    Serve(next);
    EXPECT_TRUE(FileHolds(kFirstName + "-dep.png", ReferenceDepthPicture(depth, {0, 0})));
    EXPECT_TRUE(FileHolds(kFirstName + ".png", ExpectedColourPicture(yuv)));
    EXPECT_EQ(Files(), (std::set<std::string>{kFirstName + ".png", kFirstName + "-dep.png"}));
}

TEST_F(FrameHandlerTest, PendingKindsAreWrittenLaterUnderTheirRequestsName) {
    const cv::Mat depth = varnel::test::RandomImage(kDepthSize, CV_16UC1, 13);
    const cv::Mat yuv = varnel::test::RandomImage(kColourSize, CV_8UC2, 14);
    TestFrame empty, depthOnly, colourOnly;
    depthOnly.Depth(depth);
    colourOnly.Colour(yuv);

    m_saveRequested = 1;
    Serve(empty);
    SetClock(kSecondTime);
    Serve(depthOnly);
    EXPECT_EQ(g_pendingSaves, kSaveColour);
    SetClock(kThirdTime);
    Serve(colourOnly);
    EXPECT_EQ(g_pendingSaves, 0);
    EXPECT_EQ(Files(), (std::set<std::string>{kFirstName + ".png", kFirstName + "-dep.png"}));
    EXPECT_TRUE(FileHolds(kFirstName + "-dep.png", ReferenceDepthPicture(depth, {0, 0})));
    EXPECT_TRUE(FileHolds(kFirstName + ".png", ExpectedColourPicture(yuv)));
}

TEST_F(FrameHandlerTest, NewRequestWhileAKindIsPendingRenamesBothKinds) {
    const cv::Mat depth = varnel::test::RandomImage(kDepthSize, CV_16UC1, 15);
    const cv::Mat yuv = varnel::test::RandomImage(kColourSize, CV_8UC2, 16);
    const cv::Mat laterDepth = varnel::test::RandomImage(kDepthSize, CV_16UC1, 17);
    TestFrame depthOnly, colourOnly, laterDepthOnly;
    depthOnly.Depth(depth);
    colourOnly.Colour(yuv);
    laterDepthOnly.Depth(laterDepth);

    m_saveRequested = 1;
    Serve(depthOnly);
    EXPECT_EQ(g_pendingSaves, kSaveColour);
    SetClock(kSecondTime);
    m_saveRequested = 1;
    Serve(colourOnly);
    EXPECT_EQ(g_pendingSaves, kSaveDepth);
    Serve(laterDepthOnly);
    EXPECT_EQ(g_pendingSaves, 0);
    EXPECT_EQ(Files(), (std::set<std::string>{kFirstName + "-dep.png", kSecondName + ".png",
                                              kSecondName + "-dep.png"}));
    EXPECT_TRUE(FileHolds(kFirstName + "-dep.png", ReferenceDepthPicture(depth, {0, 0})));
    EXPECT_TRUE(FileHolds(kSecondName + "-dep.png", ReferenceDepthPicture(laterDepth, {0, 0})));

    // A request in the same second replaces the files of the last one.
    m_saveRequested = 1;
    TestFrame both;
    both.Depth(depth).Colour(yuv);
    Serve(both);
    EXPECT_EQ(Files().size(), 3u);
    EXPECT_TRUE(FileHolds(kSecondName + "-dep.png", ReferenceDepthPicture(depth, {0, 0})));
}

TEST_F(FrameHandlerTest, LeftClickMovesTheProbePointWhateverElseIsHeld) {
    const cv::Mat depth = varnel::test::RandomImage(kDepthSize, CV_16UC1, 18);
    TestFrame frame;
    frame.Depth(depth);
    ShowForClicks(frame);
    struct Case {
        cv::Point point;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {{37, 21}, Qt::NoModifier},
        {{1, 119}, Qt::ShiftModifier},
        {{159, 1}, Qt::ControlModifier},
        {{80, 60}, Qt::AltModifier},
        {{21, 37}, Qt::ShiftModifier | Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        ClickDepth(c.point, Qt::LeftButton, c.modifiers);
        EXPECT_EQ(g_probePoint, c.point);
        EXPECT_EQ(Serve(frame), Readout(c.point, depth));
    }

    // With the right button held down.
    const cv::Point point(99, 88);
    SendMouse(QEvent::MouseButtonPress, {5, 5}, Qt::RightButton, Qt::RightButton);
    SendMouse(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
    SendMouse(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::RightButton);
    SendMouse(QEvent::MouseButtonRelease, {5, 5}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(g_probePoint, point);
    EXPECT_EQ(Serve(frame), Readout(point, depth));
}

TEST_F(FrameHandlerTest, OtherMouseEventsLeaveTheProbePoint) {
    const cv::Mat depth = varnel::test::RandomImage(kDepthSize, CV_16UC1, 19);
    TestFrame frame;
    frame.Depth(depth);
    ShowForClicks(frame);
    const cv::Point probe(37, 21);
    ClickDepth(probe);
    ASSERT_EQ(g_probePoint, probe);

    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SendMouse(QEvent::MouseButtonPress, {50, 50}, button, button);
        SendMouse(QEvent::MouseButtonRelease, {50, 50}, button, Qt::NoButton);
        EXPECT_EQ(g_probePoint, probe) << "button " << button;
    }
    SendMouse(QEvent::MouseMove, {52, 50}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(g_probePoint, probe) << "move";
    SendMouse(QEvent::MouseMove, {53, 50}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(g_probePoint, probe) << "drag";
    SendMouse(QEvent::MouseButtonRelease, {54, 50}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(g_probePoint, probe) << "release";
    EXPECT_EQ(Serve(frame), Readout(probe, depth));
}

TEST_F(FrameHandlerTest, ProbeOutsideASmallerImageReadsMinusOne) {
    TestFrame large;
    large.Depth(varnel::test::RandomImage(kDepthSize, CV_16UC1, 20));
    ShowForClicks(large);
    const cv::Point probe(105, 45);
    ClickDepth(probe);

    const cv::Mat small = varnel::test::RandomImage(cv::Size(100, 80), CV_16UC1, 21);
    TestFrame frame;
    frame.Depth(small);
    m_saveRequested = 1;
    EXPECT_EQ(Serve(frame), Readout(probe, -1));
    // The ring is drawn where the point is, clipped at the picture's edge.
    const cv::Mat expected = ReferenceDepthPicture(small, probe);
    EXPECT_TRUE(FileHolds(kFirstName + "-dep.png", expected));
    EXPECT_EQ(expected.at<cv::Vec3b>(45, 95), cv::Vec3b(0, 0, 255));
}

TEST_F(FrameHandlerTest, ClosedDepthWindowComesBackAndStillTakesClicks) {
    const cv::Mat depth = varnel::test::RandomImage(kDepthSize, CV_16UC1, 22);
    TestFrame frame;
    frame.Depth(depth);
    ShowForClicks(frame);
    const cv::Point probe(37, 21);
    ClickDepth(probe);

    CloseWindows();
    ASSERT_FALSE(IsShown("dep"));
    EXPECT_EQ(Serve(frame), Readout(probe, depth));
    ASSERT_TRUE(IsShown("dep"));

    // The stream goes on; the next click lands in the window shown again.
    EXPECT_EQ(Serve(frame), Readout(probe, depth));
    const cv::Point next(140, 100);
    ClickDepth(next);
    EXPECT_EQ(g_probePoint, next);
    EXPECT_EQ(Serve(frame), Readout(next, depth));
}

} // namespace
