// The snapshot files a save writes into the working directory: "YYMMDD-hhmmss.png" (colour)
// and "YYMMDD-hhmmss-dep.png" (false-colour depth).
#pragma once

#include "deadline.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnel::e2e {

struct Snapshot {
    std::string baseName; // YYMMDD-hhmmss
    std::filesystem::path colourFile;
    std::filesystem::path depthFile;
    cv::Mat colour; // as read back, 8-bit BGR
    cv::Mat depth;
};

// The base name the program gives a snapshot taken at that moment, in local time.
std::string BaseNameAt(std::chrono::system_clock::time_point when);

// Waits until a pair of snapshot files with one base name is in `directory`, both complete
// PNG files that decode; files that are still being written are read again.
std::optional<Snapshot> WaitForSnapshot(const std::filesystem::path& directory, Deadline deadline);

// Whether the file starts with the PNG signature and decodes.
bool IsPng(const std::filesystem::path& file);

// Names of the regular files in a directory, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& directory);

} // namespace varnel::e2e
