// producer.h: a stream's frames, made on the library's own thread as a camera
// makes them while its client is busy with the last one.
//
// From the stream's start, a thread named "mv3d-producer" makes frame after
// frame into three sets of frame buffers, one of which the reader holds:
// - fps > 0: frame n is made ahead and published when it is due, at
//   start + n / fps (counted from the start, so the rate never drifts). A
//   producer that falls behind goes on with the frame now due, so its numbers
//   jump as a device's do; frame 0 is always made.
// - fps = 0: one frame is made ahead; the next is begun once it is taken.
// A take hands over the newest published frame without copying its pixels;
// its buffers are left alone until the next take. A published frame nobody
// took is dropped when the next one is published: a slow reader sees a gap in
// the frame numbers. Once `frames` have been taken, no more are made. A frame
// is stamped on Clock when it is published: paced, with its due time.
//
// The producer runs at the idle policy; a second thread at the normal policy,
// "mv3d-standby", takes its name and its work over for the rest of the stream
// once other work on the computer keeps the producer off the processors.
#pragma once

#include "frame_source.h"
#include "sync/annotated_mutex.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace mv3d::sim {

class Producer {
public:
    // The camera's own clock, which stamps its frames: the host's
    // CLOCK_MONOTONIC, which a client reads too, so that it can tell a
    // frame's age.
    using Clock = std::chrono::steady_clock;

    struct Settings {
        double fps = 30;                // 0: as fast as taken
        std::optional<uint64_t> frames; // frames this stream hands over; unlimited when empty
        bool depth = true;              // which buffers to fill
        bool colour = true;
    };

    // A frame handed over: where its pixels are, and what it is.
    struct Frame {
        const uint16_t* depth = nullptr;
        const uint8_t* colour = nullptr;
        uint64_t number = 0;
        uint64_t timestampUs = 0; // on Clock: its due time, or when it was published at fps = 0
    };

    enum class Taken { Frame, Timeout, Ended };

    // Allocates the buffers (throws std::bad_alloc when they do not fit) and
    // starts the thread; frame 0 is due now.
    Producer(std::unique_ptr<FrameSource> source, const Settings& settings);
    ~Producer();
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;

    Size DepthSize() const { return m_depthSize; }
    Size ColourSize() const { return m_colourSize; }

    // Waits up to `timeout` for a published frame and hands over the newest.
    // Ended once the producer was stopped or halted; Timeout when no frame
    // came in time (also for ever once `frames` were taken).
    Taken Take(std::chrono::milliseconds timeout, Frame& frame);

    // Ends making frames and wakes every take; halt() returns at once, stop()
    // also waits for the thread (at most the frame it is making).
    void Halt();
    void Stop();

private:
    struct Buffers {
        std::vector<uint16_t> depth;
        std::vector<uint8_t> colour;
        uint64_t number = 0;
        uint64_t timestampUs = 0;
    };
    static constexpr int kNone = -1;

    // Makes frames from m_next on; `idle`: the thread at the idle policy,
    // which hands over to the standby once kept off the processors.
    void Run(bool idle) VARNEL_EXCLUDES(m_mutex);
    void Standby() VARNEL_EXCLUDES(m_mutex); // waits for a hand-over, then runs
    int FreeBuffers() const VARNEL_REQUIRES(m_mutex);
    Clock::time_point DueTime(uint64_t n) const;
    static uint64_t StampOf(Clock::time_point t); // microseconds on Clock
    uint64_t DueBy(Clock::time_point t) const;    // the newest frame due by t

    const std::unique_ptr<FrameSource> m_source;
    const Settings m_settings;
    const Size m_depthSize, m_colourSize;
    const Clock::time_point m_start;
    std::array<Buffers, 3> m_buffers;

    varnel::Mutex m_mutex;
    bool m_exhausted VARNEL_GUARDED_BY(m_mutex);     // nothing more to send
    std::condition_variable m_published;             // a take waits on it
    std::condition_variable m_wake;                  // the producer waits on it
    int m_ready VARNEL_GUARDED_BY(m_mutex) = kNone;  // published, not yet taken
    int m_held VARNEL_GUARDED_BY(m_mutex) = kNone;   // handed over by the last take
    bool m_ended VARNEL_GUARDED_BY(m_mutex) = false; // halted or stopped
    uint64_t m_taken VARNEL_GUARDED_BY(m_mutex) = 0;
    uint64_t m_next VARNEL_GUARDED_BY(m_mutex) = 0;       // where a (new) producer thread begins
    bool m_standingBy VARNEL_GUARDED_BY(m_mutex) = false; // the standby thread runs
    bool m_handedOver VARNEL_GUARDED_BY(m_mutex) = false;
    std::condition_variable m_handOver; // the standby waits on it
    std::thread m_thread;               // last: start once everything above is set
    std::thread m_standby;
};

} // namespace mv3d::sim
