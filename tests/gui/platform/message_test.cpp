// Message semantics of the window layer, one test per semantic: what was
// handled, on which thread, in which order, and what the sender got back.
#include "modal_guard.h"
#include "pump.h"

#include "win32/win32.h"

#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <opencv2/highgui.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using platform_test::PumpUntil;
using platform_test::WaitWithoutPumping;

struct Handled {
    UINT message;
    WPARAM wParam;
    bool onWindowThread;
    bool operator==(const Handled&) const = default;
    friend void PrintTo(const Handled& h, std::ostream* os) {
        *os << "{0x" << std::hex << h.message << std::dec << ", " << h.wParam
            << (h.onWindowThread ? ", window thread}" : ", other thread}");
    }
};

// A window that logs what it handles; its reply comes from a script.
class RecordingWindow final : public win32::WindowProcedure {
public:
    RecordingWindow() : m_hwnd(win32::CreateWindowHandle(*this, &m_widget)) {}
    ~RecordingWindow() override { win32::DestroyWindowHandle(m_hwnd); }

    LRESULT HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
        m_log.push_back({message, wParam, std::this_thread::get_id() == m_thread});
        return m_reply ? m_reply(message, wParam, lParam) : 0;
    }

    HWND Handle() const { return m_hwnd; }
    const std::vector<Handled>& Log() const { return m_log; }
    std::function<LRESULT(UINT, WPARAM, LPARAM)> m_reply;

private:
    std::thread::id m_thread = std::this_thread::get_id();
    QWidget m_widget;
    HWND m_hwnd;
    std::vector<Handled> m_log;
};

// A sender thread whose results are read back with a bounded wait. It is
// detached, so that a send never answered fails its test instead of holding
// it up in the result's destructor.
std::future<LRESULT> SendFromWorker(HWND hwnd, UINT message, WPARAM wParam) {
    std::packaged_task<LRESULT()> send([=] { return SendMessageW(hwnd, message, wParam, 0); });
    std::future<LRESULT> result = send.get_future();
    std::thread(std::move(send)).detach();
    return result;
}

bool Finishes(std::future<LRESULT>& result) {
    return WaitWithoutPumping(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
}

TEST(SendMessage, SameThreadIsADirectCallInOrderOfNesting) {
    RecordingWindow window;
    window.m_reply = [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_USER) {
            SendMessageW(window.Handle(), WM_USER + 1, wParam + 1, 0);
        }
        return static_cast<LRESULT>(wParam) * 10;
    };
    EXPECT_EQ(SendMessageW(window.Handle(), WM_USER, 4, 0), 40);
    // No event was handled in between: the whole nesting ran inside the call.
    const std::vector<Handled> expected{{WM_USER, 4, true}, {WM_USER + 1, 5, true}};
    EXPECT_EQ(window.Log(), expected);
}

TEST(SendMessage, CrossThreadBlocksUntilHandledOnTheWindowThread) {
    RecordingWindow window;
    std::atomic<int> returned{0};
    std::atomic<bool> senderReturnedEarly{false};
    window.m_reply = [&](UINT, WPARAM wParam, LPARAM) -> LRESULT {
        // The sender of this very message must still be waiting.
        if (returned.load() >= static_cast<int>(wParam)) {
            senderReturnedEarly = true;
        }
        return static_cast<LRESULT>(wParam) + 100;
    };
    std::vector<LRESULT> results;
    std::thread sender([&] {
        for (WPARAM i = 1; i <= 3; ++i) {
            results.push_back(SendMessageW(window.Handle(), WM_USER, i, 0));
            returned = static_cast<int>(i);
        }
    });
    const bool allReturned = PumpUntil([&] { return returned.load() == 3; });
    if (!allReturned) {
        win32::DestroyWindowHandle(window.Handle()); // frees the sender
    }
    sender.join();
    ASSERT_TRUE(allReturned);
    EXPECT_FALSE(senderReturnedEarly);
    EXPECT_EQ(results, (std::vector<LRESULT>{101, 102, 103}));
    const std::vector<Handled> expected{{WM_USER, 1, true}, {WM_USER, 2, true}, {WM_USER, 3, true}};
    EXPECT_EQ(window.Log(), expected);
}

// Two threads sending to one window at once: each send is taken from the
// window's waiting senders while the other thread adds its own, so a claim
// made without the registry's lock is a race the race checker reports, and
// a lost or doubled claim shows as a sender left waiting or a wrong reply.
TEST(SendMessage, TwoSendersAtOnceEachGetTheirOwnReplies) {
    RecordingWindow window;
    window.m_reply = [](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        // Long enough for the sender answered last to send again meanwhile.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return static_cast<LRESULT>((message - WM_USER) * 1000 + wParam);
    };
    constexpr int kSends = 300;
    std::atomic<int> finished{0};
    std::vector<LRESULT> results[2];
    std::vector<std::thread> senders;
    for (UINT n = 0; n < 2; ++n) {
        senders.emplace_back([&, n] {
            for (WPARAM i = 0; i < kSends; ++i) {
                results[n].push_back(SendMessageW(window.Handle(), WM_USER + n, i, 0));
            }
            ++finished;
        });
    }
    const bool allReturned = PumpUntil([&] { return finished.load() == 2; });
    if (!allReturned) {
        win32::DestroyWindowHandle(window.Handle()); // frees the senders
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    ASSERT_TRUE(allReturned) << "a sender was left waiting";
    for (UINT n = 0; n < 2; ++n) {
        ASSERT_EQ(results[n].size(), static_cast<std::size_t>(kSends));
        for (int i = 0; i < kSends; ++i) {
            EXPECT_EQ(results[n][static_cast<std::size_t>(i)], static_cast<LRESULT>(n * 1000 + i))
                << "sender " << n << ", send " << i;
        }
    }
    EXPECT_EQ(window.Log().size(), static_cast<std::size_t>(2 * kSends));
}

TEST(SendMessage, CrossThreadIsHandledInsideWaitKey) {
    cv::namedWindow("platform-probe");
    RecordingWindow window;
    bool insideWaitKey = false;
    bool handledInside = false;
    window.m_reply = [&](UINT, WPARAM, LPARAM) -> LRESULT {
        handledInside = insideWaitKey;
        return 1;
    };
    auto result = SendFromWorker(window.Handle(), WM_USER, 0);
    varnel::test::PollUntil([&] { return !window.Log().empty(); },
                            varnel::test::After(platform_test::kDeadline),
                            [&] {
                                insideWaitKey = true;
                                cv::waitKey(1);
                                insideWaitKey = false;
                            });
    cv::destroyWindow("platform-probe");
    cv::waitKey(1);
    ASSERT_TRUE(Finishes(result));
    EXPECT_EQ(result.get(), 1);
    ASSERT_EQ(window.Log().size(), 1u);
    EXPECT_TRUE(handledInside);
}

TEST(SendMessage, CrossThreadIsHandledInsideANestedModalLoop) {
    RecordingWindow window;
    std::future<LRESULT> inner;
    win32::ModalLoop* running = nullptr;
    int nestedCode = 0;
    window.m_reply = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER + 1) {
            // The nested loop is the one running: the send arrived inside it.
            if (running != nullptr) {
                running->End(running->IsRunning() ? 5 : -2);
            }
            return 9;
        }
        win32::ModalLoop nested;
        const varnel::test::ModalGuard guard(platform_test::kDeadline, [&] { nested.End(-1); });
        running = &nested;
        inner = SendFromWorker(window.Handle(), WM_USER + 1, 0);
        nestedCode = nested.Run();
        running = nullptr;
        return 0;
    };
    SendMessageW(window.Handle(), WM_USER, 0, 0);
    EXPECT_EQ(nestedCode, 5);
    ASSERT_TRUE(Finishes(inner));
    EXPECT_EQ(inner.get(), 9);
    const std::vector<Handled> expected{{WM_USER, 0, true}, {WM_USER + 1, 0, true}};
    EXPECT_EQ(window.Log(), expected);
}

TEST(SendMessage, ToAHandleThatIsNoWindowReturnsZeroAtOnce) {
    HWND destroyed = nullptr;
    {
        RecordingWindow window;
        destroyed = window.Handle();
    }
    for (HWND hwnd : {static_cast<HWND>(nullptr), destroyed, reinterpret_cast<HWND>(0x7)}) {
        EXPECT_EQ(SendMessageW(hwnd, WM_USER, 1, 0), 0);
        auto fromWorker = SendFromWorker(hwnd, WM_USER, 1);
        ASSERT_TRUE(Finishes(fromWorker));
        EXPECT_EQ(fromWorker.get(), 0);
        EXPECT_FALSE(IsWindow(hwnd));
    }
}

// A sender waiting on a window gets 0 when the window goes away, or when its
// thread stops taking messages from other threads; the handler never runs.
TEST(SendMessage, WaitingSenderReturnsZeroWhenTheWindowCannotAnswer) {
    struct Case {
        const char* name;
        std::function<void(HWND)> cancel;
    };
    const Case cases[] = {
        {"window destroyed", [](HWND hwnd) { win32::DestroyWindowHandle(hwnd); }},
        {"thread shutting down", [](HWND) { win32::RefuseCrossThreadSends(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        auto result = SendFromWorker(window.Handle(), WM_USER, 1);
        ASSERT_TRUE(WaitWithoutPumping(
            [&] { return win32::testing::PendingSendCount(window.Handle()) == 1; }));
        c.cancel(window.Handle());
        ASSERT_TRUE(Finishes(result));
        EXPECT_EQ(result.get(), 0);
        // Refused for good until accepted again: a new sender returns at once.
        if (IsWindow(window.Handle())) {
            auto later = SendFromWorker(window.Handle(), WM_USER, 2);
            ASSERT_TRUE(Finishes(later));
            EXPECT_EQ(later.get(), 0);
        }
        win32::AcceptCrossThreadSends();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.Log().empty());
    }
}

// A thread that will never return to the handler it is in (it ends the process from inside it)
// releases the sender whose message that handler is handling, and every later sender.
TEST(SendMessage, AbandoningReleasesTheSenderBeingHandled) {
    RecordingWindow window;
    std::future<LRESULT> result;
    bool releasedInsideTheHandler = false;
    window.m_reply = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER) {
            win32::AbandonCrossThreadSends();
            releasedInsideTheHandler = Finishes(result);
        }
        return 42;
    };
    result = SendFromWorker(window.Handle(), WM_USER, 1);
    ASSERT_TRUE(PumpUntil([&] { return !window.Log().empty(); }));
    EXPECT_TRUE(releasedInsideTheHandler) << "the sender still waits for an abandoned handler";
    EXPECT_EQ(result.get(), 0);
    // The handler did return here after all; its answer must not reach the sender that has gone.
    auto later = SendFromWorker(window.Handle(), WM_USER, 2);
    ASSERT_TRUE(Finishes(later));
    EXPECT_EQ(later.get(), 0);
    win32::AcceptCrossThreadSends();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Log().size(), 1u);
}

TEST(Timer, DeliversItsIdAtItsPeriodUntilKilled) {
    RecordingWindow window;
    auto ticksOf = [&](WPARAM id) {
        return std::count(window.Log().begin(), window.Log().end(), Handled{WM_TIMER, id, true});
    };
    ASSERT_EQ(SetTimer(window.Handle(), 7, 20, nullptr), 7u);
    ASSERT_EQ(SetTimer(window.Handle(), 9, 20, nullptr), 9u);
    ASSERT_TRUE(PumpUntil([&] { return ticksOf(7) >= 3 && ticksOf(9) >= 3; }));
    EXPECT_EQ(KillTimer(window.Handle(), 7), TRUE);
    const auto killedAt = ticksOf(7);
    // Timer 9 keeps the clock: several of its periods pass without a tick of 7.
    const auto nineAt = ticksOf(9);
    ASSERT_TRUE(PumpUntil([&] { return ticksOf(9) >= nineAt + 5; }));
    EXPECT_EQ(ticksOf(7), killedAt);
    EXPECT_EQ(KillTimer(window.Handle(), 7), FALSE);
    for (const Handled& handled : window.Log()) {
        EXPECT_EQ(handled.message, static_cast<UINT>(WM_TIMER));
    }
}

// A thread that can no longer run its event loop ticks a window's timers itself: only those
// whose period has passed, and it learns when the window has no timers left.
TEST(Timer, DueTimersTickWithoutTheEventLoop) {
    RecordingWindow window;
    ASSERT_EQ(SetTimer(window.Handle(), 5, 200, nullptr), 5u);
    ASSERT_EQ(SetTimer(window.Handle(), 6, 60000, nullptr), 6u);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(win32::TickDueTimers(window.Handle()));
    EXPECT_TRUE(win32::TickDueTimers(window.Handle())); // 5 is not due again yet
    EXPECT_EQ(window.Log(), (std::vector<Handled>{{WM_TIMER, 5, true}}));
    // A tick that stops the timers, as the close handshake's last one does.
    window.m_reply = [&](UINT, WPARAM, LPARAM) -> LRESULT {
        KillTimer(window.Handle(), 5);
        KillTimer(window.Handle(), 6);
        return 0;
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_FALSE(win32::TickDueTimers(window.Handle()));
    EXPECT_EQ(window.Log().size(), 2u);
    EXPECT_FALSE(win32::TickDueTimers(nullptr));
}

TEST(Timer, ProcedureIsCalledInsteadOfTheWindow) {
    RecordingWindow window;
    static std::vector<UINT_PTR> calls;
    calls.clear();
    const TIMERPROC proc = [](HWND, UINT message, UINT_PTR id, DWORD) {
        if (message == WM_TIMER) {
            calls.push_back(id);
        }
    };
    ASSERT_NE(SetTimer(window.Handle(), 3, 10, proc), 0u);
    ASSERT_TRUE(PumpUntil([] { return calls.size() >= 2; }));
    KillTimer(window.Handle(), 3);
    EXPECT_EQ(calls[0], 3u);
    EXPECT_TRUE(window.Log().empty());
}

TEST(Timer, FailsWithoutStartingAnything) {
    RecordingWindow window;
    win32::testing::FailNextSetTimer();
    EXPECT_EQ(SetTimer(window.Handle(), 1, 10, nullptr), 0u);
    // Another thread's window, and no window at all.
    auto fromWorker =
        std::async(std::launch::async, [&] { return SetTimer(window.Handle(), 2, 10, nullptr); });
    EXPECT_EQ(fromWorker.get(), 0u);
    EXPECT_EQ(SetTimer(nullptr, 2, 10, nullptr), 0u);
    // A timer that works gives the clock against which the failed ones stay silent.
    ASSERT_EQ(SetTimer(window.Handle(), 4, 10, nullptr), 4u);
    ASSERT_TRUE(PumpUntil([&] { return window.Log().size() >= 3; }));
    for (const Handled& handled : window.Log()) {
        EXPECT_EQ(handled.wParam, 4u);
    }
}

// Each modal loop that retrieves the quit message ends with -1 and posts it
// again; the thread's message loop ends with its code.
TEST(QuitMessage, EndsEachModalLoopWithMinusOneOutToTheMessageLoop) {
    std::vector<int> codes;
    win32::ModalLoop messageLoop(win32::ModalLoop::Kind::ThreadMessageLoop);
    QTimer::singleShot(0, [&] {
        win32::ModalLoop outer;
        QTimer::singleShot(0, [&] {
            win32::ModalLoop inner;
            QTimer::singleShot(0, [] { PostQuitMessage(3); });
            codes.push_back(inner.Run());
        });
        codes.push_back(outer.Run());
    });
    const varnel::test::ModalGuard guard(platform_test::kDeadline, [&] { messageLoop.End(-99); });
    codes.push_back(messageLoop.Run());
    EXPECT_EQ(codes, (std::vector<int>{-1, -1, 3}));
    EXPECT_EQ(win32::LastQuitCode(), 3);
}

TEST(QuitMessage, PostedBeforeALoopIsRetrievedByIt) {
    PostQuitMessage(6);
    win32::ModalLoop loop(win32::ModalLoop::Kind::ThreadMessageLoop);
    EXPECT_EQ(loop.Run(), 6);
    EXPECT_EQ(win32::LastQuitCode(), 6);
}

// The quit message waits behind sent and posted messages: what was sent or
// posted before it is handled, in order, before the loop ends.
TEST(QuitMessage, IsRetrievedOnlyWhenNoSentOrPostedMessageWaits) {
    RecordingWindow window;
    window.m_reply = [](UINT, WPARAM wParam, LPARAM) -> LRESULT {
        return static_cast<LRESULT>(wParam) + 100;
    };
    auto sent = SendFromWorker(window.Handle(), WM_USER, 1);
    ASSERT_TRUE(
        WaitWithoutPumping([&] { return win32::testing::PendingSendCount(window.Handle()) == 1; }));
    ASSERT_EQ(PostMessageW(window.Handle(), WM_USER + 1, 2, 0), TRUE);
    PostQuitMessage(0);
    win32::ModalLoop loop;
    const varnel::test::ModalGuard guard(platform_test::kDeadline, [&] { loop.End(-99); });
    EXPECT_EQ(loop.Run(), -1);
    win32::testing::DiscardQuitMessage();
    ASSERT_TRUE(Finishes(sent));
    EXPECT_EQ(sent.get(), 101);
    const std::vector<Handled> expected{{WM_USER, 1, true}, {WM_USER + 1, 2, true}};
    EXPECT_EQ(window.Log(), expected);
}

// A message posted while a handler runs is handled before the quit message
// that the same handler posts after it.
TEST(QuitMessage, WaitsForAMessagePostedBeforeIt) {
    RecordingWindow window;
    window.m_reply = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message == WM_USER) {
            PostMessageW(window.Handle(), WM_USER + 1, 0, 0);
            PostQuitMessage(0);
        }
        return 0;
    };
    win32::ModalLoop loop(win32::ModalLoop::Kind::ThreadMessageLoop);
    PostMessageW(window.Handle(), WM_USER, 0, 0);
    const varnel::test::ModalGuard guard(platform_test::kDeadline, [&] { loop.End(-99); });
    EXPECT_EQ(loop.Run(), 0);
    const std::vector<Handled> expected{{WM_USER, 0, true}, {WM_USER + 1, 0, true}};
    EXPECT_EQ(window.Log(), expected);
}

// A message that arrives after the quit message was posted, but before a loop
// has retrieved it, is still handled first: posted by a handler of the loop,
// or sent from another thread.
TEST(QuitMessage, WaitsForAMessageThatArrivesAfterItBeforeItIsRetrieved) {
    enum class Arrival { PostedByAHandler, SentFromAnotherThread };
    for (const Arrival arrival : {Arrival::PostedByAHandler, Arrival::SentFromAnotherThread}) {
        SCOPED_TRACE(arrival == Arrival::PostedByAHandler ? "posted by a handler"
                                                          : "sent from another thread");
        RecordingWindow window;
        win32::ModalLoop loop;
        std::vector<bool> handledInTheLoop;
        std::future<LRESULT> sent;
        window.m_reply = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
            handledInTheLoop.push_back(loop.IsRunning());
            if (message != WM_USER) {
                return 0;
            }
            // The loop's look at the quit message is queued by now: what
            // arrives here comes behind it.
            if (arrival == Arrival::PostedByAHandler) {
                PostMessageW(window.Handle(), WM_USER + 1, 0, 0);
            } else {
                sent = SendFromWorker(window.Handle(), WM_USER + 1, 0);
                EXPECT_TRUE(WaitWithoutPumping(
                    [&] { return win32::testing::PendingSendCount(window.Handle()) == 1; }));
            }
            return 0;
        };
        ASSERT_EQ(PostMessageW(window.Handle(), WM_USER, 0, 0), TRUE);
        PostQuitMessage(0);
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&] { loop.End(-99); });
        guard.start(std::chrono::milliseconds(platform_test::kDeadline).count());
        EXPECT_EQ(loop.Run(), -1);
        win32::testing::DiscardQuitMessage();
        // What the loop left is handled now, so that no sender is left waiting.
        EXPECT_TRUE(PumpUntil([&] { return window.Log().size() >= 2; }));
        if (sent.valid()) {
            ASSERT_TRUE(Finishes(sent));
        }
        EXPECT_EQ(window.Log(), (std::vector<Handled>{{WM_USER, 0, true}, {WM_USER + 1, 0, true}}));
        EXPECT_EQ(handledInTheLoop, (std::vector<bool>{true, true}))
            << "the quit message ended the loop before the message that arrived after it";
    }
}

TEST(PostMessage, QueuesForTheWindowThreadInOrderAndReturnsAtOnce) {
    RecordingWindow window;
    std::thread poster([&] {
        for (WPARAM i = 1; i <= 3; ++i) {
            EXPECT_EQ(PostMessageW(window.Handle(), WM_USER, i, 0), TRUE);
        }
    });
    poster.join(); // returned without a single message handled
    EXPECT_TRUE(window.Log().empty());
    ASSERT_TRUE(PumpUntil([&] { return window.Log().size() == 3; }));
    const std::vector<Handled> expected{{WM_USER, 1, true}, {WM_USER, 2, true}, {WM_USER, 3, true}};
    EXPECT_EQ(window.Log(), expected);
    EXPECT_EQ(PostMessageW(reinterpret_cast<HWND>(0x7), WM_USER, 0, 0), FALSE);
}

// A window that lives on a thread of its own, without a widget: its messages
// are handled in whatever that thread does to wait.
class ThreadWindow final : public win32::WindowProcedure {
public:
    LRESULT HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
        std::lock_guard lock(m_mutex);
        m_log.push_back({message, wParam, std::this_thread::get_id() == m_thread});
        return m_reply ? m_reply(message, wParam, lParam) : 0;
    }
    std::vector<Handled> Log() {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    std::thread::id m_thread;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> m_reply;

private:
    std::mutex m_mutex;
    std::vector<Handled> m_log;
};

// Two threads that send to each other's windows: the other thread sends to
// the interface thread's window, whose handler sends back to the other
// thread's window while the other thread still waits. It handles that send
// in its wait, and both sends return.
TEST(SendMessage, WaitingSenderHandlesSendsToItsOwnWindows) {
    ThreadWindow there;
    std::atomic<HWND> thereHandle{nullptr};
    there.m_reply = [](UINT, WPARAM wParam, LPARAM) -> LRESULT {
        return static_cast<LRESULT>(wParam) * 2;
    };
    RecordingWindow here;
    LRESULT hereGot = 0;
    here.m_reply = [&](UINT, WPARAM wParam, LPARAM) -> LRESULT {
        hereGot = SendMessageW(thereHandle.load(), WM_USER, 20, 0);
        return static_cast<LRESULT>(wParam) + 1;
    };
    // Should neither wait serve its own window, both threads wait for each
    // other for good and no call can free them: the process ends with a
    // message instead of hanging.
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock lock(doneMutex);
        if (!doneSignal.wait_for(lock, platform_test::kDeadline, [&] { return done; })) {
            std::fputs("SendMessage.WaitingSenderHandlesSendsToItsOwnWindows: the two sends "
                       "still wait for each other; a waiting sender did not handle the send "
                       "to its own window\n",
                       stderr);
            std::abort();
        }
    });
    std::atomic<LRESULT> thereGot{0};
    std::atomic<bool> returned{false};
    std::thread other([&] {
        there.m_thread = std::this_thread::get_id();
        const HWND hwnd = win32::CreateWindowHandle(there, nullptr);
        thereHandle = hwnd;
        thereGot = SendMessageW(here.Handle(), WM_USER, 10, 0);
        returned = true;
        win32::DestroyWindowHandle(hwnd);
    });
    const bool bothReturned = PumpUntil([&] { return returned.load(); });
    if (!bothReturned) {
        win32::DestroyWindowHandle(here.Handle()); // frees the other thread
    }
    other.join();
    {
        std::lock_guard lock(doneMutex);
        done = true;
    }
    doneSignal.notify_one();
    watchdog.join();
    ASSERT_TRUE(bothReturned);
    EXPECT_EQ(hereGot, 40);
    EXPECT_EQ(thereGot.load(), 11);
    EXPECT_EQ(here.Log(), (std::vector<Handled>{{WM_USER, 10, true}}));
    EXPECT_EQ(there.Log(), (std::vector<Handled>{{WM_USER, 20, true}}));
}

// When the thread that created a window ends, the window is destroyed: it is
// no window any more, a sender waiting on it is released with 0, and a later
// send returns 0 at once.
TEST(Window, DiesWithItsThread) {
    ThreadWindow procedure;
    std::atomic<HWND> handle{nullptr};
    std::atomic<bool> end{false};
    std::thread owner([&] {
        procedure.m_thread = std::this_thread::get_id();
        handle = win32::CreateWindowHandle(procedure, nullptr);
        while (!end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Ends without destroying its window, and without handling the send.
    });
    ASSERT_TRUE(WaitWithoutPumping([&] { return handle.load() != nullptr; }));
    const HWND hwnd = handle.load();
    EXPECT_TRUE(IsWindow(hwnd));
    auto waiting = SendFromWorker(hwnd, WM_USER, 1);
    ASSERT_TRUE(WaitWithoutPumping([&] { return win32::testing::PendingSendCount(hwnd) == 1; }));
    end = true;
    owner.join();
    EXPECT_FALSE(IsWindow(hwnd));
    ASSERT_TRUE(Finishes(waiting));
    EXPECT_EQ(waiting.get(), 0);
    auto later = SendFromWorker(hwnd, WM_USER, 2);
    ASSERT_TRUE(Finishes(later));
    EXPECT_EQ(later.get(), 0);
    EXPECT_EQ(PostMessageW(hwnd, WM_USER, 3, 0), FALSE);
    EXPECT_TRUE(procedure.Log().empty());
}

} // namespace
