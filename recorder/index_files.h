// The recording's index files, in the layout of the public RGB-D benchmark:
// rgb.txt and depth.txt (three comment lines, then "timestamp filename" per
// frame in time order) and associations.txt ("timestamp rgb-file timestamp
// depth-file" for every frame that has both).
#pragma once

#include "writer_queue.h"

#include <filesystem>
#include <string>
#include <vector>

namespace varnel::record {

inline constexpr const char* kIndexFileNames[] = {"rgb.txt", "depth.txt", "associations.txt"};

// Writes the three files into `folder`, each whole under a temporary name and
// then renamed. Lists exactly the frames given, sorted by time. Returns one
// line saying what failed, or empty.
[[nodiscard]] std::string WriteIndexFiles(const std::filesystem::path& folder,
                                          std::vector<WrittenFrame> frames);

// Writes `text` as the file `path`, whole or not at all: a temporary file
// beside it, checked writes, fsync, rename. Returns 0 or an errno value.
[[nodiscard]] int WriteTextFile(const std::filesystem::path& path, const std::string& text);

} // namespace varnel::record
