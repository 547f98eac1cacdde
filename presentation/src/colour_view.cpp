// The colour view.
#include "presentation/colour_view.h"

#include "frames/frame_record.h"
#include "frames/yuyv_to_bgr.h"

#include <opencv2/highgui.hpp>

bool ConvertColourEntry(const Mv3dImageEntry& entry, cv::Mat& bgr) {
    const cv::Mat yuv = WrapColourImage(entry);
    if (yuv.empty()) {
        return false;
    }
    // The same bytes as cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_YUY2, 0), in
    // a third of its time at one thread where the processor has AVX2, and a
    // large picture half on a helper thread: the picture is shown sooner.
    YuyvToBgrShared(yuv, bgr);
    return true;
}

bool ShowColourEntry(const Mv3dImageEntry& entry, cv::Mat& bgr) {
    if (!ConvertColourEntry(entry, bgr)) {
        return false;
    }
    cv::imshow("main", bgr);
    cv::waitKey(1);
    return true;
}
