// The depth view.
#include "presentation/depth_view.h"

#include "frames/false_colour.h"
#include "frames/frame_record.h"
#include "presentation/probe_readout.h"

#include <opencv2/highgui.hpp>
#include <opencv2/highgui/highgui_c.h>
#include <opencv2/imgproc.hpp>

cv::Point g_probePoint(0, 0);
const cv::Scalar kMarkerColour(0, 0, 255, 0);

namespace {

const char kDepthWindow[] = "dep";

} // namespace

// Mouse callback of the window "dep": a left-button press moves the probe
// point to (x, y); every other event is ignored.
static void OnDepthMouse(int event, int x, int y, int /*flags*/, void* /*userdata*/) {
    if (event == cv::EVENT_LBUTTONDOWN) {
        g_probePoint = cv::Point(x, y);
    }
}

bool MakeDepthPicture(const Mv3dImageEntry& entry, cv::Mat& picture) {
    const cv::Mat depth = WrapDepthImage(entry);
    if (depth.empty()) {
        return false;
    }
    // The picture is made before anything is printed, so that an image too
    // large to show leaves no readout line behind.
    picture.create(depth.rows, depth.cols, CV_8UC3);
    PrintProbeReadout(depth, g_probePoint);
    FalseColour(depth, picture);
    cv::circle(picture, g_probePoint, 10, kMarkerColour, 2, cv::LINE_8, 0);
    return true;
}

bool ShowDepthEntry(const Mv3dImageEntry& entry, cv::Mat& picture) {
    if (!MakeDepthPicture(entry, picture)) {
        return false;
    }
    cv::imshow(kDepthWindow, picture);
    // The window may have been closed and made again by imshow: attach the
    // probe click to whichever window now carries the name.
    cvNamedWindow(kDepthWindow, 1);
    cvSetMouseCallback(kDepthWindow, OnDepthMouse, nullptr);
    cv::waitKey(1);
    return true;
}
