// The AVX2 row kernel of the YUV 4:2:2 conversion. Only this function is
// compiled for AVX2; the caller checks the processor first.
//
// The arithmetic is the image library's, exactly: with y = max(0, Y - 16),
// u = U - 128, v = V - 128 and 20 fractional bits,
//   B = sat((1220542 y + 2116026 u + 2^19) >> 20)
//   G = sat((1220542 y - 409993 u - 852492 v + 2^19) >> 20)
//   R = sat((1220542 y + 1673527 v + 2^19) >> 20)
// where sat clamps to 0..255 and >> is an arithmetic shift. Every sum fits a
// 32-bit integer, so each 32-bit lane carries one pixel pair (its four input
// bytes) through the whole computation.
#include "yuyv_to_bgr_kernel.h"

#include <immintrin.h>

namespace {

constexpr int kShift = 20;
constexpr int kHalf = 1 << (kShift - 1);
constexpr int kCy = 1220542;
constexpr int kCub = 2116026;
constexpr int kCug = -409993;
constexpr int kCvg = -852492;
constexpr int kCvr = 1673527;

std::uint8_t Saturate(int value) {
    return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// One pair the plain way: the rows' last pairs, fewer than a vector's worth.
void ConvertPair(const std::uint8_t* src, std::uint8_t* dst) {
    const int u = src[1] - 128;
    const int v = src[3] - 128;
    const int buv = kHalf + kCub * u;
    const int guv = kHalf + kCug * u + kCvg * v;
    const int ruv = kHalf + kCvr * v;
    for (int k = 0; k < 2; ++k) {
        const int luma = src[2 * k];
        const int y = (luma > 16 ? luma - 16 : 0) * kCy;
        dst[3 * k + 0] = Saturate((y + buv) >> kShift);
        dst[3 * k + 1] = Saturate((y + guv) >> kShift);
        dst[3 * k + 2] = Saturate((y + ruv) >> kShift);
    }
}

// After the packs below, each 128-bit lane holds, for its four pairs k,
// q1 = B0[k] G0[k] R0[k] B1[k] and q2 = G1[k] R1[k] (four bytes per row of
// names). These masks pick the lane's 24 output bytes, pair by pair
// B0 G0 R0 B1 G1 R1: the first 16 from q1 | q2, the last 8 likewise; -128
// gives zero so that the two shuffles can be OR-ed.
struct Masks {
    alignas(32) signed char firstFromQ1[32];
    alignas(32) signed char firstFromQ2[32];
    alignas(32) signed char lastFromQ1[32];
    alignas(32) signed char lastFromQ2[32];
};

constexpr Masks MakeMasks() {
    Masks m{};
    for (int lane = 0; lane < 2; ++lane) {
        for (int j = 0; j < 16; ++j) {
            const int at = 16 * lane + j;
            m.firstFromQ1[at] = m.firstFromQ2[at] = m.lastFromQ1[at] = m.lastFromQ2[at] = -128;
        }
        for (int out = 0; out < 24; ++out) {
            const int pair = out / 6;
            const int channel = out % 6; // B0 G0 R0 B1 G1 R1
            const bool bFromQ1 = channel < 4;
            const auto source =
                static_cast<signed char>(bFromQ1 ? 4 * channel + pair : 4 * (channel - 4) + pair);
            const int at = 16 * lane + (out < 16 ? out : out - 16);
            if (out < 16) {
                (bFromQ1 ? m.firstFromQ1 : m.firstFromQ2)[at] = source;
            } else {
                (bFromQ1 ? m.lastFromQ1 : m.lastFromQ2)[at] = source;
            }
        }
    }
    return m;
}

constexpr Masks kMasks = MakeMasks();

__attribute__((target("avx2"))) __m256i LoadMask(const signed char* bytes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

// One output channel of eight pairs, before saturation.
__attribute__((target("avx2"))) __m256i Channel(__m256i luma, __m256i chroma) {
    return _mm256_srai_epi32(_mm256_add_epi32(luma, chroma), kShift);
}

} // namespace

__attribute__((target("avx2"))) void YuyvRowToBgrAvx2(const std::uint8_t* src, std::uint8_t* dst,
                                                      std::size_t pairs) {
    // Y bytes lose 16 (saturating at 0); U and V bytes get their top bit
    // flipped, which read as signed bytes makes them U - 128 and V - 128.
    const __m256i lumaFloor = _mm256_set1_epi32(0x00100010);
    const __m256i chromaFlip = _mm256_set1_epi32(static_cast<int>(0x80008000u));
    const __m256i lowByte = _mm256_set1_epi32(0xFF);
    const __m256i half = _mm256_set1_epi32(kHalf);
    const __m256i cy = _mm256_set1_epi32(kCy);
    const __m256i cub = _mm256_set1_epi32(kCub);
    const __m256i cug = _mm256_set1_epi32(kCug);
    const __m256i cvg = _mm256_set1_epi32(kCvg);
    const __m256i cvr = _mm256_set1_epi32(kCvr);
    const __m256i firstFromQ1 = LoadMask(kMasks.firstFromQ1);
    const __m256i firstFromQ2 = LoadMask(kMasks.firstFromQ2);
    const __m256i lastFromQ1 = LoadMask(kMasks.lastFromQ1);
    const __m256i lastFromQ2 = LoadMask(kMasks.lastFromQ2);

    std::size_t i = 0;
    for (; i + 8 <= pairs; i += 8) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
        x = _mm256_xor_si256(_mm256_subs_epu8(x, lumaFloor), chromaFlip);
        // The rounding half rides on the luma terms, which every channel adds.
        const __m256i y0 =
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(x, lowByte), cy), half);
        const __m256i y1 = _mm256_add_epi32(
            _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(x, 16), lowByte), cy), half);
        const __m256i u = _mm256_srai_epi32(_mm256_slli_epi32(x, 16), 24);
        const __m256i v = _mm256_srai_epi32(x, 24);
        const __m256i buv = _mm256_mullo_epi32(u, cub);
        const __m256i guv =
            _mm256_add_epi32(_mm256_mullo_epi32(u, cug), _mm256_mullo_epi32(v, cvg));
        const __m256i ruv = _mm256_mullo_epi32(v, cvr);
        // Saturating packs: 32 to 16 bits, then 16 to 8 bits unsigned, clamp
        // to 0..255 exactly as the scalar Saturate does.
        const __m256i p1 = _mm256_packs_epi32(Channel(y0, buv), Channel(y0, guv));
        const __m256i p2 = _mm256_packs_epi32(Channel(y0, ruv), Channel(y1, buv));
        const __m256i p3 = _mm256_packs_epi32(Channel(y1, guv), Channel(y1, ruv));
        const __m256i q1 = _mm256_packus_epi16(p1, p2);
        const __m256i q2 = _mm256_packus_epi16(p3, p3);
        const __m256i first = _mm256_or_si256(_mm256_shuffle_epi8(q1, firstFromQ1),
                                              _mm256_shuffle_epi8(q2, firstFromQ2));
        const __m256i last = _mm256_or_si256(_mm256_shuffle_epi8(q1, lastFromQ1),
                                             _mm256_shuffle_epi8(q2, lastFromQ2));
        std::uint8_t* d = dst + 6 * i;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(first));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_castsi256_si128(last));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 24), _mm256_extracti128_si256(first, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 40), _mm256_extracti128_si256(last, 1));
    }
    for (; i < pairs; ++i) {
        ConvertPair(src + 4 * i, dst + 6 * i);
    }
}
