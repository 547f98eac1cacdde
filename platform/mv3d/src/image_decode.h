// image_decode.h: a replayed file's pixels, decoded straight into a frame's
// buffers with libpng and libjpeg.
//
// Run on the producer thread while the process may be exiting under it: these
// C libraries keep no process-wide objects that exit() destroys, unlike a C++
// image library's codec registry. Their messages are kept off standard error;
// an error (a file cut short, damaged data) makes the decode fail.
#pragma once

#include "sim_config.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace mv3d::sim {

// A 16-bit one-channel PNG of exactly `size` into `depth` (one uint16 per
// pixel, rows without gaps); false when the file is anything else.
bool DecodeDepthPng(const std::filesystem::path& file, Size size, uint16_t* depth);

// A PNG or JPEG colour picture of exactly `size` (even width) into `yuyv`
// (YUV 4:2:2, two bytes per pixel), by way of `bgr`, which is kept from call
// to call; false when it does not decode so.
bool DecodeColour(const std::filesystem::path& file, Size size, uint8_t* yuyv,
                  std::vector<uint8_t>& bgr);

} // namespace mv3d::sim
