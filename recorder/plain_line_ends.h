// The viewer's console lines end in "\r\n", as its platform's do; the
// recorder's standard error is read by shells and scripts, where a line ends
// in "\n" alone.
#pragma once

#include <cstdio>

namespace varnel::record {

// A stream that writes what it is given to `out` at once, with each "\r\n"
// made "\n". Close it with std::fclose; `out` stays open. Returns `out` itself
// when no such stream can be made (the lines as they are rather than none).
[[nodiscard]] std::FILE* OpenPlainLineEnds(std::FILE* out);

} // namespace varnel::record
