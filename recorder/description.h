// description.txt beside the index files: what the recording holds, for a
// person and for a script, one "key: value" line each after a comment line.
// The pictures alone do not say it: depth is in the camera's raw units, and
// colour and depth differ in size and are not registered to each other.
#pragma once

#include "frame_time.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace varnel::record {

inline constexpr const char* kDescriptionFileName = "description.txt";

struct PictureSize {
    std::uint32_t width = 0; // 0: the camera sent no picture of that kind
    std::uint32_t height = 0;
};

struct Description {
    std::string program; // "varnel-record 1.0.0.1"
    MicrosSinceEpoch started = 0;
    bool ended = false; // false: the counts are of the moment it was written
    std::string cameraModel;
    std::string cameraSerial;
    PictureSize depth;
    PictureSize colour;
    double depthUnitsPerMetre = 1000;
    std::uint64_t written = 0;           // frames listed in the index files
    std::uint64_t droppedByRecorder = 0; // frames the writers had no room for
    std::uint64_t droppedByCamera = 0;   // gaps in the camera's frame numbers
};

// The file's text. Text fields are cut at a line end or other control
// character, so that every field stays on its line.
std::string FormatDescription(const Description& description);

// The file, rewritten in place (its one disk block is taken when it is first
// written, so a disk that fills up later still takes the last counts).
class DescriptionFile {
public:
    DescriptionFile() = default;
    ~DescriptionFile();
    DescriptionFile(const DescriptionFile&) = delete;
    DescriptionFile& operator=(const DescriptionFile&) = delete;

    // Makes the file in `folder`. Returns 0 or the errno value.
    [[nodiscard]] int Create(const std::filesystem::path& folder);
    // Replaces what the file holds. Returns 0 or the errno value.
    [[nodiscard]] int Write(const Description& description);

private:
    int m_fd = -1;
};

} // namespace varnel::record
