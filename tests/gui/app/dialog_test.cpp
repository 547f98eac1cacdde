// The main dialog on the offscreen platform: its close handshake with a real
// worker and the simulated camera, driven by the messages a user's actions
// arrive as.
#include "varnel_dlg.h"

#include "presentation/snapshot.h"

#include "resource.h"

#include "call_log.h"
#include "captured_stdout.h"
#include "event_wait.h"
#include "modal_guard.h"
#include "test_folders.h"

#include "mfc/mfc.h"
#include "win32/win32.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The dialog loads its icon through the application object.
class CTestApp : public CWinApp {};
CTestApp g_testApp;

// What DoModal gives when the guard ended a dialog whose handshake never completed.
constexpr INT_PTR kStuck = -99;
// What DoModal gives when the quit message ended it.
constexpr INT_PTR kQuit = -1;

class MainDialogTest : public testing::Test {
protected:
    void SetUp() override {
        m_previousDir = std::filesystem::current_path();
        std::filesystem::current_path(m_dir);
        setenv("MV3D_SIM_LOG", (m_dir / "calls.log").c_str(), 1);
        Configure("fps=30;depth=160x120;colour=160x120");
    }
    void TearDown() override {
        std::filesystem::current_path(m_previousDir);
        unsetenv("MV3D_SIM");
        unsetenv("MV3D_SIM_LOG");
    }

    static void Configure(const std::string& sim) { setenv("MV3D_SIM", sim.c_str(), 1); }

    // Runs the dialog modally; `script` runs once its window is up. A guard
    // ends the dialog with kStuck if the handshake never completes.
    INT_PTR RunDialog(CVarnelDlg& dlg, std::function<void()> script) {
        // As the application does: the end of the main window's modal loop
        // joins the worker.
        g_testApp.m_pMainWnd = &dlg;
        // The script waits by handling events, and the worker's sends must
        // reach it meanwhile. So it runs from a timer, not a zero-delay call:
        // inside the delivery of one posted event Qt delivers none posted
        // after it. And not inside a frame handler (its cv::waitKey handles
        // events too): the worker would wait in that frame's send throughout.
        std::function<void()> start = [&dlg, &start, script] {
            if (win32::testing::DispatchDepth(dlg.m_hWnd) > 0) {
                QTimer::singleShot(1, start);
            } else if (dlg.m_hWnd != nullptr) {
                script();
            }
        };
        QTimer::singleShot(1, start);
        const varnel::test::ModalGuard guard(varnel::test::kWaitTimeout,
                                             [&dlg] { dlg.EndDialog(kStuck); });
        const INT_PTR result = dlg.DoModal();
        // The quit message goes on to the enclosing loop; there is none here.
        win32::testing::DiscardQuitMessage();
        g_testApp.m_pMainWnd = nullptr;
        return result;
    }

    // Runs the interface thread's events until pred holds (bounded).
    static bool WaitUntil(const std::function<bool()>& pred) {
        return varnel::test::ProcessEventsUntil(pred);
    }

    // The calls as "Call status" (a fetch's timeout left out).
    std::vector<std::string> Calls() const {
        return varnel::test::ReadCallLog(m_dir / "calls.log");
    }

    bool Called(const std::string& callAndStatus) const {
        const std::vector<std::string> calls = Calls();
        return std::find(calls.begin(), calls.end(), callAndStatus) != calls.end();
    }

    varnel::test::ScratchFolder m_folder{"varnel-dialog"};
    std::filesystem::path m_dir = m_folder.Path();
    std::filesystem::path m_previousDir;
};

// A close request with a streaming camera: the worker releases everything
// before the dialog ends, and ticks before the request change nothing.
TEST_F(MainDialogTest, CloseEndsOnlyAfterTheWorkerHasReleasedTheCamera) {
    CVarnelDlg dlg;
    bool releasedBeforeEnd = false;
    const INT_PTR result = RunDialog(dlg, [&] {
        // Three ticks of the shutdown timer pass with frames streaming.
        QElapsedTimer clock;
        clock.start();
        WaitUntil([&] { return clock.elapsed() > 1600; });
        EXPECT_EQ(dlg.m_nExitCount.load(), 0);
        EXPECT_EQ(dlg.m_bRunning.load(), 1);

        dlg.SendMessage(WM_CLOSE);
        EXPECT_EQ(dlg.m_nExitCount.load(), 1);
        EXPECT_EQ(dlg.m_bRunning.load(), 0);
        WaitUntil([&] { return dlg.m_nExitCount.load() == 2; });
        releasedBeforeEnd = Called("Release 0");
    });
    EXPECT_EQ(result, kQuit);
    EXPECT_TRUE(releasedBeforeEnd);
    EXPECT_EQ(dlg.m_nExitCount.load(), 2);
    EXPECT_THAT(Calls(), testing::Contains("Stop 0"));
}

// The image windows the frames opened are gone once the main dialog has
// ended, before the application goes on: the program's end of its windows.
TEST_F(MainDialogTest, ImageWindowsAreGoneWhenTheDialogHasEnded) {
    auto imageWindows = [] {
        std::vector<std::string> names;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            const std::string name = widget->windowTitle().toStdString();
            if (name == "main" || name == "dep") {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    CVarnelDlg dlg;
    std::vector<std::string> shownBefore;
    const INT_PTR result = RunDialog(dlg, [&] {
        WaitUntil([&] { return imageWindows().size() == 2; });
        shownBefore = imageWindows();
        dlg.SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(result, kQuit);
    EXPECT_EQ(shownBefore, (std::vector<std::string>{"dep", "main"}));
    EXPECT_THAT(imageWindows(), testing::IsEmpty());
}

// A second close request while the worker is still stopping is not counted:
// the dialog must stay until the worker's own exit report.
TEST_F(MainDialogTest, RepeatedCloseRequestIsCountedOnce) {
    Configure("fps=30;depth=160x120;colour=160x120;delay=Stop:1500");
    CVarnelDlg dlg;
    const INT_PTR result = RunDialog(dlg, [&] {
        ASSERT_TRUE(WaitUntil([&] { return Called("Start 0"); }));
        dlg.SendMessage(WM_CLOSE);
        dlg.SendMessage(WM_CLOSE);
        dlg.SendMessage(WM_CLOSE);
        EXPECT_EQ(dlg.m_nExitCount.load(), 1);
        EXPECT_FALSE(Called("Release 0"));
    });
    EXPECT_EQ(result, kQuit);
    EXPECT_TRUE(Called("Release 0"));
}

// Enter and Escape arrive as the hidden OK and Cancel commands; neither ends
// the dialog or counts as a close request.
TEST_F(MainDialogTest, EnterAndEscapeDoNotEndTheDialog) {
    CVarnelDlg dlg;
    const INT_PTR result = RunDialog(dlg, [&] {
        ASSERT_TRUE(WaitUntil([&] { return Called("Start 0"); }));
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        QElapsedTimer clock;
        clock.start();
        WaitUntil([&] { return clock.elapsed() > 700; });
        EXPECT_EQ(dlg.m_nExitCount.load(), 0);
        EXPECT_EQ(dlg.m_bRunning.load(), 1);
        dlg.SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(result, kQuit);
    EXPECT_TRUE(Called("Release 0"));
}

// The worker ended on its own (no camera could be opened): its exit is
// already counted, and the first close request ends the dialog.
TEST_F(MainDialogTest, CloseAfterTheWorkerFailedEndsAtOnce) {
    Configure("fail=OpenDevice");
    CVarnelDlg dlg;
    const INT_PTR result = RunDialog(dlg, [&] {
        ASSERT_TRUE(WaitUntil([&] { return dlg.m_nExitCount.load() == 1; }));
        dlg.SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(result, kQuit);
    EXPECT_EQ(dlg.m_nExitCount.load(), 2);
}

// No worker could be started: the dialog counts the worker's exit itself, so
// the close request still ends it.
TEST_F(MainDialogTest, WorkerThatCannotStartDoesNotStrandTheDialog) {
    mfc::testing::FailNextBeginThread();
    CVarnelDlg dlg;
    INT_PTR result = 0;
    const std::string console = varnel::test::PrintedBy(
        [&] { result = RunDialog(dlg, [&] { dlg.SendMessage(WM_CLOSE); }); });
    EXPECT_EQ(result, kQuit);
    EXPECT_EQ(dlg.m_pWorkerThread, nullptr);
    EXPECT_THAT(console, testing::HasSubstr("ERR AfxBeginThread()\n"));
    EXPECT_TRUE(Calls().empty());
}

// No shutdown timer could be started: the close request starts it again, and
// the handshake ends as usual once the worker has released the camera.
TEST_F(MainDialogTest, ShutdownTimerThatCannotStartDoesNotStrandTheDialog) {
    win32::testing::FailNextSetTimer();
    CVarnelDlg dlg;
    const INT_PTR result = RunDialog(dlg, [&] {
        ASSERT_TRUE(WaitUntil([&] { return Called("Start 0"); }));
        dlg.SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(result, kQuit);
    EXPECT_TRUE(Called("Release 0"));
}

// Neither the shutdown timer nor its second try at the close request could be
// started: the worker's exit, which also arrives as a message, ends the
// dialog as soon as it is counted.
TEST_F(MainDialogTest, ShutdownTimerThatNeverStartsStillEndsTheDialog) {
    win32::testing::FailNextSetTimer();
    win32::testing::FailNextSetTimer();
    CVarnelDlg dlg;
    std::vector<win32::testing::TimerRecord> timersAfterClose{{0, 0}};
    const INT_PTR result = RunDialog(dlg, [&] {
        ASSERT_TRUE(WaitUntil([&] { return Called("FetchFrame 0"); }));
        dlg.SendMessage(WM_CLOSE);
        timersAfterClose = win32::testing::TimersOf(dlg.m_hWnd);
    });
    EXPECT_EQ(result, kQuit);
    EXPECT_TRUE(timersAfterClose.empty());
    EXPECT_EQ(dlg.m_nExitCount.load(), 2);
    EXPECT_TRUE(Called("Release 0"));
}

// The shutdown timer is timer 1 of the dialog's window, every 500 ms: what
// sets how soon the window goes once both parties are counted.
TEST_F(MainDialogTest, ShutdownTimerIsTimerOneEveryHalfSecond) {
    Configure("fail=Initialize");
    CVarnelDlg dlg;
    std::vector<win32::testing::TimerRecord> timers;
    std::vector<win32::testing::TimerRecord> timersAtEnd{{0, 0}};
    const INT_PTR result = RunDialog(dlg, [&] {
        timers = win32::testing::TimersOf(dlg.m_hWnd);
        ASSERT_TRUE(WaitUntil([&] { return dlg.m_nExitCount.load() == 1; }));
        dlg.SendMessage(WM_CLOSE);
        ASSERT_TRUE(WaitUntil([&] {
            timersAtEnd = win32::testing::TimersOf(dlg.m_hWnd);
            return timersAtEnd.empty();
        }));
    });
    EXPECT_EQ(result, kQuit);
    EXPECT_EQ(timers, (std::vector<win32::testing::TimerRecord>{{1, 500}}));
    EXPECT_TRUE(timersAtEnd.empty()); // killed by the tick that ended the dialog
}

// The save button takes effect through the next frame: both snapshots appear.
TEST_F(MainDialogTest, SaveButtonWritesBothSnapshots) {
    CVarnelDlg dlg;
    std::vector<std::string> written;
    const INT_PTR result = RunDialog(dlg, [&] {
        ASSERT_TRUE(WaitUntil([&] { return Called("Start 0"); }));
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_BUTTON, BN_CLICKED), 0);
        WaitUntil([&] {
            written.clear();
            for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
                if (entry.path().extension() == ".png") {
                    written.push_back(entry.path().filename().string());
                }
            }
            return written.size() == 2;
        });
        dlg.SendMessage(WM_CLOSE);
    });
    // As the application does once the dialog has ended.
    EXPECT_TRUE(FinishSnapshots());
    EXPECT_EQ(result, kQuit);
    ASSERT_EQ(written.size(), 2u);
    std::sort(written.begin(), written.end());
    EXPECT_THAT(written[0], testing::MatchesRegex("[0-9]{6}-[0-9]{6}-dep\\.png"));
    EXPECT_EQ(written[1], written[0].substr(0, 13) + ".png");
}

// Painted while minimized, the dialog shows the application icon centred in
// its client area.
TEST_F(MainDialogTest, MinimizedDialogPaintsItsIconCentred) {
    Configure("fail=Initialize");
    CVarnelDlg dlg;
    QImage shot;
    RunDialog(dlg, [&] {
        QWidget* window = win32::WidgetFromHandle(dlg.m_hWnd);
        ASSERT_NE(window, nullptr);
        window->showMinimized();
        ASSERT_TRUE(WaitUntil([&] { return dlg.IsIconic() != FALSE; }));
        // The dialog's own painting, without its buttons.
        shot = QImage(window->size(), QImage::Format_ARGB32);
        window->render(&shot, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        dlg.SendMessage(WM_CLOSE);
    });
    ASSERT_FALSE(shot.isNull());
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    const int left = (shot.width() - cx + 1) / 2;
    const int top = (shot.height() - cy + 1) / 2;
    const QRgb background = shot.pixel(0, 0);
    // The icon's red probe ring lies right of its centre; outside the icon's
    // square the client area is plain background.
    int iconPixels = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const bool inside = x >= left && x < left + cx && y >= top && y < top + cy;
            if (shot.pixel(x, y) != background) {
                EXPECT_TRUE(inside) << "painted outside the icon at " << x << "," << y;
                ++iconPixels;
            }
        }
    }
    EXPECT_GT(iconPixels, cx * cy / 4);
}

} // namespace
