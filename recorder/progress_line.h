// The progress line on the standard error: redrawn in place while recording
// when it is a terminal, otherwise printed once, as the summary at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace varnel::record {

struct Progress {
    std::uint64_t written = 0; // frames whose files are complete
    double fps = 0;            // frames written per second of recording
    std::size_t backlog = 0;   // frames handed to the writers, not yet in the index
    std::uint64_t dropped = 0; // frames the writers had no room for
};

// "120 frames written, 29.9 fps, backlog 2, dropped 0"; given a width, the
// longest of the line's shorter forms that is narrower, cut if none is.
std::string FormatProgress(const Progress& progress);
std::string FormatProgress(const Progress& progress, std::size_t width);

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    // The terminal's width in columns; 0: unknown.
    using Columns = std::function<std::size_t()>;

    // `redraw`: the stream is a terminal, so the line may be redrawn in
    // place, narrower than `columns` (by default the width of `out`'s
    // terminal, asked at each redraw), since a line that fills the last
    // column wraps and every redraw would then start a new row.
    ProgressLine(std::FILE* out, bool redraw, Columns columns = {});

    // Redraws the line if it is redrawn in place and was not drawn in the
    // last quarter of a second.
    void Update(const Progress& progress, Clock::time_point now);

    // The final line, ended by "\n".
    void Finish(const Progress& progress);

private:
    std::string Fitted(const Progress& progress) const;

    std::FILE* m_out;
    bool m_redraw;
    Columns m_columns;
    bool m_drawn = false;
    Clock::time_point m_lastDraw{};
};

} // namespace varnel::record
