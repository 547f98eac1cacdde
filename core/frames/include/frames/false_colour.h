// False colour for depth images: each 16-bit depth value becomes one B, G, R
// pixel whose channels are three overlapping byte windows of the value:
// blue = bits 0-7, green = bits 4-11, red = bits 8-15. No scaling, clipping or
// lookup table.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>

// Fills bgr (made CV_8UC3 of depth16's size; its memory is reused when it
// already has that size and type) from depth16 (CV_16UC1). Every output byte
// is written. Picks the fastest kernel this processor runs.
void FalseColour(const cv::Mat& depth16, cv::Mat& bgr);

// How the AVX2 kernel writes: plain stores, or streaming (non-temporal)
// stores around the caches.
enum FalseColourStores { kStoresPlain, kStoresStreaming };

// The kernels behind FalseColour, byte-identical to each other and to it, each
// filling bgr as FalseColour does. The AVX2 one may only be called where
// HasAvx2() is true.
void FalseColourPortable(const cv::Mat& depth16, cv::Mat& bgr);
void FalseColourAvx2(const cv::Mat& depth16, cv::Mat& bgr, FalseColourStores stores);
bool HasAvx2();

// The stores FalseColour has the AVX2 kernel use for a picture of that many
// bytes: plain while it fits its share of the last-level cache, streaming
// beyond.
FalseColourStores FalseColourStoresFor(std::size_t nPictureBytes);
