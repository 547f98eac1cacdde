// varnel-record as a whole: from the command line to the exit status.
#pragma once

#include "frames/snapshot_writer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace varnel::record {

// Writer threads and queue room. Measured with bench/record_rate (release
// build, a 15-core guest shared with other builds, three runs): frames a
// second of 1280x720 depth and 1920x1080 colour turned into PNG files by one
// writer thread 16 to 28, two 28 to 55, three 40 to 75, four 35 to 86. The
// camera sends 30, so two would not keep up on a busy machine; four leave
// room for it and for a slow disk. Twelve frames (0.4 s, about 100 MB at
// that size) ride out a stall of the disk before frames are dropped.
inline constexpr unsigned kWriterThreads = 4;
inline constexpr std::size_t kQueueCapacity = 12;

// Exit status: 0 when the recording ended as asked or by a stop signal, 1 on
// a refused library call or a file that could not be written, 2 on a wrong
// command line. Each file is written by writeFile (a test puts a slower or
// failing one in front of the real one).
[[nodiscard]] int RunRecorder(const std::vector<std::string>& args,
                              const CSnapshotWriter::WriteFunction& writeFile = WritePngFile);

} // namespace varnel::record
