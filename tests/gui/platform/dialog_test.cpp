// The framework's modal dialog on real (offscreen) Qt windows: template
// rendering, input as messages, the default handling that ends a dialog,
// message-map chaining, painting, worker threads and the end of the
// application's main window.
#include "modal_guard.h"
#include "pump.h"

#include "resource.h"

#include "mfc/close_requests.h"
#include "mfc/dialog_units.h"
#include "mfc/mfc.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The framework is driven through the program's own dialog template, as the
// resources register it: a template with hidden and visible buttons, an empty
// caption and a resizing frame.
constexpr UINT kTemplateId = IDD_MAIN_DIALOG;
constexpr UINT kIconId = 9128;
constexpr int kSaveId = IDC_SAVE_BUTTON;
constexpr int kDeadlineCode = -99;

struct Message {
    UINT message;
    WPARAM wParam;
    bool operator==(const Message&) const = default;
    friend void PrintTo(const Message& m, std::ostream* os) {
        *os << "{0x" << std::hex << m.message << ", 0x" << m.wParam << std::dec << "}";
    }
};

// A dialog whose handlers log and, if asked, leave the default handling run.
class CTestDlg : public CDialogEx {
public:
    CTestDlg() : CDialogEx(kTemplateId) {}

    std::vector<Message> m_log;
    LPARAM m_lastCommandFrom = 0;
    bool m_bDefaults = false;
    bool m_bCancelEnds = true; // with the defaults: OnCancel ends the dialog
    std::function<void(CTestDlg&)> m_onInit;
    HICON m_hPaintIcon = nullptr;
    bool m_bLogPaint = false; // paint events come whenever Qt repaints

    QWidget* Window() const { return win32::WidgetFromHandle(m_hWnd); }

    // Runs the dialog with a deadline: a stuck dialog ends with kDeadlineCode.
    // A quit message that ended it is posted again, with no loop left to take
    // it: dropped, so that it cannot end the next test's dialog.
    INT_PTR RunWithDeadline() {
        const varnel::test::ModalGuard guard(platform_test::kDeadline,
                                             [this] { EndDialog(kDeadlineCode); });
        const INT_PTR result = DoModal();
        win32::testing::DiscardQuitMessage();
        return result;
    }

protected:
    virtual BOOL OnInitDialog() {
        CDialogEx::OnInitDialog();
        m_log.push_back({WM_INITDIALOG, 0});
        if (m_onInit) {
            m_onInit(*this);
        }
        return TRUE;
    }
    virtual void OnOK() {
        m_log.push_back({WM_COMMAND, static_cast<WPARAM>(IDOK)});
        if (m_bDefaults) {
            CDialogEx::OnOK();
        }
    }
    virtual void OnCancel() {
        m_log.push_back({WM_COMMAND, static_cast<WPARAM>(IDCANCEL)});
        if (m_bDefaults && m_bCancelEnds) {
            CDialogEx::OnCancel();
        }
    }
    afx_msg void OnClose() {
        m_log.push_back({WM_CLOSE, 0});
        if (m_bDefaults) {
            CDialogEx::OnClose();
        }
    }
    afx_msg void OnBnClickedSave() {
        m_log.push_back({WM_COMMAND, MAKEWPARAM(kSaveId, BN_CLICKED)});
        m_lastCommandFrom = m_pCurrentLParam;
    }
    afx_msg LRESULT OnFrame(WPARAM wParam, LPARAM) {
        m_log.push_back({WM_USER, wParam});
        return static_cast<LRESULT>(wParam) * 2;
    }
    afx_msg void OnPaint() {
        if (m_bLogPaint) {
            m_log.push_back({WM_PAINT, 0});
        }
        CPaintDC dc(this);
        if (m_hPaintIcon != nullptr) {
            dc.DrawIcon(10, 10, m_hPaintIcon);
        }
    }
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
        m_pCurrentLParam = lParam;
        return CDialogEx::WindowProc(message, wParam, lParam);
    }

    DECLARE_MESSAGE_MAP()

private:
    LPARAM m_pCurrentLParam = 0;
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialogEx)
ON_WM_PAINT()
ON_BN_CLICKED(kSaveId, &CTestDlg::OnBnClickedSave)
ON_MESSAGE(WM_USER, &CTestDlg::OnFrame)
ON_WM_CLOSE()
END_MESSAGE_MAP()

class DialogTest : public testing::Test {};

// As a modal loop does: DoModal gives -1, and the quit message with its code
// goes on to the loop that encloses the dialog.
TEST_F(DialogTest, QuitMessageEndsDoModalWithMinusOneAndGoesOn) {
    for (int code : {0, 42, -3}) {
        CTestDlg dlg;
        dlg.m_onInit = [code](CTestDlg&) {
            QTimer::singleShot(0, [code] { PostQuitMessage(code); });
        };
        win32::ModalLoop enclosing(win32::ModalLoop::Kind::ThreadMessageLoop);
        INT_PTR result = 0;
        QObject scope;
        QTimer::singleShot(0, &scope, [&] { result = dlg.DoModal(); });
        const varnel::test::ModalGuard guard(platform_test::kDeadline,
                                             [&] { enclosing.End(kDeadlineCode); });
        EXPECT_EQ(enclosing.Run(), code);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(dlg.m_log, (std::vector<Message>{{WM_INITDIALOG, 0}}));
        EXPECT_FALSE(IsWindow(dlg.m_hWnd));
    }
}

TEST_F(DialogTest, UnknownTemplateFailsWithoutAWindow) {
    CDialogEx dlg(4242);
    EXPECT_EQ(dlg.DoModal(), -1);
}

struct InputCase {
    const char* name;
    std::function<void(QWidget& window)> act;
    Message expected;
    INT_PTR endedByDefault; // DoModal's result when the default handling runs
    // What the handlers see when the default handling runs.
    std::vector<Message> handledByDefault;
};

const Message kCancelCommand{WM_COMMAND, static_cast<WPARAM>(IDCANCEL)};

const InputCase kInputCases[] = {
    {"close box",
     [](QWidget& window) { window.close(); },
     {WM_CLOSE, 0},
     IDCANCEL,
     {{WM_CLOSE, 0}, kCancelCommand}}, // the close request becomes the Cancel command
    {"Enter",
     [](QWidget& window) { QTest::keyClick(&window, Qt::Key_Return); },
     {WM_COMMAND, static_cast<WPARAM>(IDOK)},
     IDOK,
     {{WM_COMMAND, static_cast<WPARAM>(IDOK)}}},
    {"Escape",
     [](QWidget& window) { QTest::keyClick(&window, Qt::Key_Escape); },
     kCancelCommand,
     IDCANCEL,
     {kCancelCommand}},
};

// Without the default handling, the window stays open after each of them.
TEST_F(DialogTest, InputArrivesAsMessagesAndTheWindowStaysOpen) {
    for (const InputCase& c : kInputCases) {
        SCOPED_TRACE(c.name);
        CTestDlg dlg;
        bool visibleAfter = false;
        dlg.m_onInit = [&](CTestDlg& self) {
            QTimer::singleShot(0, [&] {
                c.act(*self.Window());
                c.act(*self.Window());
                visibleAfter = self.Window()->isVisible();
                PostQuitMessage(7);
            });
        };
        EXPECT_EQ(dlg.RunWithDeadline(), -1);
        EXPECT_TRUE(visibleAfter);
        EXPECT_EQ(dlg.m_log, (std::vector<Message>{{WM_INITDIALOG, 0}, c.expected, c.expected}));
    }
}

TEST_F(DialogTest, DefaultHandlingEndsTheDialog) {
    for (const InputCase& c : kInputCases) {
        SCOPED_TRACE(c.name);
        CTestDlg dlg;
        dlg.m_bDefaults = true;
        QWidget* window = nullptr;
        dlg.m_onInit = [&](CTestDlg& self) {
            window = self.Window();
            QTimer::singleShot(0, [&] { c.act(*window); });
        };
        EXPECT_EQ(dlg.RunWithDeadline(), c.endedByDefault);
        std::vector<Message> expected{{WM_INITDIALOG, 0}};
        expected.insert(expected.end(), c.handledByDefault.begin(), c.handledByDefault.end());
        EXPECT_EQ(dlg.m_log, expected);
    }
}

// The default handling of the close request leaves the end to OnCancel: one
// that does not end the dialog keeps it open.
TEST_F(DialogTest, DefaultCloseHandlingLeavesTheEndToOnCancel) {
    CTestDlg dlg;
    dlg.m_bDefaults = true;
    dlg.m_bCancelEnds = false;
    bool visibleAfter = false;
    dlg.m_onInit = [&](CTestDlg& self) {
        QTimer::singleShot(0, [&] {
            self.Window()->close();
            visibleAfter = platform_test::PumpUntil([&] { return self.m_log.size() == 3; }) &&
                           self.Window()->isVisible();
            PostQuitMessage(0);
        });
    };
    EXPECT_EQ(dlg.RunWithDeadline(), -1) << "the close request ended the dialog";
    EXPECT_TRUE(visibleAfter);
    EXPECT_EQ(dlg.m_log, (std::vector<Message>{{WM_INITDIALOG, 0}, {WM_CLOSE, 0}, kCancelCommand}));
}

TEST_F(DialogTest, ButtonClickArrivesAsCommandFromTheButton) {
    CTestDlg dlg;
    HWND button = nullptr;
    dlg.m_onInit = [&](CTestDlg& self) {
        QTimer::singleShot(0, [&] {
            button = GetDlgItem(self.m_hWnd, kSaveId);
            QWidget* widget = win32::WidgetFromHandle(button);
            ASSERT_NE(widget, nullptr);
            QTest::mouseClick(widget, Qt::LeftButton);
            PostQuitMessage(0);
        });
    };
    EXPECT_EQ(dlg.RunWithDeadline(), -1);
    EXPECT_EQ(dlg.m_log, (std::vector<Message>{{WM_INITDIALOG, 0},
                                               {WM_COMMAND, MAKEWPARAM(kSaveId, BN_CLICKED)}}));
    EXPECT_EQ(dlg.m_lastCommandFrom, reinterpret_cast<LPARAM>(button));
}

// The window is its template: caption, frame, size, and each control's caption,
// visibility and place, in pixels of the application font's dialog units; a
// visible control is a window of its own named by its caption.
TEST_F(DialogTest, TemplateGivesCaptionsVisibilityAndPixelGeometry) {
    const std::optional<mfc::DialogTemplate> found = mfc::FindDialogTemplate(kTemplateId);
    ASSERT_TRUE(found.has_value());
    const mfc::DialogTemplate& dialog = *found;
    // Both kinds of control, or half of the check below could never fail.
    auto visible = [](const mfc::DialogControl& c) { return (c.style & WS_VISIBLE) != 0; };
    ASSERT_TRUE(std::any_of(dialog.controls.begin(), dialog.controls.end(), visible));
    ASSERT_FALSE(std::all_of(dialog.controls.begin(), dialog.controls.end(), visible));

    const mfc::DialogBaseUnits units = mfc::BaseUnitsOf(QApplication::font());
    auto pxX = [&](int du) {
        return static_cast<int>(std::lround(du * static_cast<double>(units.cx) / 4));
    };
    auto pxY = [&](int du) {
        return static_cast<int>(std::lround(du * static_cast<double>(units.cy) / 8));
    };
    CTestDlg dlg;
    dlg.m_onInit = [&](CTestDlg& self) {
        QTimer::singleShot(0, [&] {
            QWidget* window = self.Window();
            EXPECT_EQ(window->windowTitle(), QString::fromStdWString(dialog.caption));
            EXPECT_EQ(window->size(), QSize(pxX(dialog.cx), pxY(dialog.cy)));
            const Qt::WindowFlags flags = window->windowFlags();
            EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), (dialog.style & WS_SYSMENU) != 0);
            EXPECT_EQ(bool(flags & Qt::WindowMinimizeButtonHint),
                      (dialog.style & WS_MINIMIZEBOX) != 0);
            EXPECT_EQ(bool(flags & Qt::WindowMaximizeButtonHint),
                      (dialog.style & WS_MAXIMIZEBOX) != 0);
            EXPECT_EQ(window->minimumWidth() < window->maximumWidth(), // a resizing frame
                      (dialog.style & WS_THICKFRAME) != 0);
            const mfc::DialogControl* firstTabStop = nullptr;
            for (const mfc::DialogControl& c : dialog.controls) {
                SCOPED_TRACE(QString::fromStdWString(c.caption).toStdString());
                auto* button = qobject_cast<QPushButton*>(
                    win32::WidgetFromHandle(GetDlgItem(self.m_hWnd, static_cast<int>(c.id))));
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text(), QString::fromStdWString(c.caption));
                EXPECT_EQ(button->isVisible(), visible(c));
                EXPECT_EQ(button->geometry(), QRect(pxX(c.x), pxY(c.y), pxX(c.cx), pxY(c.cy)));
                if (visible(c)) { // a window of its own, named by its caption
                    ASSERT_NE(button->windowHandle(), nullptr);
                    EXPECT_EQ(button->windowHandle()->title(), QString::fromStdWString(c.caption));
                }
                if (firstTabStop == nullptr && visible(c) && (c.style & WS_TABSTOP) != 0) {
                    firstTabStop = &c;
                }
            }
            ASSERT_NE(firstTabStop, nullptr);
            // The window is never active offscreen: its focus child is the
            // one that takes the keys once it is.
            EXPECT_EQ(window->focusWidget(), win32::WidgetFromHandle(GetDlgItem(
                                                 self.m_hWnd, static_cast<int>(firstTabStop->id))))
                << "the first visible tab stop does not have the focus";
            PostQuitMessage(0);
        });
    };
    EXPECT_EQ(dlg.RunWithDeadline(), -1);
}

// A base dialog with its own map, and a derived one that adds and overrides.
class CBaseDlg : public CDialogEx {
public:
    CBaseDlg() : CDialogEx(kTemplateId) {}
    std::vector<std::string> m_calls;

protected:
    afx_msg LRESULT OnBaseOnly(WPARAM, LPARAM) {
        m_calls.push_back("base only");
        return 11;
    }
    afx_msg LRESULT OnShared(WPARAM, LPARAM) {
        m_calls.push_back("base shared");
        return 12;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseDlg, CDialogEx)
ON_MESSAGE(WM_USER + 1, &CBaseDlg::OnBaseOnly)
ON_MESSAGE(WM_USER + 2, &CBaseDlg::OnShared)
END_MESSAGE_MAP()

class CDerivedDlg : public CBaseDlg {
public:
    bool m_bClosedByDefault = false;

protected:
    afx_msg LRESULT OnSharedHere(WPARAM, LPARAM) {
        m_calls.push_back("derived shared");
        return 22;
    }
    afx_msg void OnTimer(UINT_PTR nIDEvent) {
        m_calls.push_back("timer " + std::to_string(nIDEvent));
        KillTimer(nIDEvent);
        Default();
        // The base WM_CLOSE handling ends the dialog.
        SendMessage(WM_CLOSE);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedDlg, CBaseDlg)
ON_MESSAGE(WM_USER + 2, &CDerivedDlg::OnSharedHere)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(DialogTest, MessageMapChainsToTheBaseClass) {
    CDerivedDlg dlg;
    std::vector<LRESULT> results;
    QObject scope;
    QTimer::singleShot(0, &scope, [&] {
        results.push_back(dlg.SendMessage(WM_USER + 1));
        results.push_back(dlg.SendMessage(WM_USER + 2));
        results.push_back(dlg.SendMessage(WM_USER + 3)); // in no map: default handling
        dlg.SetTimer(5, 10, nullptr);
    });
    const varnel::test::ModalGuard guard(platform_test::kDeadline,
                                         [&] { dlg.EndDialog(kDeadlineCode); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(results, (std::vector<LRESULT>{11, 22, 0}));
    EXPECT_EQ(dlg.m_calls, (std::vector<std::string>{"base only", "derived shared", "timer 5"}));
}

// Handlers are reached through the map only: a further-derived class that
// declares handlers of its own but no map entry keeps the base class's entry
// (timer), or none and the default handling (close ends the dialog).
class CMapBaseDlg : public CDialogEx {
public:
    CMapBaseDlg() : CDialogEx(kTemplateId) {}
    std::vector<std::string> m_calls;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent) {
        m_calls.push_back("base timer");
        KillTimer(nIDEvent);
        SendMessage(WM_CLOSE);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMapBaseDlg, CDialogEx)
ON_WM_TIMER()
END_MESSAGE_MAP()

class CMapDerivedDlg : public CMapBaseDlg {
protected:
    afx_msg void OnTimer(UINT_PTR) { m_calls.push_back("derived timer"); }
    afx_msg void OnClose() { m_calls.push_back("derived close"); }
};

TEST_F(DialogTest, HandlerWithoutItsOwnMapEntryIsNotCalled) {
    CMapDerivedDlg dlg;
    QObject scope;
    QTimer::singleShot(0, &scope, [&] { dlg.SetTimer(3, 10, nullptr); });
    const varnel::test::ModalGuard guard(platform_test::kDeadline,
                                         [&] { dlg.EndDialog(kDeadlineCode); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_calls, (std::vector<std::string>{"base timer"}));
}

TEST_F(DialogTest, CrossThreadSendReachesTheMapDuringTheModalLoop) {
    CTestDlg dlg;
    std::atomic<LRESULT> result{0};
    std::thread sender;
    dlg.m_onInit = [&](CTestDlg& self) {
        HWND hwnd = self.m_hWnd;
        sender = std::thread([&result, hwnd] {
            result = SendMessageW(hwnd, WM_USER, 21, 0);
            SendMessageW(hwnd, WM_CLOSE, 0, 0);
        });
        self.m_bDefaults = true;
    };
    EXPECT_EQ(dlg.RunWithDeadline(), IDCANCEL);
    sender.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(dlg.m_log, (std::vector<Message>{
                             {WM_INITDIALOG, 0}, {WM_USER, 21}, {WM_CLOSE, 0}, kCancelCommand}));
}

HICON SolidIcon(QColor colour) {
    QImage image(128, 128, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    mfc::RegisterIcon(kIconId, std::span(reinterpret_cast<const unsigned char*>(png.constData()),
                                         static_cast<std::size_t>(png.size())));
    return mfc::LoadIconResource(kIconId);
}

TEST_F(DialogTest, PaintEventIsWmPaintAndIconsReachTheWindow) {
    HICON icon = SolidIcon(Qt::red);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(win32::ImageFromIcon(icon).size(), QSize(128, 128));
    CTestDlg dlg;
    dlg.m_hPaintIcon = icon;
    QImage painted;
    bool iconic = true;
    QSize windowIcon;
    dlg.m_onInit = [&](CTestDlg& self) {
        EXPECT_EQ(self.SetIcon(icon, TRUE), nullptr);
        EXPECT_EQ(self.SetIcon(icon, FALSE), nullptr);
        EXPECT_EQ(self.SetIcon(icon, TRUE), icon); // the previous one
        QTimer::singleShot(0, [&] {
            iconic = self.IsIconic();
            windowIcon = self.Window()->windowIcon().actualSize(QSize(128, 128));
            self.m_log.clear();
            self.m_bLogPaint = true;
            painted = self.Window()->grab().toImage();
            self.m_bLogPaint = false;
            PostQuitMessage(0);
        });
    };
    EXPECT_EQ(dlg.RunWithDeadline(), -1);
    EXPECT_FALSE(iconic);
    EXPECT_EQ(windowIcon, QSize(128, 128));
    ASSERT_FALSE(painted.isNull());
    EXPECT_EQ(dlg.m_log, (std::vector<Message>{{WM_PAINT, 0}}));
    // Drawn at (10, 10) in the system icon size, 32 x 32.
    EXPECT_EQ(painted.pixelColor(10 + 16, 10 + 16), QColor(Qt::red));
    EXPECT_EQ(painted.pixelColor(10 + 31, 10 + 31), QColor(Qt::red));
    EXPECT_NE(painted.pixelColor(10 + 33, 10 + 33), QColor(Qt::red));
    EXPECT_NE(painted.pixelColor(5, 5), QColor(Qt::red));
}

TEST(DialogUnits, BaseUnitsFollowTheFont) {
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const mfc::DialogBaseUnits a = mfc::BaseUnitsOf(small);
    const mfc::DialogBaseUnits b = mfc::BaseUnitsOf(large);
    EXPECT_GT(a.cx, 0);
    EXPECT_GT(a.cy, 0);
    EXPECT_GT(b.cx, a.cx);
    EXPECT_GT(b.cy, a.cy);
    EXPECT_LT(a.cx, a.cy); // letters are narrower than a line is high
}

TEST(DrawIcon, DrawsTheIconAtTheSystemIconSize) {
    const HICON icon = SolidIcon(Qt::blue);
    QImage target(64, 64, QImage::Format_ARGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        win32::PainterDC dc(painter);
        EXPECT_EQ(DrawIcon(dc.Get(), 8, 4, icon), TRUE);
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    EXPECT_EQ(target.pixelColor(8, 4), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(39, 35), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(40, 36), QColor(Qt::white));
    EXPECT_EQ(target.pixelColor(7, 3), QColor(Qt::white));
    EXPECT_EQ(DrawIcon(nullptr, 0, 0, icon), FALSE);
}

UINT RecordingThreadProc(LPVOID param) {
    static_cast<std::atomic<int>*>(param)->fetch_add(1);
    return 17;
}

TEST(AfxBeginThread, RunsTheProcedureOrFailsWhenMadeTo) {
    std::atomic<int> runs{0};
    CWinThread* thread = AfxBeginThread(RecordingThreadProc, &runs);
    ASSERT_NE(thread, nullptr);
    mfc::JoinThreads();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(thread->ExitCode(), 17u);

    mfc::testing::FailNextBeginThread();
    EXPECT_EQ(AfxBeginThread(RecordingThreadProc, &runs), nullptr);
    EXPECT_NE(AfxBeginThread(RecordingThreadProc, &runs), nullptr); // only the next one failed
    mfc::DeleteThreads();
    EXPECT_EQ(runs.load(), 2);
}

// What the program's teardown steps saw when they ran.
struct TeardownRecord {
    std::vector<int> runs; // the steps, in the order they ran
    bool workerFinished = false;
};
TeardownRecord g_teardown;

// The application's main window ends with its workers joined, then the
// program's teardown steps, in the order added, before DoModal returns.
TEST_F(DialogTest, MainWindowEndJoinsWorkersThenRunsTheTeardownSteps) {
    static std::atomic<bool> release{false};
    static std::atomic<bool> finished{false};
    for (int step : {1, 2}) {
        mfc::AddTeardownStep([step] {
            g_teardown.runs.push_back(step);
            g_teardown.workerFinished = finished;
        });
    }
    CWinApp app;
    ASSERT_EQ(AfxGetApp(), &app);
    CTestDlg dlg;
    app.m_pMainWnd = &dlg;
    mfc::SetMainWindowJoinBound(std::chrono::milliseconds(platform_test::kDeadline));
    release = false;
    finished = false;
    bool ranBeforeTheEnd = true;
    dlg.m_onInit = [&ranBeforeTheEnd](CTestDlg&) {
        AfxBeginThread(
            [](LPVOID) -> UINT {
                while (!release) {
                    std::this_thread::yield();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                finished = true;
                return 0;
            },
            nullptr);
        QTimer::singleShot(0, [&ranBeforeTheEnd] {
            ranBeforeTheEnd = !g_teardown.runs.empty();
            release = true;
            PostQuitMessage(0);
        });
    };
    EXPECT_EQ(dlg.RunWithDeadline(), -1);
    mfc::SetMainWindowJoinBound(std::chrono::milliseconds(0));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(ranBeforeTheEnd);
    EXPECT_EQ(g_teardown.runs, (std::vector<int>{1, 2}));
    EXPECT_TRUE(g_teardown.workerFinished);
    mfc::DeleteThreads();
}

// The end of the main window waits for its threads only so long: one that
// does not end is named on standard error, and DoModal returns all the same.
TEST_F(DialogTest, MainWindowEndGivesUpOnAThreadThatDoesNotEnd) {
    CWinApp app;
    CTestDlg dlg;
    app.m_pMainWnd = &dlg;
    mfc::SetMainWindowJoinBound(std::chrono::milliseconds(100));
    static std::mutex mutex;
    static std::condition_variable released;
    static bool release = false;
    release = false;
    CWinThread* stuck = nullptr;
    dlg.m_onInit = [&](CTestDlg&) {
        stuck = AfxBeginThread(
            [](LPVOID) -> UINT {
                // Bounded, should the end of the main window wait for it after all.
                std::unique_lock lock(mutex);
                released.wait_for(lock, platform_test::kDeadline, [] { return release; });
                return 0;
            },
            nullptr);
        QTimer::singleShot(0, [] { PostQuitMessage(0); });
    };
    testing::internal::CaptureStderr();
    const INT_PTR result = dlg.RunWithDeadline();
    const std::string console = testing::internal::GetCapturedStderr();
    ASSERT_NE(stuck, nullptr);
    const bool endedMeanwhile = stuck->HasEnded();
    const DWORD tid = stuck->m_nThreadID;
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    mfc::SetMainWindowJoinBound(std::chrono::milliseconds(0));
    mfc::DeleteThreads();
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(endedMeanwhile);
    EXPECT_THAT(console, testing::HasSubstr("thread " + std::to_string(tid) + " ("));
}

TEST_F(DialogTest, TerminationSignalIsACloseRequestToTheMainWindow) {
    CWinApp app;
    mfc::CloseRequestSignals closeRequests;
    CTestDlg dlg;
    app.m_pMainWnd = &dlg;
    dlg.m_onInit = [](CTestDlg& self) {
        self.m_bDefaults = true;
        QTimer::singleShot(0, [] {
            std::raise(SIGTERM);
            std::raise(SIGINT);
        });
    };
    EXPECT_EQ(dlg.RunWithDeadline(), IDCANCEL);
    ASSERT_GE(dlg.m_log.size(), 2u);
    EXPECT_EQ(dlg.m_log[1], (Message{WM_CLOSE, 0}));
}

} // namespace
