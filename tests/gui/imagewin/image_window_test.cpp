// The image library's windows with the plain-window hook linked in, on the offscreen platform,
// driven by the calls the system makes (cv::imshow, cvNamedWindow(name, 1),
// cvSetMouseCallback, cv::waitKey(1)): what each window holds and shows, where clicks land,
// the inputs a plain window ignores, and a window shown again after the user closed it.
#include "random_image.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <opencv2/highgui.hpp>
#include <opencv2/highgui/highgui_c.h>
#include <opencv2/imgproc.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Click {
    int x = 0;
    int y = 0;
    bool operator==(const Click&) const = default;
};

std::optional<Click> g_lastPress;

void OnMouse(int event, int x, int y, int /*flags*/, void* /*userdata*/) {
    if (event == cv::EVENT_LBUTTONDOWN) {
        g_lastPress = Click{x, y};
    }
}

// One image as the depth view shows it.
void Show(const std::string& name, const cv::Mat& picture) {
    cv::imshow(name, picture);
    cvNamedWindow(name.c_str(), 1);
    cvSetMouseCallback(name.c_str(), OnMouse, nullptr);
    cv::waitKey(1);
}

QWidget* FindWindow(const std::string& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QString::fromStdString(name) &&
            widget->windowTitle() == widget->objectName()) {
            return widget;
        }
    }
    return nullptr;
}

QWidget* Viewport(const std::string& name) {
    QWidget* window = FindWindow(name);
    auto* view = window ? window->findChild<QGraphicsView*>("graphicsView") : nullptr;
    return view ? view->viewport() : nullptr;
}

void Press(QWidget* viewport, QPoint at, Qt::MouseButton button) {
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
}

// The pixel the image library reports for a left click at `at` in the viewport.
std::optional<Click> ClickAt(QWidget* viewport, QPoint at) {
    g_lastPress.reset();
    Press(viewport, at, Qt::LeftButton);
    return g_lastPress;
}

// Whether the viewport shows `bgr` pixel for pixel. Compared pixel by pixel rather than by
// converting either image: Qt converts large images on its thread pool.
::testing::AssertionResult ShowsPicture(QWidget* viewport, const cv::Mat& bgr) {
    const QImage shown = viewport->grab().toImage();
    if (shown.width() != bgr.cols || shown.height() != bgr.rows || shown.depth() != 32) {
        return ::testing::AssertionFailure()
               << "shows " << shown.width() << "x" << shown.height() << " at depth "
               << shown.depth() << " for a picture of " << bgr.cols << "x" << bgr.rows;
    }
    int differing = 0;
    for (int y = 0; y < bgr.rows; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = 0; x < bgr.cols; ++x) {
            const cv::Vec3b& p = bgr.at<cv::Vec3b>(y, x);
            differing += (line[x] & 0xFFFFFFu) != (qRgb(p[2], p[1], p[0]) & 0xFFFFFFu) ? 1 : 0;
        }
    }
    if (differing != 0) {
        return ::testing::AssertionFailure() << differing << " pixels differ";
    }
    return ::testing::AssertionSuccess();
}

// Closes whatever menu or dialog an input opened, so that a window that wrongly opens one
// cannot hold the test up in its loop; remembers that one was open.
class PopupGuard {
public:
    PopupGuard() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* open :
                 {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
                if (open != nullptr) {
                    m_opened = true;
                    open->close();
                }
            }
        });
        m_timer.start(100);
    }
    bool Opened() const { return m_opened; }

private:
    QTimer m_timer;
    bool m_opened = false;
};

class ImageWindowTest : public testing::Test {
protected:
    void TearDown() override {
        cv::destroyAllWindows();
        cv::waitKey(1);
    }
};

const cv::Size kSizes[] = {{160, 120}, {640, 480}, {1920, 1080}};

TEST_F(ImageWindowTest, ShowsTheImageAloneAtItsSize) {
    for (const cv::Size size : kSizes) {
        SCOPED_TRACE(testing::Message() << "image " << size);
        const cv::Mat picture = varnel::test::RandomImage(size, CV_8UC3, 1);
        Show("dep", picture);
        QWidget* window = FindWindow("dep");
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->size(), QSize(size.width, size.height));
        EXPECT_TRUE(window->findChildren<QToolBar*>().isEmpty());
        EXPECT_TRUE(window->findChildren<QStatusBar*>().isEmpty());

        QWidget* viewport = Viewport("dep");
        ASSERT_NE(viewport, nullptr);
        EXPECT_EQ(QRect(viewport->mapTo(window, QPoint(0, 0)), viewport->size()),
                  QRect(QPoint(0, 0), window->size()));
        EXPECT_TRUE(ShowsPicture(viewport, picture));
    }
}

TEST_F(ImageWindowTest, ClicksLandOnThePixelUnderThePointer) {
    for (const cv::Size size : kSizes) {
        SCOPED_TRACE(testing::Message() << "image " << size);
        Show("dep", varnel::test::RandomImage(size, CV_8UC3, 2));
        QWidget* viewport = Viewport("dep");
        ASSERT_NE(viewport, nullptr);
        const int right = size.width - 1;
        const int bottom = size.height - 1;
        for (const QPoint at : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom),
                                QPoint(right, bottom), QPoint(size.width / 2, size.height / 3)}) {
            EXPECT_EQ(ClickAt(viewport, at), (Click{at.x(), at.y()}))
                << "at " << at.x() << "," << at.y();
        }
    }
}

// Each of these opens a menu, a dialog or zooms the picture in the image library's default
// window; a plain window takes none of them, and the next click lands where it is made.
TEST_F(ImageWindowTest, TakesNoMenuDialogOrZoom) {
    const cv::Size size(320, 240);
    const cv::Mat picture = varnel::test::RandomImage(size, CV_8UC3, 3);
    const QPoint away(37, 201);
    struct Input {
        const char* name;
        void (*send)(QWidget* window, QWidget* viewport);
    };
    const Input inputs[] = {
        {"context menu",
         [](QWidget*, QWidget* viewport) {
             // What the window system sends after a right press.
             const QPoint at(200, 100);
             QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
             QApplication::sendEvent(viewport, &menu);
         }},
        {"wheel",
         [](QWidget*, QWidget* viewport) {
             const QPoint at(200, 100);
             QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 480),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(viewport, &wheel);
         }},
        {"Ctrl++", [](QWidget* window,
                      QWidget*) { QTest::keyClick(window, Qt::Key_Plus, Qt::ControlModifier); }},
        {"Ctrl+S", [](QWidget* window,
                      QWidget*) { QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier); }},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        Show("dep", picture);
        QWidget* window = FindWindow("dep");
        QWidget* viewport = Viewport("dep");
        ASSERT_NE(viewport, nullptr);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 5000));

        PopupGuard guard;
        input.send(window, viewport);
        Show("dep", picture);
        EXPECT_FALSE(guard.Opened());
        EXPECT_EQ(ClickAt(viewport, away), (Click{away.x(), away.y()}));
        EXPECT_TRUE(ShowsPicture(viewport, picture));
    }
}

TEST_F(ImageWindowTest, WindowShownAgainIsPlainWhereTheUserLeftIt) {
    const cv::Size size(200, 150);
    const cv::Mat picture = varnel::test::RandomImage(size, CV_8UC3, 4);
    Show("dep", picture);
    QWidget* window = FindWindow("dep");
    ASSERT_NE(window, nullptr);
    const QRect moved(QPoint(123, 77), window->size());
    window->setGeometry(moved);

    // Closed by the user, shown again by the next image; then deleted and made anew.
    const std::vector<std::pair<const char*, void (*)()>> ends = {
        {"closed", [] { FindWindow("dep")->close(); }},
        {"destroyed", [] { cv::destroyWindow("dep"); }},
    };
    for (const auto& [how, end] : ends) {
        SCOPED_TRACE(how);
        end();
        cv::waitKey(1);
        ASSERT_TRUE(FindWindow("dep") == nullptr || !FindWindow("dep")->isVisible());
        Show("dep", picture);
        window = FindWindow("dep");
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->geometry(), moved);
        EXPECT_TRUE(window->findChildren<QToolBar*>().isEmpty());
        EXPECT_TRUE(window->findChildren<QStatusBar*>().isEmpty());
        const QPoint corner(size.width - 1, size.height - 1);
        EXPECT_EQ(ClickAt(Viewport("dep"), corner), (Click{corner.x(), corner.y()}));
    }
}

TEST_F(ImageWindowTest, FirstShownWindowsHideNoneOfTheProgramsWindows) {
    QWidget dialog;
    dialog.setGeometry(0, 0, 320, 200);
    dialog.show();
    // Names of their own: a window's place is remembered by its name.
    Show("placed-dep", varnel::test::RandomImage({160, 120}, CV_8UC3, 5));
    Show("placed-main", varnel::test::RandomImage({240, 180}, CV_8UC3, 6));
    const std::vector<QRect> windows = {dialog.geometry(), FindWindow("placed-dep")->geometry(),
                                        FindWindow("placed-main")->geometry()};
    EXPECT_EQ(windows[1].size(), QSize(160, 120));
    EXPECT_EQ(windows[2].size(), QSize(240, 180));
    const QRect screen = dialog.screen()->availableGeometry();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_TRUE(screen.contains(windows[i])) << "window " << i;
        for (std::size_t j = i + 1; j < windows.size(); ++j) {
            EXPECT_FALSE(windows[i].intersects(windows[j])) << "windows " << i << " and " << j;
        }
    }
}

} // namespace
