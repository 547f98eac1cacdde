// The per-window receiver: direct dispatch with a depth count, so that a
// handler may destroy its own window; the posted messages and cross-thread
// sends that reach it as Qt events; and the window's timers.
#include "window_object.h"

#include "win32/messages.h"

#include <QCoreApplication>
#include <QTimerEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace win32::detail {

WindowObject::WindowObject(HWND hwnd, WindowProcedure& procedure, QWidget* widget)
    : m_hwnd(hwnd), m_procedure(procedure), m_widget(widget) {}

LRESULT WindowObject::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    Enter();
    const LRESULT result = m_procedure.HandleMessage(m_hwnd, message, wParam, lParam);
    Leave();
    return result;
}

// A posted message or a send from another thread, taken through the registry.
void WindowObject::customEvent(QEvent* e) {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    if (ClaimPost(m_hwnd, e, &message, &wParam, &lParam)) {
        Dispatch(message, wParam, lParam);
        return;
    }
    // Only a claimed waiter may be read: an unclaimed one may be gone already.
    SendWaiter* waiter = ClaimSend(m_hwnd, e);
    if (waiter == nullptr) {
        return;
    }
    const LRESULT result = Dispatch(waiter->message, waiter->wParam, waiter->lParam);
    CompleteSend(waiter, result);
}

void WindowObject::Leave() {
    --m_depth;
    if (m_depth == 0 && m_orphaned) {
        delete this;
    }
}

void WindowObject::Orphan() {
    m_orphaned = true;
    for (const auto& [id, timer] : m_timers) {
        killTimer(timer.qtId);
    }
    m_timers.clear();
    QCoreApplication::removePostedEvents(this);
    if (m_depth == 0) {
        delete this;
    }
}

UINT_PTR WindowObject::StartTimer(UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    StopTimer(id);
    // Shorter periods are raised to ten milliseconds, as window timers are.
    const int period = static_cast<int>(std::clamp<UINT>(elapseMs, 10, 0x7FFFFFFF));
    const int qtId = startTimer(period);
    if (qtId == 0) {
        return 0;
    }
    m_timers[id] = Timer{qtId, proc, elapseMs, std::chrono::milliseconds(period),
                         std::chrono::steady_clock::now()};
    return id != 0 ? id : 1;
}

std::vector<testing::TimerRecord> WindowObject::Timers() const {
    std::vector<testing::TimerRecord> timers;
    for (const auto& [id, timer] : m_timers) {
        timers.push_back({id, timer.elapseMs});
    }
    return timers;
}

bool WindowObject::StopTimer(UINT_PTR id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) {
        return false;
    }
    killTimer(it->second.qtId);
    m_timers.erase(it);
    return true;
}

void WindowObject::timerEvent(QTimerEvent* e) {
    auto it = std::find_if(m_timers.begin(), m_timers.end(),
                           [e](const auto& entry) { return entry.second.qtId == e->timerId(); });
    if (it != m_timers.end()) {
        Tick(it->first);
    }
}

bool WindowObject::TickDueTimers() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<UINT_PTR> due;
    for (const auto& [id, timer] : m_timers) {
        if (now - timer.lastTick >= timer.period) {
            due.push_back(id);
        }
    }
    // A tick may stop or restart any timer of the window, or destroy the window
    // (which stops them all), so each is looked up again.
    Enter();
    for (UINT_PTR id : due) {
        if (m_timers.count(id) != 0) {
            Tick(id);
        }
    }
    const bool anyLeft = !m_timers.empty();
    Leave();
    return anyLeft;
}

void WindowObject::Tick(UINT_PTR id) {
    Timer& timer = m_timers.at(id);
    timer.lastTick = std::chrono::steady_clock::now();
    const TIMERPROC proc = timer.proc;
    if (proc == nullptr) {
        Dispatch(WM_TIMER, id, 0);
        return;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ticks =
        static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    Enter();
    proc(m_hwnd, WM_TIMER, id, ticks);
    Leave();
}

} // namespace win32::detail
