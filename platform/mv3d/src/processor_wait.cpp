// processor_wait.cpp: a thread's time waiting for a processor; see processor_wait.h.
#include "processor_wait.h"

#include <fstream>

namespace mv3d::sim {

std::optional<ProcessorTimes> ThisThreadProcessorTimes() {
    // "run_ns wait_ns timeslices"
    std::ifstream in("/proc/thread-self/schedstat");
    ProcessorTimes t;
    // A file that cannot be opened leaves the stream failed, so this one test covers both a
    // missing file and unreadable numbers.
    if (!(in >> t.runNs >> t.waitNs)) {
        return std::nullopt;
    }
    return t;
}

bool KeptOffProcessors(const ProcessorTimes& from, const ProcessorTimes& to,
                       std::chrono::steady_clock::duration window) {
    // The times are unsigned: a counter that went backwards would wrap to a huge difference below.
    if (to.runNs < from.runNs || to.waitNs < from.waitNs) {
        return false;
    }
    const uint64_t ran = to.runNs - from.runNs;
    const uint64_t waited = to.waitNs - from.waitNs;
    const auto windowNs =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(window).count());
    // Over a 100 ms window, 20 ms waited and 5 ms run is true; with 6 ms run it is false, as 4 * 6
    // exceeds 20. A thread that merely slept has 0 >= 0 on the left, and only the second test
    // rules it out.
    return waited >= 4 * ran && waited >= windowNs / 5;
}

ProcessorWaitWatch::ProcessorWaitWatch(Clock::time_point now)
    : m_windowStart(now), m_from(ThisThreadProcessorTimes()) {}

bool ProcessorWaitWatch::KeptOff(Clock::time_point now) {
    if (!m_from || now - m_windowStart < kWindow) {
        return false;
    }
    const std::optional<ProcessorTimes> to = ThisThreadProcessorTimes();
    const bool keptOff = to && KeptOffProcessors(*m_from, *to, now - m_windowStart);
    m_windowStart = now;
    // A failed read leaves m_from empty, and from then on every call returns false at the top.
    m_from = to;
    return keptOff;
}

} // namespace mv3d::sim
