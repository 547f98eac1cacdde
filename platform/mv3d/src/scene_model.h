// scene_model.h: what the simulated camera's room looks like at a pixel.
//
// Stands in for the optics and the scene in front of a real camera: the room
// (floor, ceiling and walls from about 500 to 4800 mm), the ball's path for a
// frame number, the zero-depth holes along the edges and the frame counter's
// plate. Pure functions of size, pixel and frame number.
#pragma once

#include "sim_config.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>
#include <string>

namespace mv3d::sim::scene {

// A pinhole view whose horizontal field is the same at every image size, so
// depth and colour images see the same room.
struct View {
    double cx, cy, f;
    explicit View(Size s) : cx(s.width / 2.0), cy(s.height / 2.0), f(0.8 * s.width) {}
};

enum Surface { Back, Floor, Ceiling, LeftWall, RightWall };

struct Hit {
    double z; // metres
    Surface surface;
};

// The room's surface seen through pixel (u, w).
Hit CastRay(const View& v, double u, double w);

// Metres to whole millimetres, halves away from zero, for 0 <= z < 65 m.
inline uint16_t Millimetres(double z) {
    return static_cast<uint16_t>(std::lround(z * 1000.0));
}

// True where the depth sensor has no reading (value 0).
bool IsHole(const Size& s, int u, int w);

// The room's colour at pixel column u for the surface it hit.
cv::Vec3b SurfaceColour(const View& v, int u, const Hit& hit);

// The ball for frame n, in camera coordinates: it crosses the room and
// bounces on the floor.
struct Ball {
    double x, y, z;
    explicit Ball(uint64_t n);
};

// The ball as seen by one view: its disc in pixels.
struct Disc {
    double u, w, r, z;
    Disc(const Ball& b, const View& v);
    // Pixels that the disc may cover, clipped to the image.
    cv::Rect Bounds(Size s) const;
    // Depth of the ball's surface at a pixel (metres), 0 where the pixel
    // misses it; *shade (if given) is 1 facing the camera, 0 at the rim.
    double DepthAt(int px, int py, double* shade) const {
        const double du = (px + 0.5 - u) / r, dw = (py + 0.5 - w) / r;
        const double d2 = du * du + dw * dw;
        if (d2 >= 1.0) {
            return 0;
        }
        const double c = std::sqrt(1.0 - d2);
        if (shade) {
            *shade = c;
        }
        return z - kBallRadius * c;
    }
    static constexpr double kBallRadius = 0.25;
};

// The ball's colour where its surface has the given shade.
inline cv::Vec3b BallColour(double shade) {
    const double light = 0.3 + 0.7 * shade;
    return {cv::saturate_cast<uint8_t>(40 * light), cv::saturate_cast<uint8_t>(90 * light),
            cv::saturate_cast<uint8_t>(235 * light)};
}

// The frame counter: light text on a dark plate in the top left corner.
struct Counter {
    std::string text;
    cv::Rect plate;   // clipped to the picture; may be empty on a tiny picture
    cv::Point origin; // of the text, within the plate
    double scale = 1;
    int thickness = 1;
};

// Lays out frame n's counter for a colour picture of size `colour`.
void LayoutCounter(Size colour, uint64_t n, Counter& counter);

// Draws the counter's plate into `region` (CV_8UC3, counter.plate's size).
void DrawCounter(const Counter& counter, cv::Mat& region);

} // namespace mv3d::sim::scene
