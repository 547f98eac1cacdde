// producer.cpp: a stream's producer thread; see producer.h.
#include "producer.h"

#include "processor_wait.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <pthread.h>
#include <sched.h>

namespace mv3d::sim {

Producer::Producer(std::unique_ptr<FrameSource> source, const Settings& settings)
    : m_source(std::move(source)), m_settings(settings), m_depthSize(m_source->DepthSize()),
      m_colourSize(m_source->ColourSize()), m_start(Clock::now()),
      m_exhausted(m_settings.frames == uint64_t{0}) {
    for (Buffers& b : m_buffers) {
        if (m_settings.depth) {
            b.depth.resize(std::size_t{m_depthSize.width} * m_depthSize.height);
        }
        if (m_settings.colour) {
            b.colour.resize(std::size_t{m_colourSize.width} * m_colourSize.height * 2);
        }
    }
    m_thread = std::thread([this] { Run(true); });
    // Named before Start returns, so that whoever lists the process's threads
    // (a benchmark leaving the camera's work out of the client's) finds it.
    pthread_setname_np(m_thread.native_handle(), "mv3d-producer");
    // A device makes its frames on its own hardware and takes no processor from
    // the program it serves, so this thread gives way at once to any of the
    // program's threads: a thread woken onto a core where it runs takes the core
    // straight away (a batch or normal thread would wait out the frame), and a
    // core running only it counts as free when a woken thread is placed.
    const sched_param idle{};
    pthread_setschedparam(m_thread.native_handle(), SCHED_IDLE, &idle);
    // The idle policy gives way to the rest of the computer too, and a thread
    // cannot leave it again: a thread at the normal policy stands by to go on
    // where other work keeps the producer off the processors.
    try {
        m_standby = std::thread([this] { Standby(); });
    } catch (const std::system_error&) {
        return; // no thread to spare: the producer stays at the idle policy
    }
    pthread_setname_np(m_standby.native_handle(), "mv3d-standby");
    const varnel::MutexLock lock(m_mutex);
    m_standingBy = true;
}

Producer::~Producer() {
    Stop();
}

void Producer::Halt() {
    {
        const varnel::MutexLock lock(m_mutex);
        m_ended = true;
    }
    m_wake.notify_all();
    m_published.notify_all();
    m_handOver.notify_all();
}

void Producer::Stop() {
    Halt();
    for (std::thread* t : {&m_thread, &m_standby}) {
        if (t->joinable()) {
            t->join();
        }
    }
}

Producer::Taken Producer::Take(std::chrono::milliseconds timeout, Frame& frame) {
    varnel::MutexLock lock(m_mutex);
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!m_ended && m_ready == kNone) {
        if (!lock.WaitUntil(m_published, deadline) && !m_ended && m_ready == kNone) {
            return Taken::Timeout;
        }
    }
    if (m_ended) {
        return Taken::Ended;
    }
    m_held = m_ready;
    m_ready = kNone;
    const Buffers& b = m_buffers[static_cast<std::size_t>(m_held)];
    frame = {b.depth.empty() ? nullptr : b.depth.data(),
             b.colour.empty() ? nullptr : b.colour.data(), b.number, b.timestampUs};
    if (m_settings.frames && ++m_taken >= *m_settings.frames) {
        m_exhausted = true;
    }
    // Only an unpaced producer waits for a take, or one that has no more to
    // send; woken after the lock is given up, it need not wait for it again.
    const bool wake = m_settings.fps == 0 || m_exhausted;
    lock.Unlock();
    if (wake) {
        m_wake.notify_one();
    }
    return Taken::Frame;
}

int Producer::FreeBuffers() const {
    for (int i = 0; i < static_cast<int>(m_buffers.size()); ++i) {
        if (i != m_held && i != m_ready) {
            return i;
        }
    }
    return kNone; // not reached: three sets, at most two of them in use
}

Producer::Clock::time_point Producer::DueTime(uint64_t n) const {
    // fps lies in [kMinFps, kMaxFps], so n / fps stays far inside the clock's range.
    const std::chrono::duration<double> offset(static_cast<double>(n) / m_settings.fps);
    return m_start + std::chrono::round<Clock::duration>(offset);
}

uint64_t Producer::StampOf(Clock::time_point t) {
    // Whole microseconds not yet passed, so that a frame's age, now - stamp, is never negative.
    return static_cast<uint64_t>(
        std::chrono::floor<std::chrono::microseconds>(t.time_since_epoch()).count());
}

uint64_t Producer::DueBy(Clock::time_point t) const {
    const std::chrono::duration<double> elapsed = t - m_start;
    return static_cast<uint64_t>(std::floor(std::max(0.0, elapsed.count()) * m_settings.fps));
}

void Producer::Standby() {
    {
        varnel::MutexLock lock(m_mutex);
        while (!m_ended && !m_handedOver) {
            lock.Wait(m_handOver);
        }
        if (m_ended) {
            return;
        }
    }
    pthread_setname_np(pthread_self(), "mv3d-producer");
    Run(false);
}

void Producer::Run(bool idle) {
    const bool paced = m_settings.fps > 0;
    ProcessorWaitWatch watch(Clock::now());
    varnel::MutexLock lock(m_mutex);
    // Frame 0 comes first; a producer that finished a frame after the next
    // one's time goes on with the frame due now.
    for (uint64_t n = m_next;; n = paced ? std::max(n + 1, DueBy(Clock::now())) : n + 1) {
        while (!(m_ended || m_exhausted || paced || m_ready == kNone)) {
            lock.Wait(m_wake);
        }
        while (m_exhausted && !m_ended) { // nothing more to send: stays until the stream ends
            lock.Wait(m_wake);
        }
        if (m_ended) {
            return;
        }
        if (idle && m_standingBy && watch.KeptOff(Clock::now())) {
            m_next = n; // the standby goes on from here, for the rest of the stream
            m_handedOver = true;
            m_handOver.notify_all();
            return;
        }
        const int slot = FreeBuffers();
        Buffers& b = m_buffers[static_cast<std::size_t>(slot)];

        lock.Unlock();
        const bool made = m_source->Render(n, b.depth.empty() ? nullptr : b.depth.data(),
                                           b.colour.empty() ? nullptr : b.colour.data());
        lock.Lock();
        if (!made) {
            m_exhausted = m_exhausted || m_source->Exhausted();
            continue; // frame n is lost, as a device loses one it cannot read out
        }
        const Clock::time_point due = paced ? DueTime(n) : Clock::time_point{};
        while (paced && !(m_ended || m_exhausted)) {
            if (!lock.WaitUntil(m_wake, due)) {
                break; // frame n is due
            }
        }
        if (m_ended || m_exhausted) {
            continue; // ends at the top
        }

        b.number = n;
        b.timestampUs = StampOf(paced ? due : Clock::now());
        m_ready = slot; // an untaken frame there before is dropped
        m_published.notify_all();
    }
}

} // namespace mv3d::sim
