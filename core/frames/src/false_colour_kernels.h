// Row kernels of the false colour, on plain pointers so that the AVX2 one can
// live in a file that includes nothing else: no inline function compiled for
// AVX2 may end up shared with the baseline code.
#pragma once

#include <cstddef>
#include <cstdint>

// Converts `count` depth values at src into 3 * count bytes B, G, R at dst.
// With bStreaming the AVX2 kernel writes around the caches (non-temporal
// stores, where dst is 32-byte aligned).
void FalseColourRowPortable(const std::uint16_t* src, std::uint8_t* dst, std::size_t count);
void FalseColourRowAvx2(const std::uint16_t* src, std::uint8_t* dst, std::size_t count,
                        bool bStreaming);
