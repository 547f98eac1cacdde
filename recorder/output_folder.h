// The folder a recording goes into: DIR with its rgb/ and depth/ folders.
#pragma once

#include <filesystem>
#include <string>

namespace varnel::record {

inline constexpr const char* kColourFolder = "rgb";
inline constexpr const char* kDepthFolder = "depth";

// Makes `folder` (and its parents) when it does not exist, then its rgb/ and
// depth/ folders. An existing folder must be empty, unless `force`. Removes
// nothing. Returns one line saying what failed, or empty.
[[nodiscard]] std::string PrepareOutputFolder(const std::filesystem::path& folder, bool force);

// Removes a recording already in `folder` (the files in rgb/ and depth/, the
// index files and the description), so that the new one is not mixed with
// it; anything else in the folder is left alone. Called with the new
// recording's first frame in hand, so that a camera that sends none leaves
// the old one as it was. Returns one line saying what failed, or empty.
[[nodiscard]] std::string RemoveOldRecording(const std::filesystem::path& folder);

} // namespace varnel::record
