// Plain line ends; see plain_line_ends.h.
#include "plain_line_ends.h"

#include <cstdlib>
#include <string>

namespace varnel::record {

void PrintWithPlainLineEnds(std::FILE* out, const std::function<void(std::FILE*)>& print) {
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&data, &size);
    if (memory == nullptr) {
        print(out); // the lines as they are rather than none
        return;
    }
    print(memory);
    std::fclose(memory);
    std::string text(data, size);
    std::free(data);
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
        text.erase(at, 1);
    }
    std::fwrite(text.data(), 1, text.size(), out);
}

} // namespace varnel::record
