// The row kernel of the YUV 4:2:2 conversion, on plain pointers so that the
// AVX2 code lives in a file that includes nothing else (no inline function
// compiled for AVX2 may end up shared with the baseline code).
#pragma once

#include <cstddef>
#include <cstdint>

// Converts `pairs` pixel pairs (4 bytes Y0 U Y1 V each) at src into
// 6 * pairs bytes B, G, R, B, G, R at dst.
void YuyvRowToBgrAvx2(const std::uint8_t* src, std::uint8_t* dst, std::size_t pairs);
