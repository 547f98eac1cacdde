// Reads the last-level cache size from the processor information the
// platform gives: the largest cache it describes.
#include "cache_size.h"

#include <windows.h>

#include <vector>

namespace {

// The size of a core's second-level cache on current desktop processors.
constexpr std::size_t kGuessBytes = std::size_t{2} << 20;

} // namespace

std::size_t LastLevelCacheBytes() {
    DWORD nLength = 0;
    if (GetLogicalProcessorInformation(nullptr, &nLength) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || nLength == 0) {
        return kGuessBytes;
    }
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> records(
        nLength / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!GetLogicalProcessorInformation(records.data(), &nLength)) {
        return kGuessBytes;
    }
    std::size_t nBest = 0;
    for (const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& record : records) {
        if (record.Relationship == RelationCache && record.Cache.Size > nBest) {
            nBest = record.Cache.Size;
        }
    }
    return nBest != 0 ? nBest : kGuessBytes;
}
