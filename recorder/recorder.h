// varnel-record as a whole: from the command line to the exit status.
#pragma once

#include "frames/snapshot_writer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace varnel::record {

// Writer threads and queue room. On a busy machine two writers fall behind
// the camera's 30 frames a second at 1280x720 + 1920x1080 (bench/record_rate,
// docs/PERFORMANCE.md); four leave room for it and for a slow disk. Twelve
// frames (0.4 s at 30 fps) ride out a stall of the disk before frames are dropped.
inline constexpr unsigned kWriterThreads = 4;
inline constexpr std::size_t kQueueCapacity = 12;

// Exit status: 0 when the recording ended as asked or by a stop signal, 1 on
// a refused library call or a file that could not be written, 2 on a wrong
// command line. Each file is written by writeFile (a test puts a slower or
// failing one in front of the real one).
[[nodiscard]] int RunRecorder(const std::vector<std::string>& args,
                              const CSnapshotWriter::WriteFunction& writeFile = WritePngFile);

} // namespace varnel::record
