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

// Mouse callback of the window "dep": a left-button press moves the probe
// point to (x, y); every other event is ignored.
void OnDepthMouse(int event, int x, int y, int flags, void* userdata);

// The conversion half of ShowDepthEntry, without any window: prints the probe
// readout and makes the false-colour picture with the marker drawn. Same
// memory and the same empty matrix for a malformed entry as ShowDepthEntry.
const cv::Mat& MakeDepthPicture(const Mv3dImageEntry& entry);

// Shows one depth entry and hands back the false-colour picture it showed,
// marker drawn. The picture's memory is reused by the next depth image. A
// malformed entry or one of another type shows nothing and hands back an
// empty matrix.
const cv::Mat& ShowDepthEntry(const Mv3dImageEntry& entry);
