// Pictures of uniform noise over a type's whole range, the same for the same
// variant: inputs whose every pixel differs from its neighbours, so that a
// conversion that reads the wrong pixel, row or channel shows.
#pragma once

#include <opencv2/core.hpp>

#include <cstdint>

namespace varnel::test {

// `type` is an 8-bit or 16-bit unsigned matrix type (CV_8UC3, CV_8UC2,
// CV_16UC1...).
cv::Mat RandomImage(cv::Size size, int type, std::uint64_t variant);

} // namespace varnel::test
