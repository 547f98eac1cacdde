// The portable row kernel of the false colour: plain C++, which the compiler
// may vectorise for the baseline processor.
#include "false_colour_kernels.h"

void FalseColourRowPortable(const std::uint16_t* src, std::uint8_t* dst, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t v = src[i];
        dst[3 * i + 0] = static_cast<std::uint8_t>(v);      // bits 0-7
        dst[3 * i + 1] = static_cast<std::uint8_t>(v >> 4); // bits 4-11
        dst[3 * i + 2] = static_cast<std::uint8_t>(v >> 8); // bits 8-15
    }
}
