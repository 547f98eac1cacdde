// ball_row.cpp: one row of the ball in YUV 4:2:2; see ball_row.h.
#include "ball_row.h"

#include "scene_model.h"
#include "yuyv.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace mv3d::sim {
namespace {

// Pixels [from, to) of the row, one pair at a time, with the same sums as
// scene::Disc::depthAt and the same colours as scene::ballColour.
void plainPixels(const BallRow& row, int from, int to) {
    for (int i = from; i < to; i += 2) {
        uint8_t bgr[6];
        for (int k = 0; k < 2; ++k) {
            const int j = i + k;
            uint8_t* px = bgr + 3 * k;
            px[0] = row.roomB[j];
            px[1] = row.roomG[j];
            px[2] = row.roomR[j];
            const double du = (row.first + j + 0.5 - row.u) / row.r;
            const double d2 = du * du + row.dw2;
            if (!(d2 < 1.0))
                continue;
            const double c = std::sqrt(1.0 - d2);
            const double z = row.z - scene::Disc::kBallRadius * c;
            if (z > 0 && scene::millimetres(z) < row.depth[j]) {
                const cv::Vec3b ball = scene::ballColour(c);
                px[0] = ball[0];
                px[1] = ball[1];
                px[2] = ball[2];
            }
        }
        bgrToYuyvRow(bgr, row.yuyv + 2 * i, 2);
    }
}

// The 32-bit lanes 0 and 2 of a and of b: the low halves of the masks of
// four doubles.
__attribute__((target("avx2"))) __m128i lowHalves(__m256d mask) {
    const __m256 m = _mm256_castpd_ps(mask);
    return _mm_castps_si128(_mm_shuffle_ps(_mm256_castps256_ps128(m), _mm256_extractf128_ps(m, 1),
                                           _MM_SHUFFLE(2, 0, 2, 0)));
}

// Four pixels (every other column from x) of the ball: their colour where
// the ball is in front of the room (depth in 32-bit lanes), else the room's.
struct Four {
    __m128i b, g, r;
};

__attribute__((target("avx2"))) Four fourPixels(const BallRow& row, __m256d x, __m128i depth,
                                                __m128i roomB, __m128i roomG, __m128i roomR) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d du =
        _mm256_div_pd(_mm256_sub_pd(_mm256_add_pd(x, _mm256_set1_pd(0.5)), _mm256_set1_pd(row.u)),
                      _mm256_set1_pd(row.r));
    const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(du, du), _mm256_set1_pd(row.dw2));
    const __m256d inside = _mm256_cmp_pd(d2, one, _CMP_LT_OQ);
    const __m256d c = _mm256_sqrt_pd(_mm256_max_pd(_mm256_sub_pd(one, d2), _mm256_setzero_pd()));
    const __m256d z = _mm256_sub_pd(_mm256_set1_pd(row.z),
                                    _mm256_mul_pd(_mm256_set1_pd(scene::Disc::kBallRadius), c));
    const __m256d ahead = _mm256_and_pd(inside, _mm256_cmp_pd(z, _mm256_setzero_pd(), _CMP_GT_OQ));
    // scene::millimetres: the same sum, truncated.
    const __m128i mm = _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(z, _mm256_set1_pd(1000.0)),
                                                         _mm256_set1_pd(0.49999999999999994)));
    const __m128i onBall = _mm_and_si128(lowHalves(ahead), _mm_cmplt_epi32(mm, depth));
    // scene::ballColour: cvRound rounds in the current mode, as these do.
    const __m256d light = _mm256_add_pd(_mm256_set1_pd(0.3), _mm256_mul_pd(_mm256_set1_pd(0.7), c));
    const __m128i b = _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_set1_pd(40), light));
    const __m128i g = _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_set1_pd(90), light));
    const __m128i r = _mm256_cvtpd_epi32(_mm256_mul_pd(_mm256_set1_pd(235), light));
    return {_mm_blendv_epi8(roomB, b, onBall), _mm_blendv_epi8(roomG, g, onBall),
            _mm_blendv_epi8(roomR, r, onBall)};
}

__attribute__((target("avx2"))) __m128i clampByte(__m128i v) {
    return _mm_min_epi32(_mm_max_epi32(v, _mm_setzero_si128()), _mm_set1_epi32(255));
}

// yuyv.cpp's luma, four pixels at once.
__attribute__((target("avx2"))) __m128i luma(__m128i b, __m128i g, __m128i r) {
    const __m128i sum =
        _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(r, _mm_set1_epi32(66)),
                                    _mm_mullo_epi32(g, _mm_set1_epi32(129))),
                      _mm_add_epi32(_mm_mullo_epi32(b, _mm_set1_epi32(25)), _mm_set1_epi32(128)));
    return clampByte(_mm_add_epi32(_mm_srai_epi32(sum, 8), _mm_set1_epi32(16)));
}

// yuyv.cpp's chroma of a pair from the pair's sums, four pairs at once.
__attribute__((target("avx2"))) __m128i chroma(__m128i b, __m128i g, __m128i r, int kb, int kg,
                                               int kr) {
    const __m128i sum =
        _mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(r, _mm_set1_epi32(kr)),
                                    _mm_mullo_epi32(g, _mm_set1_epi32(kg))),
                      _mm_add_epi32(_mm_mullo_epi32(b, _mm_set1_epi32(kb)), _mm_set1_epi32(256)));
    return clampByte(_mm_add_epi32(_mm_srai_epi32(sum, 9), _mm_set1_epi32(128)));
}

// Eight bytes of a plane as four 32-bit lanes of the even pixels and four of
// the odd ones.
__attribute__((target("avx2"))) void evenOdd(const uint8_t* p, __m128i& even, __m128i& odd) {
    const __m128i v = _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    even = _mm_and_si128(v, _mm_set1_epi32(0xffff));
    odd = _mm_srli_epi32(v, 16);
}

__attribute__((target("avx2"))) void avx2Pixels(const BallRow& row) {
    const int whole = row.count - row.count % 8;
    const __m256d evenStep = _mm256_setr_pd(0, 2, 4, 6), oddStep = _mm256_setr_pd(1, 3, 5, 7);
    for (int i = 0; i < whole; i += 8) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.depth + i));
        const __m128i dEven = _mm_and_si128(d, _mm_set1_epi32(0xffff)),
                      dOdd = _mm_srli_epi32(d, 16);
        __m128i bE, bO, gE, gO, rE, rO;
        evenOdd(row.roomB + i, bE, bO);
        evenOdd(row.roomG + i, gE, gO);
        evenOdd(row.roomR + i, rE, rO);
        const __m256d x = _mm256_set1_pd(static_cast<double>(row.first + i));
        const Four e = fourPixels(row, _mm256_add_pd(x, evenStep), dEven, bE, gE, rE);
        const Four o = fourPixels(row, _mm256_add_pd(x, oddStep), dOdd, bO, gO, rO);
        const __m128i b = _mm_add_epi32(e.b, o.b), g = _mm_add_epi32(e.g, o.g),
                      r = _mm_add_epi32(e.r, o.r);
        const __m128i y0 = luma(e.b, e.g, e.r), y1 = luma(o.b, o.g, o.r);
        const __m128i cu = chroma(b, g, r, 112, -74, -38), cv = chroma(b, g, r, -18, -94, 112);
        const __m128i out =
            _mm_or_si128(_mm_or_si128(y0, _mm_slli_epi32(cu, 8)),
                         _mm_or_si128(_mm_slli_epi32(y1, 16), _mm_slli_epi32(cv, 24)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.yuyv + 2 * i), out);
    }
    plainPixels(row, whole, row.count);
}

} // namespace

bool ballRowKernelRuns(BallRowKernel kernel) {
    return kernel == BallRowKernel::Plain || __builtin_cpu_supports("avx2");
}

BallRowKernel bestBallRowKernel() {
    return ballRowKernelRuns(BallRowKernel::Avx2) ? BallRowKernel::Avx2 : BallRowKernel::Plain;
}

void drawBallRow(const BallRow& row, BallRowKernel kernel) {
    if (kernel == BallRowKernel::Avx2)
        avx2Pixels(row);
    else
        plainPixels(row, 0, row.count);
}

} // namespace mv3d::sim
