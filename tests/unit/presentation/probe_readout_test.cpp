// The probe readout line: the value at row y, column x, unsigned, and -1 for a
// point outside the image without reading outside it.
#include "presentation/probe_readout.h"

#include "captured_stdout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string CapturedReadout(const cv::Mat& depth16, cv::Point probe) {
    return varnel::test::PrintedBy([&] { PrintProbeReadout(depth16, probe); });
}

TEST(ProbeReadoutTest, PrintsTheValueAtRowYColumnX) {
    // Every pixel distinct, and a 3x5 image, so that swapping x and y shows.
    cv::Mat depth(3, 5, CV_16UC1);
    for (int y = 0; y < depth.rows; ++y) {
        for (int x = 0; x < depth.cols; ++x) {
            depth.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(100 * y + x);
        }
    }
    depth.at<std::uint16_t>(2, 3) = 0xFFFF;
    depth.at<std::uint16_t>(1, 4) = 0x8000;
    struct Case {
        cv::Point probe;
        const char* line;
    };
    const Case cases[] = {
        {{0, 0}, "x=0 y=0 value=0\n"},     {{4, 0}, "x=4 y=0 value=4\n"},
        {{1, 2}, "x=1 y=2 value=201\n"},   {{3, 2}, "x=3 y=2 value=65535\n"},
        {{4, 1}, "x=4 y=1 value=32768\n"}, {{0, 2}, "x=0 y=2 value=200\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CapturedReadout(depth, c.probe), c.line);
    }
}

TEST(ProbeReadoutTest, PointOutsideTheImageReadsNothingAndPrintsMinusOne) {
    // The image is a view whose neighbours hold a value that must never show.
    cv::Mat canvas(6, 8, CV_16UC1, cv::Scalar(4242));
    cv::Mat depth = canvas(cv::Rect(2, 2, 4, 3));
    depth.setTo(7);
    struct Case {
        cv::Point probe;
        const char* line;
    };
    const Case cases[] = {
        {{4, 0}, "x=4 y=0 value=-1\n"},   {{0, 3}, "x=0 y=3 value=-1\n"},
        {{-1, 0}, "x=-1 y=0 value=-1\n"}, {{0, -1}, "x=0 y=-1 value=-1\n"},
        {{3, 2}, "x=3 y=2 value=7\n"},    {{100000, -7}, "x=100000 y=-7 value=-1\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CapturedReadout(depth, c.probe), c.line);
    }
    EXPECT_EQ(CapturedReadout(cv::Mat(), cv::Point(0, 0)), "x=0 y=0 value=-1\n");
}

} // namespace
