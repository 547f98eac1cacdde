// The progress line: on a terminal redrawn in place at most four times a
// second and ended by the summary; elsewhere only the summary, once.
#include "progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace varnel::record {
namespace {

using namespace std::chrono_literals;

// Everything written to a memory stream, as a string.
class MemoryStream {
public:
    MemoryStream() : m_file(open_memstream(&m_data, &m_size)) {}
    ~MemoryStream() {
        std::fclose(m_file);
        std::free(m_data);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    std::FILE* File() { return m_file; }
    std::string Text() {
        std::fflush(m_file);
        return std::string(m_data, m_size);
    }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_file;
};

TEST(ProgressLine, TerminalRedrawsInPlace) {
    MemoryStream out;
    ProgressLine line(out.File(), true);
    const auto t0 = ProgressLine::Clock::time_point{} + 1h;
    line.Update({1, 30.0, 1, 0}, t0);
    line.Update({2, 30.0, 2, 0}, t0 + 100ms); // too soon: not drawn
    line.Update({9, 29.5, 3, 1}, t0 + 300ms);
    line.Finish({12, 29.9, 0, 1});
    EXPECT_EQ(out.Text(), "\r1 frames written, 30.0 fps, backlog 1, dropped 0\033[K"
                          "\r9 frames written, 29.5 fps, backlog 3, dropped 1\033[K"
                          "\r12 frames written, 29.9 fps, backlog 0, dropped 1\033[K\n");
}

TEST(ProgressLine, ElsewhereOnlyTheSummary) {
    MemoryStream out;
    ProgressLine line(out.File(), false);
    const auto t0 = ProgressLine::Clock::time_point{} + 1h;
    line.Update({1, 30.0, 1, 0}, t0);
    line.Update({9, 29.5, 3, 1}, t0 + 1s);
    line.Finish({12, 29.9, 0, 1});
    EXPECT_EQ(out.Text(), "12 frames written, 29.9 fps, backlog 0, dropped 1\n");
}

// A line as wide as the terminal wraps, and every redraw then starts a new
// row: each drawn line stays narrower than the terminal, in fewer words
// first, cut only when even those do not fit.
TEST(ProgressLine, FitsANarrowTerminal) {
    struct Row {
        std::size_t columns;
        Progress progress;
        const char* drawn;
    };
    const Row rows[] = {
        {80, {120, 29.9, 2, 0}, "120 frames written, 29.9 fps, backlog 2, dropped 0"},
        {50, {120, 29.9, 2, 0}, "120 written, 29.9 fps, backlog 2, dropped 0"},
        {36, {120, 29.9, 2, 0}, "120 written, 29.9 fps, q 2, drop 0"},
        {36, {123456, 712.5, 12, 99999}, "123456 written, 712.5 fps, q 12, dr"},
        {0, {120, 29.9, 2, 0}, "120 frames written, 29.9 fps, backlog 2, dropped 0"},
    };
    for (const Row& row : rows) {
        MemoryStream out;
        ProgressLine line(out.File(), true, [&row] { return row.columns; });
        line.Update(row.progress, ProgressLine::Clock::time_point{} + 1h);
        line.Finish(row.progress);
        const std::string drawn = std::string("\r") + row.drawn + "\033[K";
        EXPECT_EQ(out.Text(), drawn + drawn + "\n") << row.columns << " columns";
        if (row.columns > 0) {
            EXPECT_LT(std::string(row.drawn).size(), row.columns);
        }
    }
}

} // namespace
} // namespace varnel::record
