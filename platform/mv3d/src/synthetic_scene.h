// synthetic_scene.h: the default picture of the simulated camera.
//
// Stands in for a camera looking into a room: floor, ceiling and walls from
// about 500 to 4800 mm, a ball that moves and bounces, zero-depth holes (no
// reading) along the edges, and a colour view of the same room with a frame
// counter. The still room is drawn once when the stream starts; each frame
// copies it and redraws only the ball and the counter, so even 1280x720 at an
// unpaced frame rate stays cheap.
#pragma once

#include "frame_source.h"

#include <opencv2/core.hpp>

namespace mv3d::sim {

class SyntheticScene final : public FrameSource {
public:
    SyntheticScene(Size depth, Size colour);
    Size depthSize() const override { return m_depthSize; }
    Size colourSize() const override { return m_colourSize; }
    void render(uint64_t n, uint16_t* depth, uint8_t* yuyv) override;

private:
    void renderDepth(uint64_t n, uint16_t* out) const;
    void renderColour(uint64_t n, uint8_t* out);

    Size m_depthSize;
    Size m_colourSize;
    cv::Mat m_depthBackground;  // CV_16UC1, depth size, with the holes
    cv::Mat m_colourDepth;      // CV_16UC1, colour size: the room's depth seen by the colour view
    cv::Mat m_colourBackground; // CV_8UC3
    cv::Mat m_yuyvBackground;   // CV_8UC2
    cv::Mat m_work;             // CV_8UC3 scratch for the regions redrawn each frame
};

} // namespace mv3d::sim
