// Where things are inside the program's windows, in window pixels.
#pragma once

#include <opencv2/core.hpp>

namespace varnel::e2e {

// The image library's image window shows a toolbar of this height above the image.
inline constexpr int kImageToolbarHeight = 28;

// Window pixel at which image pixel `imagePixel` of an image of `imageSize` is shown, in an
// image window whose client area is `windowWidth` wide: the image sits under the toolbar,
// centred when the window is wider than the image (the toolbar sets a minimum width).
cv::Point ImageToWindow(cv::Point imagePixel, cv::Size imageSize, int windowWidth);

// The part of the window's client area that shows the image.
cv::Rect ImageArea(cv::Size imageSize, int windowWidth);

// The main dialog's template: 321 x 104 dialog units; "Save Bmp" at (7, 83), 50 x 14.
inline const cv::Size2d kDialogSizeUnits{321, 104};
inline const cv::Rect2d kSaveButtonUnits{7, 83, 50, 14};

// The centre of a control given in dialog units, in pixels of a dialog client area of
// `clientSize`: the units' size in pixels depends on the dialog's font, so it is taken from
// the measured client size.
cv::Point ControlCentre(const cv::Rect2d& controlUnits, cv::Size clientSize);

} // namespace varnel::e2e
