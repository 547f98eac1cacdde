// The fetch loop: fetches frames from the started camera, gives each its time
// and hands copies to the recording, until the recording is to end.
#pragma once

#include "camera/camera_session.h"
#include "options.h"
#include "progress_line.h"
#include "recording.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace varnel::record {

enum class LoopEnd {
    Done,         // the frames or seconds asked for are recorded
    Stopped,      // a stop signal arrived
    WriteFailed,  // a picture could not be written (Recording::Failure says which)
    NoIndexRoom,  // no room left on the disk for the index files
    CannotBegin,  // the folder could not take the recording (LoopResult::message)
    CameraSilent, // no frame with a picture for kSilenceLimit
};

struct LoopResult {
    LoopEnd end = LoopEnd::Done;
    int error = 0;                     // NoIndexRoom: the errno value
    std::string message;               // CannotBegin: what failed
    std::uint64_t recorded = 0;        // frames handed to the writers
    std::uint64_t dropped = 0;         // frames the writers had no room for
    std::uint64_t droppedByCamera = 0; // gaps in the frame numbers
};

// A fetch waits at most this long, so that a stop signal is answered soon
// even when the camera sends nothing.
inline constexpr std::chrono::milliseconds kFetchTimeout{500};
// The viewer's fetch timeout: a camera that sends nothing to record for this
// long has stopped sending. Frames without a picture count as nothing.
inline constexpr std::chrono::milliseconds kSilenceLimit{5000};

LoopResult RunFetchLoop(CCameraSession& camera, Recording& recording, const RecordOptions& options,
                        ProgressLine& progress);

} // namespace varnel::record
