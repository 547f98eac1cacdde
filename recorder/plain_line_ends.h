// The viewer's console lines end in "\r\n", as its platform's do; the
// recorder's standard error is read by shells and scripts, where a line ends
// in "\n" alone.
#pragma once

#include <cstdio>
#include <functional>

namespace varnel::record {

// Runs `print` into a memory stream, then writes its text to `out` with each
// "\r\n" made "\n".
void PrintWithPlainLineEnds(std::FILE* out, const std::function<void(std::FILE*)>& print);

} // namespace varnel::record
