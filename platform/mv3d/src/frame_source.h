// frame_source.h: what fills a frame's pixel buffers for frame n.
//
// Stands in for the camera's sensor: either the synthetic scene or a replayed
// recording. A source is made when the stream starts; the stream's producer
// thread then calls render() for each frame it makes, into buffers the stream
// allocated at its start, so that making a frame allocates no frame buffers.
#pragma once

#include "sim_config.h"

#include <cstdint>

namespace mv3d::sim {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual Size DepthSize() const = 0;
    virtual Size ColourSize() const = 0;
    // Fills depth (depthSize, one uint16 per pixel, rows without gaps) and
    // yuyv (colourSize, two bytes per pixel) with frame `n`; the same n always
    // gives the same pixels. Either pointer may be null when the layout has no
    // entry of that kind. Returns false when frame n cannot be made (a replayed
    // file that turns out unreadable); the buffers then hold nothing useful.
    [[nodiscard]] virtual bool Render(uint64_t n, uint16_t* depth, uint8_t* yuyv) = 0;
    // True when no frame can be made any more (every replayed file is broken).
    virtual bool Exhausted() const { return false; }
};

} // namespace mv3d::sim
