// The time of each recorded frame, which names its files: the host's clock at
// the first frame's fetch, plus how far the frame's own time stamp from the
// record has advanced since the first frame's. A camera stamps its frames on
// a clock of its own, whose origin the host does not know.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace varnel::record {

// Microseconds since 1970-01-01 00:00 UTC.
using MicrosSinceEpoch = std::int64_t;

// "1713465600.123456": seconds with six decimals, as the index files and the
// file names carry them.
std::string FormatTimestamp(MicrosSinceEpoch micros);

class FrameClock {
public:
    using Steady = std::chrono::steady_clock;

    // Call when the stream has started. `wallNow` is the host's time at
    // `steadyNow`.
    FrameClock(MicrosSinceEpoch wallNow, Steady::time_point steadyNow);

    // The time of a frame whose record carries `stampMicros` (microseconds on
    // the camera's clock), fetched at `fetched`. The first frame gets the
    // host's time of its fetch; a later one whose stamp has passed every
    // earlier stamp gets the first frame's time plus its stamp's advance over
    // the first frame's. A frame whose stamp does not advance (a library that
    // leaves it unset, or repeats it) gets the host's time of its fetch. Times
    // strictly increase, so that no two frames share a file name and name
    // order is time order.
    MicrosSinceEpoch Next(std::uint64_t stampMicros, Steady::time_point fetched);

private:
    MicrosSinceEpoch HostTime(Steady::time_point t) const;

    MicrosSinceEpoch m_wallStart;
    Steady::time_point m_steadyStart;
    bool m_first = true;
    std::uint64_t m_firstStamp = 0;
    MicrosSinceEpoch m_firstTime = 0;
    std::uint64_t m_lastStamp = 0;
    MicrosSinceEpoch m_last = 0;
};

} // namespace varnel::record
