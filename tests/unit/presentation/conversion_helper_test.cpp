// The conversion helper: what it hands back is what the conversion makes in
// place on the caller's thread, cycle after cycle into the same memory; a
// malformed entry and a Finish with nothing started give false; a conversion
// still running when the helper is destroyed is waited for.
#include "presentation/colour_view.h"
#include "presentation/conversion_helper.h"
#include "presentation/frame_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

cv::Mat RandomYuyv(int rows, int cols, unsigned variant) {
    cv::Mat yuyv(rows, cols, CV_8UC2);
    std::mt19937 random(variant);
    for (auto it = yuyv.begin<cv::Vec2b>(); it != yuyv.end<cv::Vec2b>(); ++it) {
        *it = cv::Vec2b(static_cast<uchar>(random()), static_cast<uchar>(random()));
    }
    return yuyv;
}

Mv3dImageEntry ColourEntry(cv::Mat& yuyv) {
    Mv3dImageEntry entry{};
    entry.imageType = kColourImageType;
    entry.width = static_cast<std::uint32_t>(yuyv.cols);
    entry.height = static_cast<std::uint32_t>(yuyv.rows);
    entry.data = yuyv.data;
    entry.dataLength = static_cast<std::uint32_t>(yuyv.total() * yuyv.elemSize());
    return entry;
}

bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST(ConversionHelperTest, HandsBackWhatTheConversionMakesInTheSameMemory) {
    CConversionHelper helper;
    cv::Mat bgr;
    const uchar* pKept = nullptr;
    for (unsigned frame = 0; frame < 5; ++frame) {
        cv::Mat yuyv = RandomYuyv(48, 64, frame);
        const Mv3dImageEntry entry = ColourEntry(yuyv);
        helper.Start(entry, bgr);
        ASSERT_TRUE(helper.Finish()) << "frame " << frame;
        cv::Mat expected;
        ASSERT_TRUE(ConvertColourEntry(entry, expected));
        EXPECT_TRUE(SameBytes(bgr, expected)) << "frame " << frame;
        if (frame == 0) {
            pKept = bgr.data;
        }
        EXPECT_EQ(bgr.data, pKept) << "frame " << frame << " reallocated the picture";
    }
}

TEST(ConversionHelperTest, MalformedEntryAndNothingStartedGiveFalse) {
    CConversionHelper helper;
    EXPECT_FALSE(helper.Finish());

    cv::Mat yuyv = RandomYuyv(4, 6, 1);
    Mv3dImageEntry odd = ColourEntry(yuyv);
    odd.width = 5; // pixel pairs cannot cover an odd width
    cv::Mat bgr(2, 2, CV_8UC3, cv::Scalar(1, 2, 3));
    helper.Start(odd, bgr);
    EXPECT_FALSE(helper.Finish());
    EXPECT_EQ(bgr.size(), cv::Size(2, 2)) << "a malformed entry must leave the picture alone";
    // Finished once: a second Finish has nothing to wait for.
    EXPECT_FALSE(helper.Finish());
}

TEST(ConversionHelperTest, DestroyingWaitsForTheConversionInProgress) {
    cv::Mat yuyv = RandomYuyv(1080, 1920, 2);
    const Mv3dImageEntry entry = ColourEntry(yuyv);
    cv::Mat bgr;
    {
        CConversionHelper helper;
        helper.Start(entry, bgr);
    }
    cv::Mat expected;
    ASSERT_TRUE(ConvertColourEntry(entry, expected));
    EXPECT_TRUE(SameBytes(bgr, expected));
}

} // namespace
