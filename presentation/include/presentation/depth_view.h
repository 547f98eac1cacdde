// The depth view: shows a depth image in false colour in the window "dep",
// prints the probe readout, marks the probe point, and lets a left click in
// the window move the probe point. Interface thread only.
#pragma once

#include "mv3d_rgbd.h"

#include <opencv2/core.hpp>

// The probe point in depth-image pixels (x column, y row); only a left click
// in "dep" changes it.
extern cv::Point g_probePoint;

// The probe marker's colour, red in the picture's B, G, R order.
extern const cv::Scalar kMarkerColour;

// The conversion half of ShowDepthEntry, without any window: prints the probe
// readout and fills picture (CV_8UC3, refilled in place when it already has
// the entry's size) with the false colour, marker drawn. A malformed entry or
// one of another type prints nothing, leaves picture as it was and returns
// false.
bool MakeDepthPicture(const Mv3dImageEntry& entry, cv::Mat& picture);

// Makes the picture of one depth entry as MakeDepthPicture does and shows it,
// with the probe click attached to its window. Returns false, showing
// nothing, where MakeDepthPicture does.
[[nodiscard]] bool ShowDepthEntry(const Mv3dImageEntry& entry, cv::Mat& picture);
