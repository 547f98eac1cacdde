// The colour conversion against the image library's own, byte for byte: every
// combination of Y, U and V once, every width the frame handler accepts up to
// a few vector blocks with odd heights, camera sizes, and rows with gaps; on
// the calling thread alone, and shared with the conversion helper.
#include "frames/false_colour.h"
#include "frames/yuyv_to_bgr.h"

#include "picture_sizes.h"
#include "same_bytes.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Conversion {
    const char* name;
    std::function<void(const cv::Mat&, cv::Mat&)> run;
    bool needsAvx2;
};

const Conversion kConversions[] = {
    {"Chosen", YuyvToBgr, false},
    {"Avx2", YuyvToBgrAvx2, true},
    {"Shared", YuyvToBgrShared, false},
};

void PrintTo(const Conversion& conversion, std::ostream* os) {
    *os << conversion.name;
}

class YuyvToBgrTest : public testing::TestWithParam<Conversion> {
protected:
    void SetUp() override {
        if (GetParam().needsAvx2 && !HasAvx2()) {
            GTEST_SKIP() << "this processor has no AVX2";
        }
    }
};

cv::Mat Expected(const cv::Mat& yuyv) {
    cv::Mat bgr;
    cv::cvtColor(yuyv, bgr, cv::COLOR_YUV2BGR_YUY2, 0);
    return bgr;
}

cv::Mat RandomYuyv(int rows, int cols, unsigned variant) {
    cv::Mat yuyv(rows, cols, CV_8UC2);
    std::mt19937 random(variant);
    for (int y = 0; y < rows; ++y) {
        auto* row = yuyv.ptr<std::uint8_t>(y);
        for (int x = 0; x < 2 * cols; ++x) {
            row[x] = static_cast<std::uint8_t>(random());
        }
    }
    return yuyv;
}

TEST_P(YuyvToBgrTest, EveryCombinationOfLumaAndChromaMatchesTheImageLibrary) {
    // Pair p carries U = p & 0xFF, V = (p >> 8) & 0xFF and the luma values
    // p >> 16 and (p >> 16) + 128: 2^23 pairs meet all 2^24 triples.
    cv::Mat yuyv(4096, 4096, CV_8UC2);
    auto* pair = yuyv.ptr<std::uint8_t>(0);
    for (std::uint32_t p = 0; p < (1u << 23); ++p, pair += 4) {
        pair[0] = static_cast<std::uint8_t>(p >> 16);
        pair[1] = static_cast<std::uint8_t>(p);
        pair[2] = static_cast<std::uint8_t>((p >> 16) + 128);
        pair[3] = static_cast<std::uint8_t>(p >> 8);
    }
    cv::Mat bgr;
    GetParam().run(yuyv, bgr);
    EXPECT_TRUE(SameBytes(bgr, Expected(yuyv)));
}

TEST_P(YuyvToBgrTest, MatchesTheImageLibraryForEveryAcceptedWidth) {
    // Even widths from one pair to past three vector blocks, with the last
    // pairs of each row left to the plain loop; odd and single-row heights.
    for (int width = 2; width <= picture_sizes::kMaxWidth; width += 2) {
        for (int height : picture_sizes::kHeights) {
            const cv::Mat yuyv = RandomYuyv(height, width, 100u * width + height);
            // Memory left from a frame of the same size must be overwritten.
            cv::Mat bgr(height, width, CV_8UC3, cv::Scalar(0xCD, 0xCD, 0xCD));
            const uchar* reused = bgr.data;
            GetParam().run(yuyv, bgr);
            EXPECT_EQ(bgr.data, reused) << width << "x" << height;
            EXPECT_TRUE(SameBytes(bgr, Expected(yuyv))) << width << "x" << height;
        }
    }
}

TEST_P(YuyvToBgrTest, MatchesTheImageLibraryOnCameraSizedPictures) {
    // The camera's sizes, one with an odd height and a width that leaves a
    // tail, and flat extremes, where saturation decides every byte.
    for (const cv::Size& size : picture_sizes::kCameraSizes) {
        if (size.width % 2 != 0) {
            continue; // no whole pairs
        }
        const cv::Mat yuyv = RandomYuyv(size.height, size.width, 9u);
        cv::Mat bgr;
        GetParam().run(yuyv, bgr);
        EXPECT_TRUE(SameBytes(bgr, Expected(yuyv))) << size;
    }
    for (const cv::Scalar& flat : {cv::Scalar(0, 0), cv::Scalar(255, 255), cv::Scalar(255, 0),
                                   cv::Scalar(16, 128), cv::Scalar(235, 240)}) {
        const cv::Mat yuyv(9, 70, CV_8UC2, flat);
        cv::Mat bgr;
        GetParam().run(yuyv, bgr);
        EXPECT_TRUE(SameBytes(bgr, Expected(yuyv))) << flat;
    }
}

TEST_P(YuyvToBgrTest, ReadsAndWritesRowsWithGaps) {
    // A colour view into a wider image and a picture inside a wider buffer:
    // neither is continuous, so each row is taken on its own.
    const cv::Mat wide = RandomYuyv(9, 80, 3);
    cv::Mat canvas(9, 90, CV_8UC3, cv::Scalar(1, 2, 3));
    for (int width : picture_sizes::kCutOutWidths) {
        if (width % 2 != 0) {
            continue; // no whole pairs
        }
        const cv::Mat yuyv = wide(cv::Rect(4, 1, width, 7));
        cv::Mat bgr = canvas(cv::Rect(5, 2, width, 7));
        GetParam().run(yuyv, bgr);
        EXPECT_TRUE(SameBytes(bgr, Expected(yuyv))) << width;
        // Nothing written outside the picture's own rows.
        EXPECT_EQ(canvas.at<cv::Vec3b>(2, 4), cv::Vec3b(1, 2, 3)) << width;
        EXPECT_EQ(canvas.at<cv::Vec3b>(2, 5 + width), cv::Vec3b(1, 2, 3)) << width;
        EXPECT_EQ(canvas.at<cv::Vec3b>(1, 5), cv::Vec3b(1, 2, 3)) << width;
    }
    // A camera-sized cut-out, large enough to be shared out by rows, with an
    // odd number of them.
    const cv::Mat large = RandomYuyv(1101, 2000, 4);
    const cv::Mat yuyv = large(cv::Rect(40, 10, 1920, 1081));
    cv::Mat bgr;
    GetParam().run(yuyv, bgr);
    EXPECT_TRUE(SameBytes(bgr, Expected(yuyv))) << "1920x1081 cut out";
}

// Callers on several threads at once (the recorder's writers, or a viewer's
// snapshot beside its frames): each gets its own picture whole, whether the
// helper took its half or it converted all of it itself.
TEST(SharedConversionTest, CallersAtOnceEachGetTheirOwnPictureWhole) {
    constexpr int kCallers = 3;
    constexpr int kRounds = 12;
    std::vector<cv::Mat> inputs;
    std::vector<cv::Mat> expected;
    for (int i = 0; i < kCallers; ++i) {
        inputs.push_back(RandomYuyv(1080, 1920, 20u + i));
        expected.push_back(Expected(inputs.back()));
    }
    std::vector<int> wrong(kCallers, 0);
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        callers.emplace_back([&, i] {
            for (int round = 0; round < kRounds; ++round) {
                cv::Mat bgr;
                YuyvToBgrShared(inputs[i], bgr);
                if (!SameBytes(bgr, expected[i])) {
                    ++wrong[i];
                }
            }
        });
    }
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(kCallers, 0)) << "pictures converted wrongly, per caller";
}

INSTANTIATE_TEST_SUITE_P(Conversions, YuyvToBgrTest, testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<Conversion>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
