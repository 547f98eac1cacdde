// A cross-thread SendMessageW round trip to an idle interface thread, beside a
// bare condition-variable ping-pong between two threads.
#include "bench_support.h"

#include "win32/messages.h"
#include "win32/window.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Sets the cost of a message round trip against that of waking a thread and being woken by it.
// Both benchmarks block the measuring thread until the other side has replied, and both report
// wall-clock time. PingPong shares two counters and a stop flag with its answering thread under
// one mutex; a request is open while the counters differ.
void BM_SendMessageCrossThread(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SendMessageW(bench::g_interfaceWindow, WM_USER, 0, 0));
    }
}

// The sender asks, the answerer answers, each waiting on its own condition.
class PingPong {
public:
    PingPong() : m_answerer([this] { Answer(); }) {}
    ~PingPong() {
        {
            // Setting the flag under the mutex keeps it from slipping in between the answerer's
            // check and its sleep, where the notification would be lost and join would hang.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_asked.notify_one();
        m_answerer.join();
    }
    PingPong(const PingPong&) = delete;
    PingPong& operator=(const PingPong&) = delete;

    void RoundTrip() {
        std::unique_lock lock(m_mutex);
        ++m_askedCount;
        m_asked.notify_one();
        m_answered.wait(lock, [this] { return m_answeredCount == m_askedCount; });
    }

private:
    void Answer() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // The predicate is tested before sleeping, so a request made before this thread first
            // gets here is still answered: asked 1, answered 0.
            m_asked.wait(lock, [this] { return m_stop || m_answeredCount != m_askedCount; });
            if (m_stop) {
                return;
            }
            m_answeredCount = m_askedCount;
            m_answered.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_asked;
    std::condition_variable m_answered;
    unsigned long m_askedCount = 0;
    unsigned long m_answeredCount = 0;
    bool m_stop = false;
    // Declared last, so the thread starts after the members it uses are initialised.
    std::thread m_answerer;
};

void BM_CondVarPingPong(benchmark::State& state) {
    PingPong pingPong;
    for (auto _ : state) {
        pingPong.RoundTrip();
    }
}

} // namespace

BENCHMARK(BM_SendMessageCrossThread)->UseRealTime();
BENCHMARK(BM_CondVarPingPong)->UseRealTime();
