// A picture of the pixel kernels compared byte for byte with the one it must equal, the first
// difference named.
#pragma once

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

inline testing::AssertionResult SameBytes(const cv::Mat& actual, const cv::Mat& expected) {
    if (actual.type() != CV_8UC3 || actual.size() != expected.size()) {
        return testing::AssertionFailure() << "type " << actual.type() << " size " << actual.size()
                                           << ", expected " << expected.size();
    }
    for (int y = 0; y < expected.rows; ++y) {
        for (int x = 0; x < expected.cols; ++x) {
            if (actual.at<cv::Vec3b>(y, x) != expected.at<cv::Vec3b>(y, x)) {
                return testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y
                       << "): " << actual.at<cv::Vec3b>(y, x) << " instead of "
                       << expected.at<cv::Vec3b>(y, x);
            }
        }
    }
    return testing::AssertionSuccess();
}
