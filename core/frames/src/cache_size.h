// The size of the processor's last-level cache, which decides how large a
// picture a kernel can write with plain stores before they start to cost a
// read of every destination line from memory.
#pragma once

#include <cstddef>

// Bytes of the largest cache the kernel reports for the first processor
// (sysfs), or the C library's figure, or a cautious guess when neither says.
std::size_t LastLevelCacheBytes();
