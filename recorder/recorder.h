// varnel-record as a whole: from the command line to the exit status.
#pragma once

#include "frames/snapshot_writer.h"
#include "png_settings.h"

#include <cstddef>
#include <string>
#include <vector>

namespace varnel::record {

// Writer threads and queue room. On a busy machine one writer encodes a
// frame of natural content at 1280x720 + 1920x1080 in 0.15 to 0.25 s
// (bench/record_rate, docs/PERFORMANCE.md), so four fall behind the camera's
// 30 frames a second; eight leave room for a busy machine and a slow disk,
// and cost nothing while idle. Twelve frames (0.4 s at 30 fps) ride out a
// stall of the disk before frames are dropped.
inline constexpr unsigned kWriterThreads = 8;
inline constexpr std::size_t kQueueCapacity = 12;

// Exit status: 0 when the recording ended as asked or by a stop signal, 1 on
// a refused library call or a file that could not be written, 2 on a wrong
// command line. Each file is written by writeFile (a test puts a slower or
// failing one in front of the real one).
[[nodiscard]] int RunRecorder(const std::vector<std::string>& args,
                              const CSnapshotWriter::WriteFunction& writeFile = WriteRecordingPng);

} // namespace varnel::record
