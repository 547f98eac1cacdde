// synthetic_scene.h: the default picture of the simulated camera.
//
// Stands in for a camera looking into a room (see scene_model.h): floor,
// ceiling and walls, a ball that moves and bounces, zero-depth holes along the
// edges, and a colour view of the same room with a frame counter.
//
// Each frame is drawn whole: the still room, the ball over it, the counter on
// top, then the colour converted to YUV 4:2:2. Only the still room is worked
// out once, when the stream starts: tracing every pixel's ray again for every
// frame would take longer than a 30 fps period, while copying it is cheap.
#pragma once

#include "frame_source.h"

#include <opencv2/core.hpp>

namespace mv3d::sim {

class SyntheticScene final : public FrameSource {
public:
    SyntheticScene(Size depth, Size colour);
    Size DepthSize() const override { return m_depthSize; }
    Size ColourSize() const override { return m_colourSize; }
    [[nodiscard]] bool Render(uint64_t n, uint16_t* depth, uint8_t* yuyv) override;

private:
    void RenderDepth(uint64_t n, uint16_t* out) const;
    void RenderColour(uint64_t n, uint8_t* out);

    Size m_depthSize;
    Size m_colourSize;
    cv::Mat m_roomDepth;       // CV_16UC1, depth size, with the holes
    cv::Mat m_roomColourDepth; // CV_16UC1, colour size: the room's depth seen by the colour view
    cv::Mat m_roomBgr;         // CV_8UC3, colour size
    cv::Mat m_bgr;             // CV_8UC3, colour size: the frame being drawn
};

} // namespace mv3d::sim
