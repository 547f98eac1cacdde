// The size of the processor's last-level cache, which decides how large a
// picture a kernel can write with plain stores before they start to cost a
// read of every destination line from memory.
#pragma once

#include <cstddef>

// Bytes of the largest cache the platform describes for the processor, or a
// cautious guess when it describes none.
std::size_t LastLevelCacheBytes();
