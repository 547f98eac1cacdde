// The colour view: converts a YUV 4:2:2 colour image to B, G, R and shows it in
// the window "main". Interface thread only.
#pragma once

#include "mv3d_rgbd.h"

#include <opencv2/core.hpp>

// The conversion half of ShowColourEntry, without any window: the B, G, R
// picture of one colour entry, in the same kept memory; an empty matrix for a
// malformed entry.
const cv::Mat& ConvertColourEntry(const Mv3dImageEntry& entry);

// Shows one colour entry and hands back the converted CV_8UC3 picture it
// showed; its memory is reused by the next colour image. A malformed entry or
// one of another type shows nothing and hands back an empty matrix.
const cv::Mat& ShowColourEntry(const Mv3dImageEntry& entry);
