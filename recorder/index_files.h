// The recording's index files, in the layout of the public RGB-D benchmark:
// rgb.txt and depth.txt (three comment lines, then "timestamp filename" per
// frame in time order) and associations.txt ("timestamp rgb-file timestamp
// depth-file" for every frame that has both). They are kept true while the
// recording grows: a frame's lines are appended once its files are complete,
// so a recording that is killed still lists only whole frames.
#pragma once

#include "writer_queue.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace varnel::record {

inline constexpr const char* kIndexFileNames[] = {"rgb.txt", "depth.txt", "associations.txt"};

class IndexFiles {
public:
    IndexFiles() = default;
    // Closes the files; what was appended is in them already.
    ~IndexFiles();
    IndexFiles(const IndexFiles&) = delete;
    IndexFiles& operator=(const IndexFiles&) = delete;

    // Makes the three files in `folder` (replacing older ones) with their
    // comment lines. Returns one line saying what failed, or empty.
    [[nodiscard]] std::string Create(const std::filesystem::path& folder);

    // Sets disk blocks aside for `frames` frames' lines in all (growing in
    // large steps, so it is cheap to call per frame), past the files' ends
    // where they do not change what the files hold: a disk that fills up
    // with pictures still takes the lines of every frame recorded. Returns 0
    // or the errno value (ENOSPC: the disk is full).
    [[nodiscard]] int Reserve(std::uint64_t frames);

    // Appends the frame's lines. They are in the files when it returns (a
    // kill cannot lose them; Sync puts them on the disk). Frames are given
    // in time order. Returns 0 or the errno value.
    [[nodiscard]] int Append(const WrittenFrame& frame);

    // Puts everything appended on the disk. Returns 0 or the errno value.
    [[nodiscard]] int Sync();

    // Frames appended.
    std::uint64_t Count() const { return m_count; }

private:
    int m_fds[3] = {-1, -1, -1}; // in the order of kIndexFileNames
    std::uint64_t m_count = 0;
    std::uint64_t m_reservedFrames = 0;
};

// Writes `text` as the file `path`, whole or not at all: a temporary file
// beside it, checked writes, fsync, rename. Returns 0 or an errno value.
[[nodiscard]] int WriteTextFile(const std::filesystem::path& path, const std::string& text);

} // namespace varnel::record
