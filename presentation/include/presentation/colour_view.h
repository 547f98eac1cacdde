// The colour view: converts a YUV 4:2:2 colour image to B, G, R and shows it in
// the window "main". Interface thread only.
#pragma once

#include "mv3d_rgbd.h"

#include <opencv2/core.hpp>

// The conversion, without any window; safe on any thread while the entry's
// pixels stay put. Fills bgr (CV_8UC3, refilled in place when it already has
// the entry's size) with the B, G, R picture of one colour entry. A malformed
// entry or one of another type leaves bgr as it was and returns false.
bool ConvertColourEntry(const Mv3dImageEntry& entry, cv::Mat& bgr);

// The window half: shows a converted picture in "main" and waits 1 ms for
// window events.
void ShowColourPicture(const cv::Mat& bgr);
