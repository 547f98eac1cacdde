// Runs the YUV 4:2:2 row kernel over an image, one row at a time (or over the
// whole image at once when both images are continuous).
#include "frames/yuyv_to_bgr.h"

#include "frames/false_colour.h"
#include "yuyv_to_bgr_kernel.h"

#include <opencv2/imgproc.hpp>

#include <cstddef>
#include <cstdint>

void YuyvToBgrAvx2(const cv::Mat& yuyv, cv::Mat& bgr) {
    CV_Assert(HasAvx2() && yuyv.type() == CV_8UC2 && yuyv.dims == 2 && yuyv.cols % 2 == 0);
    bgr.create(yuyv.rows, yuyv.cols, CV_8UC3);
    int rows = yuyv.rows;
    std::size_t pairs = static_cast<std::size_t>(yuyv.cols) / 2;
    if (yuyv.isContinuous() && bgr.isContinuous()) {
        pairs *= static_cast<std::size_t>(rows);
        rows = 1;
    }
    for (int y = 0; y < rows; ++y) {
        YuyvRowToBgrAvx2(yuyv.ptr<std::uint8_t>(y), bgr.ptr<std::uint8_t>(y), pairs);
    }
}

void YuyvToBgr(const cv::Mat& yuyv, cv::Mat& bgr) {
    if (HasAvx2()) {
        YuyvToBgrAvx2(yuyv, bgr);
    } else {
        cv::cvtColor(yuyv, bgr, cv::COLOR_YUV2BGR_YUY2, 0);
    }
}
