// Reads the last-level cache size. Under virtual machines the processor's own
// description (which the C library reports) can be far off: this machine's
// says 256 MiB for a 32 MiB cache, so the kernel's view in sysfs comes first.
#include "cache_size.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// A cache level's size in sysfs reads "32768K" (or "8M").
std::size_t ReadSysfsSize(const std::string& path) {
    std::FILE* pFile = std::fopen(path.c_str(), "r");
    if (pFile == nullptr) {
        return 0;
    }
    unsigned long nValue = 0;
    char unit = '\0';
    const int nRead = std::fscanf(pFile, "%lu%c", &nValue, &unit);
    std::fclose(pFile);
    if (nRead < 1) {
        return 0;
    }
    const std::size_t nScale = unit == 'K' ? 1024 : unit == 'M' ? 1024 * 1024 : 1;
    return static_cast<std::size_t>(nValue) * nScale;
}

std::size_t SysfsLastLevelBytes() {
    std::size_t nBest = 0;
    for (int index = 0; index < 8; ++index) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index);
        const std::size_t nSize = ReadSysfsSize(dir + "/size");
        if (nSize > nBest) {
            nBest = nSize;
        }
    }
    return nBest;
}

// The size of a core's second-level cache on current desktop processors.
constexpr std::size_t kGuessBytes = std::size_t{2} << 20;

} // namespace

std::size_t LastLevelCacheBytes() {
    if (const std::size_t nSysfs = SysfsLastLevelBytes(); nSysfs != 0) {
        return nSysfs;
    }
    for (const int name : {_SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
        if (const long nBytes = sysconf(name); nBytes > 0) {
            return static_cast<std::size_t>(nBytes);
        }
    }
    return kGuessBytes;
}
