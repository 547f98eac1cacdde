// processor_wait.h: whether the calling thread is kept off the processors.
//
// The producer runs at the idle policy, which gives way to every other thread
// of the computer, not only to its client's: on a computer whose processors
// are all busy with other work it gets almost no time, and the camera would
// slow down as no device does. A watch reads the thread's time on a processor
// and its time waiting for one (the kernel's schedstat of the thread) and
// tells when, over a window of a tenth of a second or more, it waited for a
// processor four times as long as it ran and a fifth of the window at least
// (well within the half second after which the recorder's fetch gives up).
// Where the kernel keeps no such times, the thread is never found kept off.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace mv3d::sim {

// Nanoseconds of one thread: on a processor, and ready to run but waiting for one.
struct ProcessorTimes {
    uint64_t runNs = 0;
    uint64_t waitNs = 0;
};

// The calling thread's times; empty where the kernel does not keep them.
std::optional<ProcessorTimes> ThisThreadProcessorTimes();

// Judges one window: true when the thread waited four times as long as it
// ran, and for a fifth of `window` at least.
bool KeptOffProcessors(const ProcessorTimes& from, const ProcessorTimes& to,
                       std::chrono::steady_clock::duration window);

// Call from the watched thread only, as often as it likes: it reads the
// times once a window.
class ProcessorWaitWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kWindow = std::chrono::milliseconds(100);

    explicit ProcessorWaitWatch(Clock::time_point now);
    bool KeptOff(Clock::time_point now);

private:
    Clock::time_point m_windowStart;
    std::optional<ProcessorTimes> m_from;
};

} // namespace mv3d::sim
