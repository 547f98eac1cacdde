// yuyv.h: BGR to packed YUV 4:2:2 (byte order Y0 U Y1 V), the colour format
// the camera sends. OpenCV converts YUY2 to BGR but not back, so this is ours.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

namespace mv3d::sim {

// `bgr` is CV_8UC3 with an even number of columns; `yuyv` is CV_8UC2 of the
// same size (it may be a region of a larger image). BT.601 limited range,
// which is what cv::COLOR_YUV2BGR_YUY2 decodes; each pair of pixels shares the
// mean of their chroma.
void BgrToYuyv(const cv::Mat& bgr, cv::Mat& yuyv);

// The same for one run of `pixels` (even) pixels: `bgr` holds 3 bytes a
// pixel, `yuyv` receives 2.
void BgrToYuyvRow(const uint8_t* bgr, uint8_t* yuyv, int pixels);

} // namespace mv3d::sim
