// The picture sizes the pixel kernels are checked at, one table for the colour conversion and
// the false colour: every width up to two vector blocks past the first, short and odd
// heights, the camera's sizes, and pictures cut out of wider ones. A kernel of YUV 4:2:2
// takes only even widths, since its pixels come in pairs: it skips the odd ones.
#pragma once

#include <opencv2/core.hpp>

namespace picture_sizes {

// Widths 1 to kMaxWidth: the vector loops' blocks and every tail after them.
inline constexpr int kMaxWidth = 64;

// A single row, an even and odd numbers of rows.
inline constexpr int kHeights[] = {1, 2, 3, 7};

// The camera's sizes; pictures whose width leaves a tail after the last full block, with an
// odd height; a single short row.
inline const cv::Size kCameraSizes[] = {{640, 480},  {1280, 720}, {1920, 1080},
                                        {1002, 721}, {1001, 721}, {45, 1}};

// Widths of a picture cut out of a wider one (at most 64, so it fits an 80-pixel image): on
// both sides of a block, and a block's worth.
inline constexpr int kCutOutWidths[] = {1, 2, 14, 16, 18, 31, 33, 64};

} // namespace picture_sizes
