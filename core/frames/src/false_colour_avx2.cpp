// The AVX2 row kernel of the false colour. Only this function is compiled for
// AVX2; the caller checks the processor first.
//
// 32 depth values (64 bytes in) become 96 bytes out, written as three 32-byte
// stores. Each 16-byte half of an output register needs at most six
// consecutive values, loaded as one 16-byte piece starting at that value, so
// every in-lane byte shuffle finds its bytes in its own lane.
#include "false_colour_kernels.h"

#include <immintrin.h>

namespace {

// Output half c (bytes 16c..16c+15 of the 96) takes its values from a 16-byte
// load starting at value kLoadStart[c]; all loads stay inside the 32 values.
constexpr int kLoadStart[6] = {0, 5, 8, 16, 21, 24};

// Shuffle masks for the depth bytes (blue from the low byte, red from the
// high byte) and for the shifted words (green from their low byte); -128
// yields zero so that the two shuffles can be OR-ed.
struct Masks {
    alignas(32) signed char depth[3][32];
    alignas(32) signed char green[3][32];
};

constexpr Masks MakeMasks() {
    Masks m{};
    for (int half = 0; half < 6; ++half) {
        for (int j = 0; j < 16; ++j) {
            const int byte = 16 * half + j;
            const int value = byte / 3 - kLoadStart[half];
            const int channel = byte % 3;
            signed char& d = m.depth[half / 2][16 * (half % 2) + j];
            signed char& g = m.green[half / 2][16 * (half % 2) + j];
            d = channel == 0   ? static_cast<signed char>(2 * value)
                : channel == 2 ? static_cast<signed char>(2 * value + 1)
                               : -128;
            g = channel == 1 ? static_cast<signed char>(2 * value) : -128;
        }
    }
    return m;
}

constexpr Masks kMasks = MakeMasks();

} // namespace

__attribute__((target("avx2"))) void FalseColourRowAvx2(const std::uint16_t* src, std::uint8_t* dst,
                                                        std::size_t count, bool bStreaming) {
    const __m256i depthMask[3] = {
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kMasks.depth[0])),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kMasks.depth[1])),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kMasks.depth[2]))};
    const __m256i greenMask[3] = {
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kMasks.green[0])),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kMasks.green[1])),
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kMasks.green[2]))};

    // Streaming stores need 32-byte aligned addresses.
    const bool bStream = bStreaming && reinterpret_cast<std::uintptr_t>(dst) % 32 == 0;
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const std::uint16_t* s = src + i;
        __m256i* d = reinterpret_cast<__m256i*>(dst + 3 * i);
        for (int k = 0; k < 3; ++k) {
            const __m128i lo =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + kLoadStart[2 * k]));
            const __m128i hi =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + kLoadStart[2 * k + 1]));
            const __m256i values = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
            const __m256i shifted = _mm256_srli_epi16(values, 4);
            const __m256i out = _mm256_or_si256(_mm256_shuffle_epi8(values, depthMask[k]),
                                                _mm256_shuffle_epi8(shifted, greenMask[k]));
            if (bStream) {
                _mm256_stream_si256(d + k, out);
            } else {
                _mm256_storeu_si256(d + k, out);
            }
        }
    }
    if (bStream) {
        _mm_sfence();
    }
    for (; i < count; ++i) {
        const std::uint16_t v = src[i];
        dst[3 * i + 0] = static_cast<std::uint8_t>(v);
        dst[3 * i + 1] = static_cast<std::uint8_t>(v >> 4);
        dst[3 * i + 2] = static_cast<std::uint8_t>(v >> 8);
    }
}
