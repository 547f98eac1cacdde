// synthetic_scene.h: the default picture of the simulated camera.
//
// Stands in for a camera looking into a room (see scene_model.h): floor,
// ceiling and walls, a ball that moves and bounces, zero-depth holes along the
// edges, and a colour view of the same room with a frame counter. The still
// room is drawn once when the stream starts, in depth and already in YUV 4:2:2.
// A frame then touches only what moves: it puts the still room back where the
// previous frame drew the ball and the counter, and draws them anew, the ball
// row by row over the pixels its disc may cover. So a fetch costs little more
// than the ball's area, at any picture size.
//
// That relies on the output buffers holding this scene's previous frame, which
// they do as long as nobody else writes them (the camera owns them; clients
// only read). A buffer other than the last one given gets the whole room.
#pragma once

#include "ball_row.h"
#include "frame_source.h"
#include "scene_model.h"

#include <opencv2/core.hpp>

namespace mv3d::sim {

class SyntheticScene final : public FrameSource {
public:
    SyntheticScene(Size depth, Size colour, BallRowKernel kernel = bestBallRowKernel());
    Size depthSize() const override { return m_depthSize; }
    Size colourSize() const override { return m_colourSize; }
    void render(uint64_t n, uint16_t* depth, uint8_t* yuyv) override;

private:
    // What the last frame drew over the still room in one output buffer.
    struct Drawn {
        const void* buffer = nullptr;
        cv::Rect ball, plate;
    };

    void renderDepth(uint64_t n, uint16_t* out);
    void renderColour(uint64_t n, uint8_t* out);

    Size m_depthSize;
    Size m_colourSize;
    cv::Mat m_depthBackground; // CV_16UC1, depth size, with the holes
    cv::Mat m_colourDepth;     // CV_16UC1, colour size: the room's depth seen by the colour view
    cv::Mat m_roomB, m_roomG, m_roomR; // CV_8UC1 each: the room's colour, one plane a channel
    cv::Mat m_yuyvBackground;          // CV_8UC2
    cv::Mat m_plate;                   // CV_8UC3, colour size: the counter is drawn in its top left
    BallRowKernel m_kernel;
    scene::Counter m_counter;
    Drawn m_depthDrawn, m_colourDrawn;
};

} // namespace mv3d::sim
