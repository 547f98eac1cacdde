// The fetch loop: fetches frames from the started camera, gives each its time
// and hands copies to the writer queue, until the recording is to end.
#pragma once

#include "camera/camera_session.h"
#include "disk_reserve.h"
#include "options.h"
#include "progress_line.h"
#include "writer_queue.h"

#include <chrono>
#include <cstdint>

namespace varnel::record {

enum class LoopEnd {
    Done,         // the frames or seconds asked for are recorded
    Stopped,      // a stop signal arrived
    WriteFailed,  // a picture could not be written (WriterQueue::Failure says which)
    NoIndexRoom,  // no room left on the disk for the index files
    CameraSilent, // no frame for kSilenceLimit
};

struct LoopResult {
    LoopEnd end = LoopEnd::Done;
    int error = 0;              // NoIndexRoom: the errno value
    std::uint64_t recorded = 0; // frames handed to the writers
    std::uint64_t dropped = 0;  // frames the writers had no room for
};

// A fetch waits at most this long, so that a stop signal is answered soon
// even when the camera sends nothing.
inline constexpr std::chrono::milliseconds kFetchTimeout{500};
// The viewer's fetch timeout: a camera that sends nothing for this long has
// stopped sending.
inline constexpr std::chrono::milliseconds kSilenceLimit{5000};

[[nodiscard]] LoopResult RunFetchLoop(CCameraSession& camera, WriterQueue& queue,
                                      DiskReserve& reserve, std::size_t queueCapacity,
                                      const RecordOptions& options, ProgressLine& progress);

} // namespace varnel::record
