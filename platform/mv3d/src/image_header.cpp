// image_header.cpp: PNG and JPEG headers; see image_header.h.
#include "image_header.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>

namespace mv3d::sim {
namespace {

uint32_t BigEndian(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// PNG: the 8-byte signature, then the IHDR chunk: length, "IHDR", width,
// height, bit depth, colour type.
std::optional<ImageHeader> PngHeader(std::istream& in) {
    std::array<unsigned char, 26> b{};
    if (!in.read(reinterpret_cast<char*>(b.data()), b.size())) {
        return std::nullopt;
    }
    constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!std::equal(std::begin(kSignature), std::end(kSignature), b.begin()) ||
        BigEndian(&b[12], 4) != BigEndian(reinterpret_cast<const unsigned char*>("IHDR"), 4)) {
        return std::nullopt;
    }
    ImageHeader h;
    h.size = {BigEndian(&b[16], 4), BigEndian(&b[20], 4)};
    h.bitDepth = b[24] == 16 ? 16 : 8; // 1, 2 and 4 bits are handed out as 8
    switch (b[25]) {
    case 0:
        h.channels = 1;
        break; // grey
    case 2:
        h.channels = 3;
        break; // RGB
    case 3:
        h.channels = 3;
        break; // palette, handed out as BGR
    case 4:
        h.channels = 2;
        break; // grey and alpha
    case 6:
        h.channels = 4;
        break; // RGBA
    default:
        return std::nullopt;
    }
    return h;
}

// JPEG: markers from the start of image on; the first start-of-frame marker
// (C0 to CF, except C4, C8 and CC, which are not frames) holds precision,
// height, width and components. Other segments are skipped by their length.
std::optional<ImageHeader> JpegHeader(std::istream& in) {
    unsigned char soi[2];
    if (!in.read(reinterpret_cast<char*>(soi), 2) || soi[0] != 0xff || soi[1] != 0xd8) {
        return std::nullopt;
    }
    for (;;) {
        int c = in.get();
        if (c != 0xff) {
            return std::nullopt;
        }
        while (c == 0xff) { // fill bytes
            c = in.get();
        }
        if (c == EOF) {
            return std::nullopt;
        }
        const int marker = c;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
            continue; // no length
        }
        if (marker == 0xd9 || marker == 0xda) {
            return std::nullopt; // end of image or scan data before any frame
        }
        unsigned char len[2];
        if (!in.read(reinterpret_cast<char*>(len), 2)) {
            return std::nullopt;
        }
        const uint32_t length = BigEndian(len, 2);
        if (length < 2) {
            return std::nullopt;
        }
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (!frame) {
            in.seekg(length - 2, std::ios::cur);
            continue;
        }
        unsigned char f[6];
        if (length < 8 || !in.read(reinterpret_cast<char*>(f), 6)) {
            return std::nullopt;
        }
        ImageHeader h;
        h.bitDepth = f[0] > 8 ? 16 : 8;
        h.size = {BigEndian(&f[3], 2), BigEndian(&f[1], 2)};
        h.channels = f[5];
        return h;
    }
}

} // namespace

std::optional<ImageHeader> ReadImageHeader(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    const int first = in.peek();
    std::optional<ImageHeader> h = first == 0x89 ? PngHeader(in) : JpegHeader(in);
    if (h && (h->size.width == 0 || h->size.height == 0 || h->channels < 1)) {
        return std::nullopt;
    }
    return h;
}

} // namespace mv3d::sim
