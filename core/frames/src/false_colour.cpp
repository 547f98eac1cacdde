// Runs a false-colour row kernel over a depth image, one row pointer at a time
// (or over the whole image at once when both images are continuous).
#include "frames/false_colour.h"

#include "cache_size.h"
#include "false_colour_kernels.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace {

template <typename Kernel> void RunKernel(Kernel kernel, const cv::Mat& depth16, cv::Mat& bgr) {
    CV_Assert(depth16.type() == CV_16UC1 && depth16.dims == 2);
    bgr.create(depth16.rows, depth16.cols, CV_8UC3);
    int rows = depth16.rows;
    std::size_t cols = static_cast<std::size_t>(depth16.cols);
    if (depth16.isContinuous() && bgr.isContinuous()) {
        cols *= static_cast<std::size_t>(rows);
        rows = 1;
    }
    for (int y = 0; y < rows; ++y) {
        kernel(depth16.ptr<std::uint16_t>(y), bgr.ptr<std::uint8_t>(y), cols);
    }
}

} // namespace

bool HasAvx2() {
    static const bool bHasAvx2 = IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != FALSE;
    return bHasAvx2;
}

static std::size_t FalseColourStreamingBytes() {
    // Plain stores read each destination line before writing it; that read is
    // nearly free while the picture (kept from frame to frame) and its source
    // stay in the last-level cache, and then the window's copy that follows
    // finds the picture there too (the benchmarks' rows with each policy
    // forced, docs/PERFORMANCE.md). The cache is shared with other cores and
    // with the rest of the frame, hence only half of it.
    static const std::size_t s_nBytes = LastLevelCacheBytes() / 2;
    return s_nBytes;
}

void FalseColourPortable(const cv::Mat& depth16, cv::Mat& bgr) {
    RunKernel(FalseColourRowPortable, depth16, bgr);
}

FalseColourStores FalseColourStoresFor(std::size_t nPictureBytes) {
    return nPictureBytes >= FalseColourStreamingBytes() ? kStoresStreaming : kStoresPlain;
}

void FalseColourAvx2(const cv::Mat& depth16, cv::Mat& bgr, FalseColourStores stores) {
    CV_Assert(HasAvx2());
    const bool bStreaming = stores == kStoresStreaming;
    RunKernel([bStreaming](const std::uint16_t* src, std::uint8_t* dst,
                           std::size_t count) { FalseColourRowAvx2(src, dst, count, bStreaming); },
              depth16, bgr);
}

void FalseColour(const cv::Mat& depth16, cv::Mat& bgr) {
    if (HasAvx2()) {
        FalseColourAvx2(depth16, bgr, FalseColourStoresFor(depth16.total() * 3));
    } else {
        FalseColourPortable(depth16, bgr);
    }
}
