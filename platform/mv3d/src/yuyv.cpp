// yuyv.cpp: BGR to packed YUV 4:2:2; see yuyv.h.
#include "yuyv.h"

#include <algorithm>
#include <cstdint>

namespace mv3d::sim {
namespace {

// Converts BGR rows to YUYV in integer arithmetic, two pixels at a time: each keeps its own luma,
// and both share one averaged chroma pair.
uint8_t ClampByte(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// White gives (220 * 255 + 128) >> 8 = 219, plus 16 is 235; black gives 16.
int Luma(int b, int g, int r) {
    return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16;
}

} // namespace

void BgrToYuyvRow(const uint8_t* in, uint8_t* out, int pixels) {
    for (int x = 0; x < pixels; x += 2, in += 6, out += 4) {
        const int b0 = in[0], g0 = in[1], r0 = in[2];
        const int b1 = in[3], g1 = in[4], r1 = in[5];
        const int b = b0 + b1, g = g0 + g1, r = r0 + r1; // twice the pair's mean
        out[0] = ClampByte(Luma(b0, g0, r0));
        // The sums are doubled, hence a shift by 9 rather than 8, with 256 as the rounding half.
        out[1] = ClampByte(((-38 * r - 74 * g + 112 * b + 256) >> 9) + 128);
        out[2] = ClampByte(Luma(b1, g1, r1));
        out[3] = ClampByte(((112 * r - 94 * g - 18 * b + 256) >> 9) + 128);
    }
}

void BgrToYuyv(const cv::Mat& bgr, cv::Mat& yuyv) {
    CV_Assert(bgr.type() == CV_8UC3 && yuyv.type() == CV_8UC2 && bgr.size() == yuyv.size() &&
              bgr.cols % 2 == 0);
    // Going row by row respects any padding between rows.
    for (int y = 0; y < bgr.rows; ++y) {
        BgrToYuyvRow(bgr.ptr<uint8_t>(y), yuyv.ptr<uint8_t>(y), bgr.cols);
    }
}

} // namespace mv3d::sim
