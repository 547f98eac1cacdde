// The window handle table, SendMessageW and PostMessageW: handles are registry
// numbers under one mutex; a send from another thread is a posted Qt event
// that names the sender's waiter, which the sender waits on. A waiting sender
// is woken, too, when a send arrives for one of its own thread's windows, and
// handles it in its wait.
#include "window_object.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define VARNEL_RACE_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VARNEL_RACE_CHECKER 1
#endif
#endif

#if defined(VARNEL_RACE_CHECKER)
// ThreadSanitizer's annotations: the calling thread's memory accesses are not
// recorded between Begin and End.
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#endif

namespace win32::detail {
namespace {

// Hands an event to the receiver's thread through Qt's posted-event queue.
// The queue is guarded by Qt's own mutex, which the race checker cannot see
// (QtCore is not instrumented), while the C library calls QtCore makes on the
// queue's array are seen: a post from another thread would look like a race
// with the queue's own thread. Under the race checker, what this one call
// does inside QtCore is left unseen; everything else QtCore's calls touch
// stays checked (tests/sanitizers/tsan_canary.cpp, qt-copy).
void PostToReceiverThread(QObject* receiver, QEvent* event) {
#if defined(VARNEL_RACE_CHECKER)
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
#endif
    QCoreApplication::postEvent(receiver, event);
#if defined(VARNEL_RACE_CHECKER)
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
}

struct Entry {
    std::thread::id owner;
    WindowObject* object;
    HWND parent;
    int controlId;
    std::vector<SendWaiter*> pending;
    std::size_t posted = 0; // posted messages not yet handled
};

struct Registry {
    std::unordered_map<std::uintptr_t, Entry> windows VARNEL_GUARDED_BY(g_registryMutex);
    std::uintptr_t nextHandle VARNEL_GUARDED_BY(g_registryMutex) = 0x10;
    std::uint64_t nextSerial VARNEL_GUARDED_BY(g_registryMutex) = 1;
    std::vector<std::thread::id> refusing VARNEL_GUARDED_BY(g_registryMutex);
    // The send each thread waits in now (innermost), to wake it for a send
    // to one of its own windows.
    std::unordered_map<std::thread::id, SendWaiter*> waiting VARNEL_GUARDED_BY(g_registryMutex);
    // Sends taken for handling and not yet answered, with the handling thread.
    std::vector<std::pair<std::thread::id, SendWaiter*>>
        handling VARNEL_GUARDED_BY(g_registryMutex);
};

// Never destroyed: handles may still be looked up while statics go away.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

std::uintptr_t Key(HWND hwnd) {
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

class SendEvent final : public QEvent {
public:
    explicit SendEvent(std::uint64_t serial) : QEvent(SendEventType()), m_serial(serial) {}
    std::uint64_t m_serial;
};

class PostEvent final : public QEvent {
public:
    PostEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(PostEventType()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
};

// Caller holds the registry mutex. Notifying under the mutex keeps the waiter
// (on the sender's stack) alive until notify_one has returned.
void Finish(SendWaiter* waiter, LRESULT result) VARNEL_REQUIRES(g_registryMutex) {
    waiter->result = result;
    waiter->finished = true;
    waiter->done.notify_one();
}

void CancelPending(Entry& entry) VARNEL_REQUIRES(g_registryMutex) {
    for (SendWaiter* waiter : entry.pending) {
        Finish(waiter, 0);
    }
    entry.pending.clear();
}

bool IsRefusing(const Registry& registry, std::thread::id thread) VARNEL_REQUIRES(g_registryMutex) {
    return std::find(registry.refusing.begin(), registry.refusing.end(), thread) !=
           registry.refusing.end();
}

// Caller holds the mutex: a send waits for a window of thread, if any.
Entry* EntryWithPendingSend(Registry& registry, std::thread::id thread)
    VARNEL_REQUIRES(g_registryMutex) {
    for (auto& [key, entry] : registry.windows) {
        if (entry.owner == thread && !entry.pending.empty()) {
            return &entry;
        }
    }
    return nullptr;
}

// Caller holds the mutex.
void WakeIfWaiting(Registry& registry, std::thread::id thread) VARNEL_REQUIRES(g_registryMutex) {
    auto it = registry.waiting.find(thread);
    if (it != registry.waiting.end() && it->second != nullptr) {
        it->second->done.notify_one();
    }
}

// Every window of the calling thread goes when the thread ends, as windows go
// with the thread that created them.
class ThreadWindows {
public:
    void Touch() {}
    ~ThreadWindows() {
        auto& registry = TheRegistry();
        std::vector<WindowObject*> objects;
        {
            varnel::MutexLock lock(g_registryMutex);
            const auto self = std::this_thread::get_id();
            for (auto it = registry.windows.begin(); it != registry.windows.end();) {
                if (it->second.owner == self) {
                    CancelPending(it->second);
                    objects.push_back(it->second.object);
                    it = registry.windows.erase(it);
                } else {
                    ++it;
                }
            }
            registry.waiting.erase(self);
        }
        for (WindowObject* object : objects) {
            object->Orphan();
        }
    }
};

thread_local ThreadWindows t_threadWindows;

// Caller holds the mutex: the handled send is answered, unless it was
// abandoned, in which case its sender has been answered and gone on.
void FinishHandled(Registry& registry, SendWaiter* waiter, LRESULT result)
    VARNEL_REQUIRES(g_registryMutex) {
    const auto it = std::find(registry.handling.begin(), registry.handling.end(),
                              std::pair{std::this_thread::get_id(), waiter});
    if (it == registry.handling.end()) {
        return;
    }
    registry.handling.erase(it);
    Finish(waiter, result);
}

} // namespace

varnel::Mutex g_registryMutex;

QEvent::Type SendEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type PostEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

WindowObject* OwnedWindow(HWND hwnd) {
    Registry& registry = TheRegistry();
    varnel::MutexLock lock(g_registryMutex);
    auto it = registry.windows.find(Key(hwnd));
    if (it == registry.windows.end() || it->second.owner != std::this_thread::get_id()) {
        return nullptr;
    }
    return it->second.object;
}

SendWaiter* ClaimSend(HWND hwnd, QEvent* e) {
    Registry& registry = TheRegistry();
    varnel::MutexLock lock(g_registryMutex);
    if (e->type() != SendEventType()) {
        return nullptr;
    }
    const std::uint64_t serial = static_cast<SendEvent*>(e)->m_serial;
    auto it = registry.windows.find(Key(hwnd));
    if (it == registry.windows.end()) {
        return nullptr;
    }
    // The event's waiter is read only if it still waits: one served in its
    // sender's wait, or cancelled, may be gone.
    auto& pending = it->second.pending;
    auto found = std::find_if(pending.begin(), pending.end(),
                              [serial](const SendWaiter* w) { return w->serial == serial; });
    if (found == pending.end()) {
        return nullptr;
    }
    SendWaiter* waiter = *found;
    pending.erase(found);
    registry.handling.emplace_back(std::this_thread::get_id(), waiter);
    return waiter;
}

bool ClaimPost(HWND hwnd, QEvent* e, UINT* message, WPARAM* wParam, LPARAM* lParam) {
    Registry& registry = TheRegistry();
    // The event may come from another thread, which made it under this mutex:
    // read it only under the mutex too, so that the hand-over is ordered for
    // every reader (Qt's own queue lock is not seen by the race checker).
    varnel::MutexLock lock(g_registryMutex);
    if (e->type() != PostEventType()) {
        return false;
    }
    auto it = registry.windows.find(Key(hwnd));
    if (it == registry.windows.end()) {
        return false;
    }
    --it->second.posted;
    const auto* post = static_cast<PostEvent*>(e);
    *message = post->m_message;
    *wParam = post->m_wParam;
    *lParam = post->m_lParam;
    return true;
}

void CompleteSend(SendWaiter* waiter, LRESULT result) {
    varnel::MutexLock lock(g_registryMutex);
    FinishHandled(TheRegistry(), waiter, result);
}

bool HasWaitingMessages() {
    Registry& registry = TheRegistry();
    varnel::MutexLock lock(g_registryMutex);
    const auto self = std::this_thread::get_id();
    return std::any_of(registry.windows.begin(), registry.windows.end(), [self](const auto& kv) {
        return kv.second.owner == self && (!kv.second.pending.empty() || kv.second.posted != 0);
    });
}

} // namespace win32::detail

using win32::detail::g_registryMutex;
using win32::detail::TheRegistry;

LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& registry = TheRegistry();
    varnel::MutexLock lock(g_registryMutex);
    auto it = registry.windows.find(win32::detail::Key(hWnd));
    if (it == registry.windows.end()) {
        return 0;
    }
    win32::detail::Entry& entry = it->second;
    const auto self = std::this_thread::get_id();
    if (entry.owner == self) {
        win32::detail::WindowObject* object = entry.object;
        lock.Unlock();
        return object->Dispatch(msg, wParam, lParam);
    }
    if (win32::detail::IsRefusing(registry, entry.owner)) {
        return 0;
    }
    win32::detail::SendWaiter waiter{msg, wParam, lParam};
    waiter.serial = registry.nextSerial++;
    entry.pending.push_back(&waiter);
    win32::detail::PostToReceiverThread(entry.object, new win32::detail::SendEvent(waiter.serial));
    // The window's thread may itself wait in a send, to one of ours.
    win32::detail::WakeIfWaiting(registry, entry.owner);

    win32::detail::SendWaiter*& waitingHere = registry.waiting[self];
    win32::detail::SendWaiter* const outer = waitingHere;
    waitingHere = &waiter;
    for (;;) {
        win32::detail::Entry* mine = nullptr;
        while (!waiter.finished &&
               (mine = win32::detail::EntryWithPendingSend(registry, self)) == nullptr) {
            lock.Wait(waiter.done);
        }
        if (waiter.finished) {
            break;
        }
        // A send to one of this thread's windows: handled here and now.
        win32::detail::SendWaiter* incoming = mine->pending.front();
        mine->pending.erase(mine->pending.begin());
        registry.handling.emplace_back(self, incoming);
        win32::detail::WindowObject* object = mine->object;
        lock.Unlock();
        const LRESULT result =
            object->Dispatch(incoming->message, incoming->wParam, incoming->lParam);
        lock.Lock();
        win32::detail::FinishHandled(registry, incoming, result);
    }
    waitingHere = outer;
    return waiter.result;
}

BOOL PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto& registry = TheRegistry();
    varnel::MutexLock lock(g_registryMutex);
    auto it = registry.windows.find(win32::detail::Key(hWnd));
    if (it == registry.windows.end()) {
        return FALSE;
    }
    ++it->second.posted;
    win32::detail::PostToReceiverThread(it->second.object,
                                        new win32::detail::PostEvent(msg, wParam, lParam));
    return TRUE;
}

BOOL IsWindow(HWND hWnd) {
    auto& registry = TheRegistry();
    varnel::MutexLock lock(g_registryMutex);
    return registry.windows.count(win32::detail::Key(hWnd)) != 0 ? TRUE : FALSE;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
    if (hDlg == nullptr) {
        return nullptr;
    }
    auto& registry = TheRegistry();
    varnel::MutexLock lock(g_registryMutex);
    for (const auto& [key, entry] : registry.windows) {
        if (entry.parent == hDlg && entry.controlId == nIDDlgItem) {
            return reinterpret_cast<HWND>(key);
        }
    }
    return nullptr;
}

namespace win32 {

HWND CreateWindowHandle(WindowProcedure& procedure, QWidget* widget, HWND parent, int controlId) {
    detail::t_threadWindows.Touch();
    auto& registry = TheRegistry();
    varnel::MutexLock lock(g_registryMutex);
    const std::uintptr_t key = registry.nextHandle;
    registry.nextHandle += 4;
    HWND hwnd = reinterpret_cast<HWND>(key);
    auto* object = new detail::WindowObject(hwnd, procedure, widget);
    registry.windows.emplace(
        key, detail::Entry{std::this_thread::get_id(), object, parent, controlId, {}});
    return hwnd;
}

void DestroyWindowHandle(HWND hWnd) {
    auto& registry = TheRegistry();
    detail::WindowObject* object = nullptr;
    {
        varnel::MutexLock lock(g_registryMutex);
        auto it = registry.windows.find(detail::Key(hWnd));
        if (it == registry.windows.end() || it->second.owner != std::this_thread::get_id()) {
            return;
        }
        detail::CancelPending(it->second);
        object = it->second.object;
        registry.windows.erase(it);
    }
    object->Orphan();
}

QWidget* WidgetFromHandle(HWND hWnd) {
    detail::WindowObject* object = detail::OwnedWindow(hWnd);
    return object != nullptr ? object->Widget() : nullptr;
}

void RefuseCrossThreadSends() {
    auto& registry = TheRegistry();
    varnel::MutexLock lock(g_registryMutex);
    const auto self = std::this_thread::get_id();
    if (!detail::IsRefusing(registry, self)) {
        registry.refusing.push_back(self);
    }
    for (auto& [key, entry] : registry.windows) {
        if (entry.owner == self) {
            detail::CancelPending(entry);
        }
    }
}

void AbandonCrossThreadSends() {
    RefuseCrossThreadSends();
    auto& registry = TheRegistry();
    varnel::MutexLock lock(g_registryMutex);
    const auto self = std::this_thread::get_id();
    for (auto it = registry.handling.begin(); it != registry.handling.end();) {
        if (it->first != self) {
            ++it;
            continue;
        }
        detail::Finish(it->second, 0);
        it = registry.handling.erase(it);
    }
}

void AcceptCrossThreadSends() {
    auto& registry = TheRegistry();
    varnel::MutexLock lock(g_registryMutex);
    std::erase(registry.refusing, std::this_thread::get_id());
}

namespace testing {

std::size_t PendingSendCount(HWND hWnd) {
    auto& registry = TheRegistry();
    varnel::MutexLock lock(g_registryMutex);
    auto it = registry.windows.find(detail::Key(hWnd));
    return it == registry.windows.end() ? 0 : it->second.pending.size();
}

int DispatchDepth(HWND hWnd) {
    detail::WindowObject* object = detail::OwnedWindow(hWnd);
    return object != nullptr ? object->Depth() : 0;
}

} // namespace testing
} // namespace win32
