// The folder a recording goes into: DIR with its rgb/ and depth/ folders.
#pragma once

#include <filesystem>
#include <string>

namespace varnel::record {

inline constexpr const char* kColourFolder = "rgb";
inline constexpr const char* kDepthFolder = "depth";

// Makes `folder` (and its parents) when it does not exist, then its rgb/ and
// depth/ folders. An existing folder must be empty, unless `force`: then a
// recording already in it (the files in rgb/ and depth/ and the three index
// files) is removed, so that the new one is not mixed with it; anything else
// in the folder is left alone. Returns one line saying what failed, or empty.
[[nodiscard]] std::string PrepareOutputFolder(const std::filesystem::path& folder, bool force);

} // namespace varnel::record
