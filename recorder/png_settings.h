// The PNG settings of the recorder's files, and a writer that uses them.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace varnel::record {

// cv::imencode parameters of every file the recorder writes (see png_settings.cpp
// for why these).
[[nodiscard]] const std::vector<int>& RecordingPngSettings();

// Writes picture as a PNG file at path with the given cv::imencode
// parameters, whole or not at all (WriteWholeFile). Returns 0, or the errno
// value of the failure: EIO when the picture cannot be encoded, ENOMEM when
// memory for its bytes runs out. Safe to call from any thread.
[[nodiscard]] int WritePngWith(const std::string& path, const cv::Mat& picture,
                               const std::vector<int>& settings);

// WritePngWith with RecordingPngSettings(): the recorder's own file writer.
[[nodiscard]] int WriteRecordingPng(const std::string& path, const cv::Mat& picture);

} // namespace varnel::record
