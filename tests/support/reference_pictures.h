// What the depth view must show, worked out by the straightforward per-pixel
// loop and independently of the program's kernels: blue bits 0-7, green bits
// 4-11, red bits 8-15 of each depth value.
#pragma once

#include <opencv2/core.hpp>

cv::Mat ReferenceFalseColour(const cv::Mat& depth16);

// The false colour with the red probe ring (radius 10, thickness 2) at probe.
cv::Mat ReferenceDepthPicture(const cv::Mat& depth16, cv::Point probe);
