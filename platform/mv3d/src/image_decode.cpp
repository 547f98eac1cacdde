// image_decode.cpp: PNG and JPEG decoding; see image_decode.h.
#include "image_decode.h"

#include "yuyv.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace mv3d::sim {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// libpng reports errors (a file cut short, a bad checksum) through the first,
// and warnings (an odd colour profile, which real recordings carry) through
// the second, which lets the decode go on.
void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Reads the PNG in `f` into `rows` (one pointer a row, `size` rows) after
// `setUp` has chosen the transforms; true when it decoded to `channels`
// channels of `bitDepth` bits at `size`. The caller's objects live outside
// this function, so the error jump skips no destructor.
template <typename SetUp>
bool ReadPng(std::FILE* f, Size size, int channels, int bitDepth, png_bytep* rows, SetUp setUp) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    volatile bool ok = false; // set after the jump point, read after a jump
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_info(png, info);
        setUp(png, info);
        // An interlaced file (Adam7) is as valid as a plain one: libpng
        // assembles its seven passes into the rows.
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_image_width(png, info) == size.width &&
            png_get_image_height(png, info) == size.height &&
            png_get_channels(png, info) == channels && png_get_bit_depth(png, info) == bitDepth) {
            png_read_image(png, rows);
            png_read_end(png, nullptr);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

std::vector<png_bytep> RowPointers(uint8_t* first, Size size, std::size_t rowBytes) {
    std::vector<png_bytep> rows(size.height);
    for (uint32_t y = 0; y < size.height; ++y) {
        rows[y] = first + y * rowBytes;
    }
    return rows;
}

bool DecodeColourPng(std::FILE* f, Size size, std::vector<uint8_t>& bgr) {
    std::vector<png_bytep> rows = RowPointers(bgr.data(), size, std::size_t{size.width} * 3);
    return ReadPng(f, size, 3, 8, rows.data(), [](png_structp png, png_infop info) {
        const png_byte type = png_get_color_type(png, info);
        png_set_expand(png); // palette and low-bit grey to 8 bits, transparency to alpha
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
            png_set_gray_to_rgb(png);
        }
        png_set_bgr(png);
    });
}

// libjpeg's error manager, jumping back instead of exiting; warnings (a file
// cut short is one) count as errors, and nothing is printed.
struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void JpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}
void JpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0) { // a warning
        std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
    }
}

bool DecodeColourJpeg(std::FILE* f, Size size, std::vector<uint8_t>& bgr) {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = JpegError;
    errors.mgr.emit_message = JpegMessage;
    volatile bool ok = false; // set after the jump point, read after a jump
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        if (cinfo.output_width == size.width && cinfo.output_height == size.height &&
            cinfo.output_components == 3) {
            while (cinfo.output_scanline < cinfo.output_height) {
                JSAMPROW row = bgr.data() + std::size_t{cinfo.output_scanline} * size.width * 3;
                jpeg_read_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_decompress(&cinfo);
            ok = true;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

} // namespace

bool DecodeDepthPng(const std::filesystem::path& file, Size size, uint16_t* depth) {
    const File f(std::fopen(file.c_str(), "rb"));
    if (!f) {
        return false;
    }
    std::vector<png_bytep> rows =
        RowPointers(reinterpret_cast<uint8_t*>(depth), size, std::size_t{size.width} * 2);
    return ReadPng(f.get(), size, 1, 16, rows.data(), [](png_structp png, png_infop) {
        png_set_swap(png); // PNG stores 16-bit samples big-endian; ours are little-endian
    });
}

bool DecodeColour(const std::filesystem::path& file, Size size, uint8_t* yuyv,
                  std::vector<uint8_t>& bgr) {
    const File f(std::fopen(file.c_str(), "rb"));
    if (!f) {
        return false;
    }
    const int first = std::fgetc(f.get());
    std::rewind(f.get());
    bgr.resize(std::size_t{size.width} * size.height * 3);
    const bool ok =
        first == 0x89 ? DecodeColourPng(f.get(), size, bgr) : DecodeColourJpeg(f.get(), size, bgr);
    if (!ok) {
        return false;
    }
    for (uint32_t y = 0; y < size.height; ++y) {
        BgrToYuyvRow(bgr.data() + std::size_t{y} * size.width * 3,
                     yuyv + std::size_t{y} * size.width * 2, static_cast<int>(size.width));
    }
    return true;
}

} // namespace mv3d::sim
