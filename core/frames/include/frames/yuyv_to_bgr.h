// YUV 4:2:2 (Y0 U Y1 V) to B, G, R, byte for byte as the image library's
// cv::cvtColor(..., cv::COLOR_YUV2BGR_YUY2) gives it: the same BT.601 integer
// arithmetic (20 fractional bits), so the pictures shown and saved do not
// change by a single value.
#pragma once

#include <opencv2/core.hpp>

// Fills bgr (made CV_8UC3 of yuyv's size; its memory is reused when it already
// has that size and type) from yuyv (CV_8UC2, even width). Uses the AVX2
// kernel where the processor has it, which is faster at one thread than the
// image library's; elsewhere the image library's conversion.
void YuyvToBgr(const cv::Mat& yuyv, cv::Mat& bgr);

// The same pictures, for the thread that shows them: with the AVX2 kernel, a
// picture of 1280x720 pixels or more is converted half on the calling thread
// and half on a helper thread of normal priority, so that it is ready about
// twice as soon. A caller that finds the helper busy with another caller's
// picture converts the whole of its own.
void YuyvToBgrShared(const cv::Mat& yuyv, cv::Mat& bgr);

// The AVX2 kernel on its own; only where HasAvx2() (false_colour.h) is true.
void YuyvToBgrAvx2(const cv::Mat& yuyv, cv::Mat& bgr);
