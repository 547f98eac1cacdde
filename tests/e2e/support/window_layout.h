// Where things are inside the program's windows, in window pixels.
#pragma once

#include <opencv2/core.hpp>

namespace varnel::e2e {

// An image window's client area is the image, at 1:1 from its top-left corner.
cv::Point ImageToWindow(cv::Point imagePixel);

// The part of an image window's client area that shows an image of `imageSize`: all of it.
cv::Rect ImageArea(cv::Size imageSize);

} // namespace varnel::e2e
