// The probe readout: the raw depth value under the probe point, printed to the
// console once per depth image.
#pragma once

#include <opencv2/core.hpp>

// Prints "x=%d y=%d value=%d\n" for the probe point and the depth value at
// row probe.y, column probe.x of depth16 (CV_16UC1), read as unsigned; the
// value is -1 when the point lies outside the image, which is then not read.
void PrintProbeReadout(const cv::Mat& depth16, cv::Point probe);
