// Reading the frame record. A malformed entry reads as empty, so that the
// views skip it exactly like an entry of a type they do not serve.
#include "frames/frame_record.h"

#include <algorithm>
#include <climits>

namespace {

cv::Mat WrapEntry(const Mv3dImageEntry& entry, std::uint32_t type, int matType) {
    if (entry.imageType != type || entry.data == nullptr || entry.width == 0 || entry.height == 0) {
        return cv::Mat();
    }
    // A matrix counts its rows and columns in ints.
    if (entry.width > INT_MAX || entry.height > INT_MAX) {
        return cv::Mat();
    }
    return cv::Mat(static_cast<int>(entry.height), static_cast<int>(entry.width), matType,
                   entry.data);
}

} // namespace

std::uint32_t ServedImageCount(const Mv3dFrameRecord& frame) {
    return std::min<std::uint32_t>(frame.imageCount, MV3D_MAX_IMAGES);
}

cv::Mat WrapDepthImage(const Mv3dImageEntry& entry) {
    return WrapEntry(entry, kDepthImageType, CV_16UC1);
}

cv::Mat WrapColourImage(const Mv3dImageEntry& entry) {
    // YUV 4:2:2 carries pixels in pairs that share U and V: the conversion
    // reads whole pairs, so an odd width would read past the entry's last row.
    if (entry.width % 2 != 0) {
        return cv::Mat();
    }
    return WrapEntry(entry, kColourImageType, CV_8UC2);
}
