// What a piece of code prints on standard output, read back through
// GoogleTest's capture of the file descriptor, with the C library's buffer
// flushed first so that printf's lines are in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace varnel::test {

template <typename TCode> std::string PrintedBy(TCode&& code) {
    testing::internal::CaptureStdout();
    std::forward<TCode>(code)();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

} // namespace varnel::test
