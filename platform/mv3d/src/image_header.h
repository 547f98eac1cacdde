// image_header.h: the size and pixel format a PNG or JPEG file declares,
// read from its first bytes without decoding it.
//
// Lets a replayed recording be checked file by file when the library comes
// up, at the cost of a few hundred bytes a file, and lets a file that declares
// a picture far too large be refused before anything is allocated for it.
#pragma once

#include "sim_config.h"

#include <filesystem>
#include <optional>

namespace mv3d::sim {

struct ImageHeader {
    Size size;
    int bitDepth = 8; // 8 or 16 bits per channel, as a decoder hands the pixels out
    int channels = 1; // as decoded unchanged: a palette gives 3
};

// The header of a PNG (by its IHDR chunk) or a JPEG (by its first frame
// marker); empty when the file is neither, or ends before saying its size.
std::optional<ImageHeader> ReadImageHeader(const std::filesystem::path& file);

} // namespace mv3d::sim
