// synthetic_scene.cpp: the simulated camera's frames; see synthetic_scene.h.
#include "synthetic_scene.h"

#include "scene_model.h"
#include "yuyv.h"

namespace mv3d::sim {

using scene::Millimetres;

// Draws the depth and colour images of any frame from a still room that is traced once, here.
// Render copies the cached room and lays the ball over it wherever the ball is nearer, so a frame
// depends only on its number and frames may be asked for in any order. Each view keeps its own
// room depth because the two sizes may differ. Colour frames are composed in the shared m_bgr, so
// two threads must not render colour on one object at once.
SyntheticScene::SyntheticScene(Size depth, Size colour) : m_depthSize(depth), m_colourSize(colour) {
    const scene::View depthView(depth);
    m_roomDepth.create(static_cast<int>(depth.height), static_cast<int>(depth.width), CV_16UC1);
    for (int w = 0; w < m_roomDepth.rows; ++w) {
        for (int u = 0; u < m_roomDepth.cols; ++u) {
            m_roomDepth.at<uint16_t>(w, u) =
                scene::IsHole(depth, u, w) ? 0 : Millimetres(scene::CastRay(depthView, u, w).z);
        }
    }

    const scene::View colourView(colour);
    const int rows = static_cast<int>(colour.height), cols = static_cast<int>(colour.width);
    m_roomColourDepth.create(rows, cols, CV_16UC1);
    m_roomBgr.create(rows, cols, CV_8UC3);
    for (int w = 0; w < rows; ++w) {
        for (int u = 0; u < cols; ++u) {
            const scene::Hit hit = scene::CastRay(colourView, u, w);
            m_roomColourDepth.at<uint16_t>(w, u) = Millimetres(hit.z);
            m_roomBgr.at<cv::Vec3b>(w, u) = scene::SurfaceColour(colourView, u, hit);
        }
    }
    m_bgr.create(rows, cols, CV_8UC3);
}

// A null pointer skips that image; a non-null one must have room for the full frame, 2 bytes a
// pixel in either format.
bool SyntheticScene::Render(uint64_t n, uint16_t* depth, uint8_t* yuyv) {
    if (depth) {
        RenderDepth(n, depth);
    }
    if (yuyv) {
        RenderColour(n, yuyv);
    }
    return true;
}

void SyntheticScene::RenderDepth(uint64_t n, uint16_t* out) const {
    // Wraps the caller's buffer without copying. Size and type must equal the room's, or copyTo
    // would allocate new memory and leave `out` untouched.
    cv::Mat image(m_roomDepth.size(), CV_16UC1, out);
    m_roomDepth.copyTo(image);
    // The ball hides the room where it is nearer; holes stay holes.
    const scene::Disc disc{scene::Ball(n), scene::View(m_depthSize)};
    const cv::Rect box = disc.Bounds(m_depthSize);
    for (int w = box.y; w < box.y + box.height; ++w) {
        for (int u = box.x; u < box.x + box.width; ++u) {
            uint16_t& pixel = image.at<uint16_t>(w, u);
            const double z = disc.DepthAt(u, w, nullptr);
            // Both sides are compared in whole millimetres and a tie keeps the room. In frame 0 at
            // 640x480 the centre pixel has the ball at 2550 and the back wall at 4800, so 2550 is
            // written.
            if (z > 0 && pixel != 0 && Millimetres(z) < pixel) {
                pixel = Millimetres(z);
            }
        }
    }
}

void SyntheticScene::RenderColour(uint64_t n, uint8_t* out) {
    // Restores the whole room first, which erases the previous frame's ball and counter.
    m_roomBgr.copyTo(m_bgr);
    const scene::Disc disc{scene::Ball(n), scene::View(m_colourSize)};
    const cv::Rect box = disc.Bounds(m_colourSize);
    for (int w = box.y; w < box.y + box.height; ++w) {
        for (int u = box.x; u < box.x + box.width; ++u) {
            double shade = 0;
            const double z = disc.DepthAt(u, w, &shade);
            if (z > 0 && Millimetres(z) < m_roomColourDepth.at<uint16_t>(w, u)) {
                m_bgr.at<cv::Vec3b>(w, u) = scene::BallColour(shade);
            }
        }
    }

    // The counter goes on top, where it overlaps the ball.
    scene::Counter counter;
    scene::LayoutCounter(m_colourSize, n, counter);
    // A picture at most 8 pixels wide or high has no room for the plate, which starts at (8, 8).
    if (!counter.plate.empty()) {
        // A view into m_bgr, so what is drawn here lands in the frame directly.
        cv::Mat plate = m_bgr(counter.plate);
        scene::DrawCounter(counter, plate);
    }
    cv::Mat yuyv(m_bgr.size(), CV_8UC2, out);
    BgrToYuyv(m_bgr, yuyv);
}

} // namespace mv3d::sim
