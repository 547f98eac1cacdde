// The least viewer's two pictures.
#include "least_pictures.h"

#include "frames/false_colour.h"
#include "frames/frame_record.h"

#include <opencv2/imgproc.hpp>

namespace bench {

// Both makers wrap the entry first and return false with the picture untouched when the wrap is
// empty, so a caller can try them in turn.
bool MakeLeastDepthPicture(const Mv3dImageEntry& entry, cv::Mat& picture) {
    const cv::Mat depth = WrapDepthImage(entry);
    if (depth.empty()) {
        return false;
    }
    FalseColour(depth, picture);
    // Drawn last, or the false colour would paint over it.
    cv::circle(picture, cv::Point(0, 0), 10, cv::Scalar(0, 0, 255), 2);
    return true;
}

bool MakeLeastColourPicture(const Mv3dImageEntry& entry, cv::Mat& picture) {
    const cv::Mat yuv = WrapColourImage(entry);
    if (yuv.empty()) {
        return false;
    }
    cv::cvtColor(yuv, picture, cv::COLOR_YUV2BGR_YUY2);
    return true;
}

} // namespace bench
