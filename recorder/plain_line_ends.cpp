// Plain line ends; see plain_line_ends.h.
#include "plain_line_ends.h"

#include <sys/types.h>

#include <string>

namespace varnel::record {
namespace {

struct PlainLineEnds {
    std::FILE* out;
    bool heldReturn = false; // a "\r" that may begin a "\r\n"
};

ssize_t Write(void* cookie, const char* data, std::size_t size) {
    auto& stream = *static_cast<PlainLineEnds*>(cookie);
    std::string text;
    text.reserve(size + 1);
    for (std::size_t at = 0; at < size; ++at) {
        const char c = data[at];
        if (stream.heldReturn && c != '\n') {
            text += '\r';
        }
        stream.heldReturn = c == '\r';
        if (!stream.heldReturn) {
            text += c;
        }
    }
    std::fwrite(text.data(), 1, text.size(), stream.out);
    std::fflush(stream.out);
    return static_cast<ssize_t>(size);
}

int Close(void* cookie) {
    auto* stream = static_cast<PlainLineEnds*>(cookie);
    if (stream->heldReturn) {
        std::fputc('\r', stream->out);
        std::fflush(stream->out);
    }
    delete stream;
    return 0;
}

} // namespace

std::FILE* OpenPlainLineEnds(std::FILE* out) {
    auto* stream = new PlainLineEnds{out};
    std::FILE* plain =
        fopencookie(stream, "w", cookie_io_functions_t{nullptr, Write, nullptr, Close});
    if (plain == nullptr) {
        delete stream;
        return out;
    }
    // Each line reaches `out` as it is printed, as on an unbuffered stderr.
    std::setvbuf(plain, nullptr, _IOLBF, 0);
    return plain;
}

} // namespace varnel::record
