// PNG files written whole or not at all.
#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <string>
#include <vector>

// Writes picture as a PNG file at path. The bytes are those cv::imwrite would
// write; they go to a temporary file in the same folder, every write and the
// close are checked, and only then is the file renamed to path, replacing an
// earlier file of that name. On any failure the temporary file is removed and
// path is left as it was: no file, or the earlier one, whole. Returns 0, or the errno value of the
// failure (EIO when the picture cannot be encoded, ENOMEM when memory for its bytes runs out). Safe
// to call from any thread.
[[nodiscard]] int WritePngFile(const std::string& path, const cv::Mat& picture);

// WritePngFile with the image library's PNG parameters (cv::imencode's
// IMWRITE_PNG_* pairs); an empty list is its defaults, as WritePngFile writes.
[[nodiscard]] int WritePngFileWith(const std::string& path, const cv::Mat& picture,
                                   const std::vector<int>& params);

// Writes nBytes from pData as the file at path, whole or not at all, in the
// same way: a temporary file beside it, every write, the flush to disk and the
// close checked, then the rename. Returns 0 or the errno value of the failure.
// Safe to call from any thread.
[[nodiscard]] int WriteWholeFile(const std::string& path, const void* pData, std::size_t nBytes);
