// The two pictures as the least viewer makes them from a camera's images:
// the depth's false colour with the probe ring at the program's starting
// probe point, and the colour image converted by the image library.
#pragma once

#include "mv3d_rgbd.h"

#include <opencv2/core.hpp>

namespace bench {

// The depth picture of `entry` into `picture`; false when it is no depth image.
[[nodiscard]] bool MakeLeastDepthPicture(const Mv3dImageEntry& entry, cv::Mat& picture);

// The colour picture of `entry` into `picture`; false when it is no colour image.
[[nodiscard]] bool MakeLeastColourPicture(const Mv3dImageEntry& entry, cv::Mat& picture);

} // namespace bench
