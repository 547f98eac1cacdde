// Runs the YUV 4:2:2 row kernel over an image, one row at a time (or over the
// whole image at once when both images are continuous), on the calling thread
// or shared with the conversion helper.
#include "frames/yuyv_to_bgr.h"

#include "frames/conversion_helper.h"
#include "frames/false_colour.h"
#include "yuyv_to_bgr_kernel.h"

#include <opencv2/imgproc.hpp>

#include <cstddef>
#include <cstdint>

namespace {

// Below this many pixels the helper's wake-up would take about as long as the
// half it takes over.
constexpr std::size_t kMinSharedPixels = std::size_t{1280} * 720;

// The AVX2 kernel's run over the picture, made for it (one row of all its
// pairs when neither image has gaps).
SRowRun Avx2Run(const cv::Mat& yuyv, cv::Mat& bgr) {
    CV_Assert(HasAvx2() && yuyv.type() == CV_8UC2 && yuyv.dims == 2 && yuyv.cols % 2 == 0);
    bgr.create(yuyv.rows, yuyv.cols, CV_8UC3);
    SRowRun run;
    run.kernel = YuyvRowToBgrAvx2;
    run.pSrc = yuyv.ptr<std::uint8_t>(0);
    run.pDst = bgr.ptr<std::uint8_t>(0);
    run.nRows = static_cast<std::size_t>(yuyv.rows);
    run.nPairs = static_cast<std::size_t>(yuyv.cols) / 2;
    run.nSrcStep = yuyv.step[0];
    run.nDstStep = bgr.step[0];
    run.nSrcPairBytes = 4;
    run.nDstPairBytes = 6;
    if (yuyv.isContinuous() && bgr.isContinuous()) {
        run.nPairs *= run.nRows;
        run.nRows = 1;
    }
    return run;
}

} // namespace

void YuyvToBgrAvx2(const cv::Mat& yuyv, cv::Mat& bgr) {
    Avx2Run(yuyv, bgr).RunHere();
}

void YuyvToBgr(const cv::Mat& yuyv, cv::Mat& bgr) {
    if (HasAvx2()) {
        YuyvToBgrAvx2(yuyv, bgr);
    } else {
        cv::cvtColor(yuyv, bgr, cv::COLOR_YUV2BGR_YUY2, 0);
    }
}

void YuyvToBgrShared(const cv::Mat& yuyv, cv::Mat& bgr) {
    // The helper is started only once a picture is large enough to share.
    CConversionHelper* pHelper = nullptr;
    if (HasAvx2() && yuyv.total() >= kMinSharedPixels) {
        pHelper = CConversionHelper::Instance();
    }
    if (pHelper == nullptr) {
        YuyvToBgr(yuyv, bgr);
        return;
    }
    pHelper->Run(Avx2Run(yuyv, bgr));
}
