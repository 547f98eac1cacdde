// Room kept on the recording's disk for the index files, which are written
// last: a disk that fills up during the recording must still take them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace varnel::record {

class DiskReserve {
public:
    // A hidden file in `folder`, allocated as the recording grows.
    explicit DiskReserve(std::filesystem::path folder);
    // Removes the file if Free has not.
    ~DiskReserve();
    DiskReserve(const DiskReserve&) = delete;
    DiskReserve& operator=(const DiskReserve&) = delete;

    // Makes sure at least `bytes` are set aside, growing in large steps so
    // that this is cheap to call for every frame. Returns 0 or the errno value
    // of the failure (ENOSPC: the disk is full).
    [[nodiscard]] int Ensure(std::uint64_t bytes);

    // Gives the room back, just before the index files are written.
    void Free();

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    std::uint64_t m_allocated = 0;
};

// What the three index files take for `frames` frames, at most.
std::uint64_t IndexBytesFor(std::uint64_t frames);

} // namespace varnel::record
