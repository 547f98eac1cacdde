// The PNG settings of the recorder's files, and a writer that uses them.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace varnel::record {

// cv::imencode parameters of every file the recorder writes (see png_settings.cpp
// for why these).
[[nodiscard]] const std::vector<int>& RecordingPngSettings();

// WritePngFileWith with RecordingPngSettings(): the recorder's own file
// writer, whole or not at all.
[[nodiscard]] int WriteRecordingPng(const std::string& path, const cv::Mat& picture);

} // namespace varnel::record
