// Reading the frame record that the camera library fills: how many entries to
// serve, and each served entry wrapped as an OpenCV matrix over the library's
// pixel data (no copy; the data stay valid only until the next fetch).
#pragma once

#include "mv3d_rgbd.h"

#include <opencv2/core.hpp>

#include <cstdint>

inline constexpr std::uint32_t kDepthImageType = MV3D_IMAGE_DEPTH;   // one uint16 per pixel
inline constexpr std::uint32_t kColourImageType = MV3D_IMAGE_YUV422; // Y0 U Y1 V

// The number of entries to serve, in index order from 0: the image count, but
// never more than the record has room for.
std::uint32_t ServedImageCount(const Mv3dFrameRecord& frame);

// A CV_16UC1 matrix over a depth entry's pixels; an empty matrix when the entry
// is of another type or malformed (zero width or height, no pixel address, or a
// size no matrix can hold).
cv::Mat WrapDepthImage(const Mv3dImageEntry& entry);

// A CV_8UC2 matrix over a YUV 4:2:2 colour entry's pixels; an empty matrix when
// the entry is of another type or malformed, as above, or of an odd width,
// which YUV 4:2:2 cannot carry.
cv::Mat WrapColourImage(const Mv3dImageEntry& entry);
