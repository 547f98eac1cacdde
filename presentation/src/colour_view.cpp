// The colour view.
#include "presentation/colour_view.h"

#include "presentation/frame_record.h"

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

const cv::Mat& ConvertColourEntry(const Mv3dImageEntry& entry) {
    static const cv::Mat s_none;
    // Kept across frames: the conversion refills it in place when the size
    // stays the same, and the window copies what it shows.
    static cv::Mat s_bgr;

    const cv::Mat yuv = WrapColourImage(entry);
    if (yuv.empty()) {
        return s_none;
    }
    cv::cvtColor(yuv, s_bgr, cv::COLOR_YUV2BGR_YUY2, 0);
    return s_bgr;
}

const cv::Mat& ShowColourEntry(const Mv3dImageEntry& entry) {
    const cv::Mat& bgr = ConvertColourEntry(entry);
    if (bgr.empty()) {
        return bgr;
    }
    cv::imshow("main", bgr);
    cv::waitKey(1);
    return bgr;
}
