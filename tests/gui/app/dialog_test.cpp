// The main dialog on the offscreen platform: its close handshake with a real
// worker and the simulated camera, driven by the messages a user's actions
// arrive as.
#include "varnel_dlg.h"

#include "acquisition_worker.h"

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
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace win32::testing {
// For the failure messages.
void PrintTo(const TimerRecord& timer, std::ostream* os) {
    *os << "{timer " << timer.id << " every " << timer.elapseMs << " ms}";
}
} // namespace win32::testing

namespace {

// The dialog loads its icon through the application object.
class CTestApp : public CWinApp {};
CTestApp g_testApp;

constexpr int kDeadlineMs = 20000;
// How long the end of the main window waits for the worker here: the worker's
// last steps after its exit is counted (a post and a return) take far less,
// while a dialog that ended before its worker released the camera is seen
// rather than waited out.
constexpr std::chrono::milliseconds kWorkerTail{500};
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
        ProgramJoinBound();
        mfc::SetMainWindowJoinBound(kWorkerTail);
    }
    void TearDown() override {
        mfc::SetMainWindowJoinBound(ProgramJoinBound());
        std::filesystem::current_path(m_previousDir);
        unsetenv("MV3D_SIM");
        unsetenv("MV3D_SIM_LOG");
    }

    static void Configure(const std::string& sim) { setenv("MV3D_SIM", sim.c_str(), 1); }

    // The bound the program's start set (read once, before any test changes it).
    static std::chrono::milliseconds ProgramJoinBound() {
        static const std::chrono::milliseconds bound = mfc::MainWindowJoinBound();
        return bound;
    }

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
        m_tEnded = std::chrono::steady_clock::now();
        // The quit message goes on to the enclosing loop; there is none here.
        win32::testing::DiscardQuitMessage();
        g_testApp.m_pMainWnd = nullptr;
        CWinThread* worker = dlg.m_pWorkerThread;
        m_workerOutlivedTheDialog = worker != nullptr && !worker->HasEnded();
        if (!m_earlyEndExpected) {
            EXPECT_FALSE(m_workerOutlivedTheDialog)
                << "the dialog ended while its worker still ran (the camera may still be open)";
        }
        if (m_workerOutlivedTheDialog) {
            // It still uses the dialog: tell it to end, and wait for it.
            dlg.m_bRunning = 0;
            EXPECT_TRUE(worker->JoinFor(std::chrono::milliseconds(kDeadlineMs)));
        }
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
    // Set by a test whose dialog is meant to end before its worker.
    bool m_earlyEndExpected = false;
    // What RunDialog saw when DoModal returned.
    bool m_workerOutlivedTheDialog = false;
    std::chrono::steady_clock::time_point m_tEnded;
};

// A close request with a streaming camera whose stop stalls: the dialog stays
// open across several ticks of its shutdown timer while the worker is still
// stopping, and ends only once the camera has been released. Ticks before the
// request change nothing.
TEST_F(MainDialogTest, CloseEndsOnlyAfterTheWorkerHasReleasedTheCamera) {
    Configure("fps=30;depth=160x120;colour=160x120;delay=Stop:2500");
    CVarnelDlg dlg;
    bool stillStopping = false;
    std::vector<win32::testing::TimerRecord> timersWhileStopping;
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
        // Three more while the worker is inside its stop.
        clock.restart();
        WaitUntil([&] { return clock.elapsed() > 1600; });
        timersWhileStopping = win32::testing::TimersOf(dlg.m_hWnd);
        stillStopping = !Called("Stop 0");
    });
    ASSERT_TRUE(stillStopping) << "the stop had returned already: nothing was checked";
    EXPECT_EQ(timersWhileStopping, (std::vector<win32::testing::TimerRecord>{{1, 500}}))
        << "the dialog ended (its shutdown timer was stopped) while the worker was stopping";
    EXPECT_EQ(result, kQuit);
    EXPECT_EQ(dlg.m_nExitCount.load(), 2);
    EXPECT_TRUE(Called("Release 0"));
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
    Configure("fps=30;depth=160x120;colour=160x120;delay=Stop:2000");
    CVarnelDlg dlg;
    std::vector<win32::testing::TimerRecord> timersWhileStopping;
    const INT_PTR result = RunDialog(dlg, [&] {
        ASSERT_TRUE(WaitUntil([&] { return Called("Start 0"); }));
        dlg.SendMessage(WM_CLOSE);
        dlg.SendMessage(WM_CLOSE);
        dlg.SendMessage(WM_CLOSE);
        EXPECT_EQ(dlg.m_nExitCount.load(), 1);
        // Two ticks of the shutdown timer while the worker is still stopping.
        QElapsedTimer clock;
        clock.start();
        WaitUntil([&] { return clock.elapsed() > 1100; });
        EXPECT_EQ(dlg.m_nExitCount.load(), 1);
        EXPECT_FALSE(Called("Release 0"));
        timersWhileStopping = win32::testing::TimersOf(dlg.m_hWnd);
    });
    EXPECT_EQ(timersWhileStopping, (std::vector<win32::testing::TimerRecord>{{1, 500}}))
        << "a repeated close request ended the dialog";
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
// already counted, and the first close request ends the dialog, whether the
// shutdown timer runs or could be started neither at the start nor at the
// request (then the request itself is all that is left to end it).
TEST_F(MainDialogTest, CloseAfterTheWorkerFailedEndsAtOnce) {
    for (const int nTimerFailures : {0, 2}) {
        SCOPED_TRACE(std::to_string(nTimerFailures) + " shutdown timers refused");
        Configure("fail=OpenDevice");
        for (int i = 0; i < nTimerFailures; ++i) {
            win32::testing::FailNextSetTimer();
        }
        std::filesystem::remove(m_dir / "calls.log");
        CVarnelDlg dlg;
        const INT_PTR result = RunDialog(dlg, [&] {
            ASSERT_TRUE(WaitUntil([&] { return dlg.m_nExitCount.load() == 1; }));
            dlg.SendMessage(WM_CLOSE);
        });
        EXPECT_EQ(result, kQuit) << "the close request did not end the dialog";
        EXPECT_EQ(dlg.m_nExitCount.load(), 2);
        EXPECT_TRUE(Called("Release 0"));
    }
}

// The dialog ended by other means than its handshake (here directly, at the
// close request) while the worker is stuck in a camera call far longer than it
// can take to end: the end of the main window waits for it as long as the
// program set, at least one fetch, then names it on standard error and goes on
// without it rather than wait for the call.
TEST_F(MainDialogTest, WorkerStuckInACallIsWaitedForOnlyAsLongAsItCanTakeToEnd) {
    constexpr std::chrono::milliseconds kStall{11000};
    Configure("fps=30;depth=160x120;colour=160x120;delay=FetchFrame:" +
              std::to_string(kStall.count()));
    mfc::SetMainWindowJoinBound(ProgramJoinBound());
    m_earlyEndExpected = true;
    CVarnelDlg dlg;
    std::chrono::steady_clock::time_point tClosed;
    testing::internal::CaptureStderr();
    RunDialog(dlg, [&] {
        ASSERT_TRUE(WaitUntil([&] {
            return varnel::test::DelayBegan(m_dir / "calls.log", "FetchFrame");
        })) << "the worker never began its first fetch";
        dlg.SendMessage(WM_CLOSE);
        tClosed = std::chrono::steady_clock::now();
        dlg.EndDialog(IDCANCEL);
    });
    const std::string errors = testing::internal::GetCapturedStderr();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(m_tEnded - tClosed);
    EXPECT_TRUE(m_workerOutlivedTheDialog)
        << "the end waited " << waited.count() << " ms, until the stuck call returned";
    EXPECT_GE(waited.count(), kFetchTimeoutMs) << "the end did not wait for one fetch";
    ASSERT_NE(dlg.m_pWorkerThread, nullptr);
    EXPECT_THAT(errors, testing::HasSubstr(
                            "thread " + std::to_string(dlg.m_pWorkerThread->m_nThreadID) + " ("));
    // Once the call has returned, the worker still releases what it acquired.
    EXPECT_TRUE(Called("Release 0"));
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
