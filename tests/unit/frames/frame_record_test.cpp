// Reading the frame record: how many entries are served, and each entry
// wrapped over the library's pixels without a copy, or empty when malformed.
#include "frames/frame_record.h"

#include "guarded_frame_record.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

// Only the fields passed in are set; value-initialising leaves the rest zero. The entry keeps the
// bare pointer, so the pixels must outlive it and any matrix wrapped over it.
Mv3dImageEntry Entry(std::uint32_t type, std::uint32_t width, std::uint32_t height, void* data) {
    Mv3dImageEntry entry{};
    entry.imageType = type;
    entry.width = width;
    entry.height = height;
    entry.data = data;
    return entry;
}

TEST(FrameRecordTest, ServesTheCountButNeverMoreThanTen) {
    struct Case {
        std::uint32_t count, served;
    };
    // Both sides of the limit are covered, 9 and 10 as they are and 11 cut to 10. The largest
    // 32-bit count is there because, read as a signed int, it would be -1 and slip under a limit
    // of ten.
    const Case cases[] = {{0, 0},   {1, 1},   {2, 2},   {9, 9},
                          {10, 10}, {11, 10}, {12, 10}, {0xFFFFFFFFu, 10}};
    for (const Case& c : cases) {
        Mv3dFrameRecord frame{};
        frame.imageCount = c.count;
        EXPECT_EQ(ServedImageCount(frame), c.served) << c.count;
    }
}

TEST(FrameRecordTest, CountAboveTenReadsNothingBeyondTheTenthEntry) {
    varnel::test::GuardedFrameRecord record;
    Mv3dFrameRecord& frame = record.Frame();
    std::uint16_t pixels[10] = {};
    // The count claims two entries more than the loop below fills.
    frame.imageCount = 12;
    for (int i = 0; i < 10; ++i) {
        pixels[i] = static_cast<std::uint16_t>(100 + i);
        // Each entry is a 1 x 1 picture over its own element, so the value read back tells which
        // entry was served: entry 3 must read 103.
        frame.images[i] = Entry(kDepthImageType, 1, 1, &pixels[i]);
    }
    const std::uint32_t count = ServedImageCount(frame);
    // This has to stop the test, since the loop below indexes the entries up to this count.
    ASSERT_EQ(count, 10u);
    for (std::uint32_t i = 0; i < count; ++i) {
        const cv::Mat depth = WrapDepthImage(frame.images[i]);
        // An empty matrix has no pixel to read, so the test must end here before at() is called.
        ASSERT_FALSE(depth.empty()) << i;
        EXPECT_EQ(depth.at<std::uint16_t>(0, 0), 100 + i);
    }
}

TEST(FrameRecordTest, WrapsEachServedTypeOverItsPixelsWithoutCopy) {
    std::uint16_t depthPixels[3 * 4] = {};
    std::uint8_t colourPixels[2 * 6 * 2] = {};
    // Width and height differ in both entries, so swapping them would show in the rows and columns
    // below.
    const Mv3dImageEntry depthEntry = Entry(kDepthImageType, 4, 3, depthPixels);
    const Mv3dImageEntry colourEntry = Entry(kColourImageType, 6, 2, colourPixels);

    const cv::Mat depth = WrapDepthImage(depthEntry);
    EXPECT_EQ(depth.type(), CV_16UC1);
    EXPECT_EQ(depth.rows, 3);
    EXPECT_EQ(depth.cols, 4);
    // Rows are taken as packed, with no padding: 4 pixels of 2 bytes make a step of 8, and the
    // colour row further down 6 pixels of 2 bytes, 12.
    EXPECT_EQ(depth.step, 4 * sizeof(std::uint16_t));
    EXPECT_EQ(static_cast<void*>(depth.data), static_cast<void*>(depthPixels));

    const cv::Mat colour = WrapColourImage(colourEntry);
    EXPECT_EQ(colour.type(), CV_8UC2);
    EXPECT_EQ(colour.rows, 2);
    EXPECT_EQ(colour.cols, 6);
    EXPECT_EQ(colour.step, 6u * 2u);
    EXPECT_EQ(static_cast<void*>(colour.data), static_cast<void*>(colourPixels));

    // Each view takes only its own type.
    EXPECT_TRUE(WrapColourImage(depthEntry).empty());
    EXPECT_TRUE(WrapDepthImage(colourEntry).empty());
}

TEST(FrameRecordTest, MalformedOrForeignEntriesReadAsEmpty) {
    // Entries with a pixel address that must never be touched: if any of them
    // were wrapped, the test would see a non-empty matrix.
    static std::uint8_t pixels[16];
    struct Case {
        const char* what;
        Mv3dImageEntry entry;
    };
    // Both types go through both wrappers, so in each case one wrapper meets its own type and has
    // to refuse the entry for its size or missing pixels, not for its type.
    for (std::uint32_t type : {kDepthImageType, kColourImageType}) {
        const Case cases[] = {
            {"zero width", Entry(type, 0, 4, pixels)},
            {"zero height", Entry(type, 4, 0, pixels)},
            {"zero size", Entry(type, 0, 0, pixels)},
            {"no pixels", Entry(type, 2, 2, nullptr)},
            {"width beyond an int", Entry(type, 0x80000000u, 1, pixels)},
            {"height beyond an int", Entry(type, 1, 0x80000000u, pixels)},
            {"both at their maximum", Entry(type, 0xFFFFFFFFu, 0xFFFFFFFFu, pixels)},
        };
        for (const Case& c : cases) {
            EXPECT_TRUE(WrapDepthImage(c.entry).empty()) << c.what << " type " << type;
            EXPECT_TRUE(WrapColourImage(c.entry).empty()) << c.what << " type " << type;
        }
    }
    // Size and pixels are valid here, so the type alone must make both wrappers refuse.
    for (std::uint32_t type : {0u, MV3D_IMAGE_POINT_CLOUD, 0x011000B9u, 0x02100033u}) {
        EXPECT_TRUE(WrapDepthImage(Entry(type, 2, 2, pixels)).empty()) << type;
        EXPECT_TRUE(WrapColourImage(Entry(type, 2, 2, pixels)).empty()) << type;
    }
    // The largest size a matrix can count is still taken.
    EXPECT_FALSE(WrapDepthImage(Entry(kDepthImageType, INT_MAX, 1, pixels)).empty());
}

} // namespace
