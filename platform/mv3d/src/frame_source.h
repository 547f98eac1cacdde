// frame_source.h: what fills a stream's pixel buffers for frame n.
//
// Stands in for the camera's sensor: either the synthetic scene or a replayed
// recording. A source is made when the stream starts and renders into buffers
// the stream allocated then, so that a fetch allocates nothing.
#pragma once

#include "sim_config.h"

#include <cstdint>

namespace mv3d::sim {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual Size depthSize() const = 0;
    virtual Size colourSize() const = 0;
    // Fills depth (depthSize, one uint16 per pixel, rows without gaps) and
    // yuyv (colourSize, two bytes per pixel) with frame `n`; the same n always
    // gives the same pixels. Either pointer may be null when the layout has no
    // entry of that kind.
    virtual void render(uint64_t n, uint16_t* depth, uint8_t* yuyv) = 0;
};

} // namespace mv3d::sim
