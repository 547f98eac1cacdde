// The colour view: converts a YUV 4:2:2 colour image to B, G, R and shows it in
// the window "main". Interface thread only.
#pragma once

#include "mv3d_rgbd.h"

#include <opencv2/core.hpp>

// The conversion half of ShowColourEntry, without any window: fills bgr
// (CV_8UC3, refilled in place when it already has the entry's size) with the
// B, G, R picture of one colour entry. A malformed entry or one of another
// type leaves bgr as it was and returns false.
[[nodiscard]] bool ConvertColourEntry(const Mv3dImageEntry& entry, cv::Mat& bgr);

// Converts one colour entry into bgr as ConvertColourEntry does and shows it.
// Returns false, showing nothing, where ConvertColourEntry does.
[[nodiscard]] bool ShowColourEntry(const Mv3dImageEntry& entry, cv::Mat& bgr);
