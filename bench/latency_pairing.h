// latency_pairing.h: which camera frame a picture handed to the X server shows.
//
// The latency probe (latency_probe.cpp) sees three events in a viewer: a frame
// fetched from the camera, a picture given to a named image window, and a
// shared-memory put of an image of some size. A put counts once for a window
// whose picture's size it has, the first after that window was given a
// picture, and its age is measured from the stamp of the frame that was the
// newest fetched when the picture was given: a viewer fetches the next frame
// only after it has shown this one. A repaint that shows no new picture (an
// expose, a move) does not count again, and a frame whose picture was
// replaced before it was put is not counted at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::bench {

class PicturePairing {
public:
    // One picture's first put after it was shown.
    struct Handed {
        std::string_view window;
        std::uint64_t frameNumber = 0;
        std::int64_t ageUs = 0; // the put's time minus the frame's stamp
    };

    // More windows than a viewer opens; a window beyond these is not followed.
    static constexpr std::size_t kMaxWindows = 4;

    // The camera handed over a frame stamped at stampUs (the camera's clock,
    // the one the put times are read on).
    void Fetched(std::uint64_t frameNumber, std::uint64_t stampUs);
    // The window was given a width x height picture of the newest fetched frame.
    void Shown(std::string_view window, int width, int height);
    // A width x height image was put at nowUs.
    [[nodiscard]] std::optional<Handed> Put(int width, int height, std::int64_t nowUs);

private:
    struct Frame {
        std::uint64_t number = 0;
        std::uint64_t stampUs = 0;
    };
    struct Window {
        std::string name;
        int width = 0;
        int height = 0;
        std::optional<Frame> pending; // shown, not yet put
        std::uint64_t shownOrder = 0; // among windows of one size, the one shown first is put first
    };

    std::optional<Frame> m_newest;
    std::array<Window, kMaxWindows> m_windows;
    std::size_t m_windowCount = 0;
    std::uint64_t m_shows = 0;
};

} // namespace varnel::bench
