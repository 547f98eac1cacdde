// latency_pairing.cpp: see latency_pairing.h.
#include "latency_pairing.h"

namespace varnel::bench {

// Pairs puts with frames by passing one frame along: a fetch replaces the newest, a show copies it
// into the window's pending slot, and the first put of matching size empties that slot.
void PicturePairing::Fetched(std::uint64_t frameNumber, std::uint64_t stampUs) {
    m_newest = Frame{frameNumber, stampUs};
}

void PicturePairing::Shown(std::string_view window, int width, int height) {
    Window* found = nullptr;
    for (std::size_t i = 0; i < m_windowCount; ++i) {
        if (m_windows[i].name == window) {
            found = &m_windows[i];
        }
    }
    if (found == nullptr) {
        if (m_windowCount == kMaxWindows) {
            return;
        }
        found = &m_windows[m_windowCount++];
        found->name = window;
    }
    found->width = width;
    found->height = height;
    found->pending = m_newest; // none before the first frame
    found->shownOrder = ++m_shows;
}

std::optional<PicturePairing::Handed> PicturePairing::Put(int width, int height,
                                                          std::int64_t nowUs) {
    Window* first = nullptr;
    for (std::size_t i = 0; i < m_windowCount; ++i) {
        Window& w = m_windows[i];
        // Of two pending windows sized 640x480 with shownOrder 3 and 4, the first put takes 3 and
        // the next takes 4.
        if (w.pending && w.width == width && w.height == height &&
            (first == nullptr || w.shownOrder < first->shownOrder)) {
            first = &w;
        }
    }
    if (first == nullptr) {
        return std::nullopt;
    }
    const Frame frame = *first->pending;
    first->pending.reset();
    // The name is a view into m_windows, where a name is set once, so it lives as long as this
    // object.
    return Handed{first->name, frame.number, nowUs - static_cast<std::int64_t>(frame.stampUs)};
}

} // namespace varnel::bench
