// The false colour: the entry point and each kernel (the AVX2 one with each of
// its store policies) against a table of depth values, and byte for byte
// against the straightforward loop for every width modulo 32, continuous or
// not.
#include "frames/false_colour.h"

#include "picture_sizes.h"
#include "reference_pictures.h"
#include "same_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>

namespace {

struct Kernel {
    const char* name;
    std::function<void(const cv::Mat&, cv::Mat&)> run;
    bool needsAvx2;
};

// The entry point, and each kernel directly with each of its store policies.
const Kernel kKernels[] = {
    {"Chosen", FalseColour, false},
    {"Portable", FalseColourPortable, false},
    {"Avx2PlainStores", [](const cv::Mat& d, cv::Mat& b) { FalseColourAvx2(d, b, kStoresPlain); },
     true},
    {"Avx2StreamingStores",
     [](const cv::Mat& d, cv::Mat& b) { FalseColourAvx2(d, b, kStoresStreaming); }, true},
};

void PrintTo(const Kernel& kernel, std::ostream* os) {
    *os << kernel.name;
}

class FalseColourTest : public testing::TestWithParam<Kernel> {
protected:
    void SetUp() override {
        if (GetParam().needsAvx2 && !HasAvx2()) {
            GTEST_SKIP() << "this processor has no AVX2";
        }
    }
};

cv::Mat RandomDepth(int rows, int cols, unsigned variant) {
    std::mt19937 random(variant);
    cv::Mat depth(rows, cols, CV_16UC1);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            depth.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(random());
        }
    }
    return depth;
}

TEST_P(FalseColourTest, MapsValuesToOverlappingByteWindows) {
    struct Case {
        std::uint16_t value;
        uchar b, g, r;
    };
    const Case cases[] = {
        {0x0000, 0x00, 0x00, 0x00}, {0xFFFF, 0xFF, 0xFF, 0xFF}, {0x0ABC, 0xBC, 0xAB, 0x0A},
        {0x1000, 0x00, 0x00, 0x10}, {0x0FFF, 0xFF, 0xFF, 0x0F}, {0x0100, 0x00, 0x10, 0x01},
        {0x0010, 0x10, 0x01, 0x00}, {0x0001, 0x01, 0x00, 0x00}, {0x8000, 0x00, 0x00, 0x80},
        {0x1234, 0x34, 0x23, 0x12}, {0xF00F, 0x0F, 0x00, 0xF0}, {0x00FF, 0xFF, 0x0F, 0x00},
    };
    // One row long enough that the vector loop, not only its tail, meets
    // every value: the table repeated, then shifted by one.
    cv::Mat depth(2, 40, CV_16UC1);
    for (int i = 0; i < depth.cols; ++i) {
        depth.at<std::uint16_t>(0, i) = cases[i % std::size(cases)].value;
        depth.at<std::uint16_t>(1, i) = cases[(i + 1) % std::size(cases)].value;
    }
    cv::Mat bgr;
    GetParam().run(depth, bgr);
    ASSERT_EQ(bgr.type(), CV_8UC3);
    ASSERT_EQ(bgr.size(), depth.size());
    for (int y = 0; y < depth.rows; ++y) {
        for (int x = 0; x < depth.cols; ++x) {
            const Case& c = cases[(x + y) % std::size(cases)];
            EXPECT_EQ(bgr.at<cv::Vec3b>(y, x), cv::Vec3b(c.b, c.g, c.r))
                << "value 0x" << std::hex << c.value << " at column " << std::dec << x;
        }
    }
}

TEST_P(FalseColourTest, MatchesTheStraightforwardLoopForEveryWidth) {
    for (int width = 1; width <= picture_sizes::kMaxWidth; ++width) {
        for (int height : picture_sizes::kHeights) {
            const cv::Mat depth = RandomDepth(height, width, 1000u * width + height);
            // Memory left from a frame of the same size must be overwritten.
            cv::Mat bgr(height, width, CV_8UC3, cv::Scalar(0xCD, 0xCD, 0xCD));
            const uchar* reused = bgr.data;
            GetParam().run(depth, bgr);
            EXPECT_EQ(bgr.data, reused) << width << "x" << height;
            EXPECT_TRUE(SameBytes(bgr, ReferenceFalseColour(depth))) << width << "x" << height;
        }
    }
}

TEST_P(FalseColourTest, MatchesTheStraightforwardLoopOnCameraSizedPictures) {
    // Camera-sized pictures; some sizes leave a tail after the last full
    // block of 32 pixels, one is a single short row.
    for (const cv::Size& size : picture_sizes::kCameraSizes) {
        const cv::Mat depth = RandomDepth(size.height, size.width, 5u);
        cv::Mat bgr(size, CV_8UC3, cv::Scalar(0xCD, 0xCD, 0xCD));
        GetParam().run(depth, bgr);
        EXPECT_TRUE(SameBytes(bgr, ReferenceFalseColour(depth))) << size;
    }
}

TEST_P(FalseColourTest, ReadsAndWritesRowsWithGaps) {
    // A depth view into a wider image and a picture inside a wider buffer:
    // neither is continuous, so each row is taken on its own.
    // Streaming stores need aligned rows, which these are not: the kernel
    // must fall back to plain ones.
    const cv::Mat wide = RandomDepth(9, 80, 7);
    cv::Mat canvas(9, 90, CV_8UC3, cv::Scalar(1, 2, 3));
    for (int width : picture_sizes::kCutOutWidths) {
        const cv::Mat depth = wide(cv::Rect(3, 1, width, 7));
        cv::Mat bgr = canvas(cv::Rect(5, 2, width, 7));
        GetParam().run(depth, bgr);
        EXPECT_TRUE(SameBytes(bgr, ReferenceFalseColour(depth))) << width;
        // Nothing written outside the picture's own rows.
        EXPECT_EQ(canvas.at<cv::Vec3b>(2, 4), cv::Vec3b(1, 2, 3)) << width;
        EXPECT_EQ(canvas.at<cv::Vec3b>(2, 5 + width), cv::Vec3b(1, 2, 3)) << width;
        EXPECT_EQ(canvas.at<cv::Vec3b>(1, 5), cv::Vec3b(1, 2, 3)) << width;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FalseColourTest, testing::ValuesIn(kKernels),
                         [](const testing::TestParamInfo<Kernel>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
