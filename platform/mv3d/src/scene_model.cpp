// scene_model.cpp: the simulated camera's room; see scene_model.h.
#include "scene_model.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace mv3d::sim::scene {
namespace {

// Works out what the simulated camera sees from a view, a pixel and a frame number, keeping
// nothing between calls. CastRay finds the nearest room surface behind a pixel, and SurfaceColour
// shades that hit. Ball places the ball for a frame and Disc projects it through the same View, so
// ball and room line up. LayoutCounter has to run before DrawCounter, which relies on its text,
// origin and font settings.
constexpr double kPi = 3.14159265358979323846;

// The room in camera coordinates (metres; x right, y down, z forward).
constexpr double kFloorY = 0.25;
constexpr double kCeilingY = -1.6;
constexpr double kWallX = 1.8;
constexpr double kBackZ = 4.8;

} // namespace

// The ray is (x, y, 1) times z, so a plane is met at its distance divided by the slope. At 640x480
// f is 512; on the bottom row y is 239.5 / 512 = 0.468, which puts the floor at 0.25 / 0.468 =
// 0.53 m.
Hit CastRay(const View& v, double u, double w) {
    const double x = (u + 0.5 - v.cx) / v.f;
    const double y = (w + 0.5 - v.cy) / v.f;
    Hit hit{kBackZ, Back};
    const auto closer = [&hit](double z, Surface s) {
        if (z < hit.z) {
            hit = {z, s};
        }
    };
    // A slope of exactly zero never meets these planes, and the strict tests keep it out of the
    // divisions.
    if (y > 0) {
        closer(kFloorY / y, Floor);
    }
    if (y < 0) {
        closer(-kCeilingY / -y, Ceiling);
    }
    if (x < 0) {
        closer(kWallX / -x, LeftWall);
    }
    if (x > 0) {
        closer(kWallX / x, RightWall);
    }
    return hit;
}

// Ragged bands and a few blots of no reading along the edges, as a real depth
// sensor shows where its projector and camera do not overlap.
bool IsHole(const Size& s, int u, int w) {
    // At width 640 the margin is 16, and each band varies by row between 3.2 and 16 pixels.
    const double margin = std::max(2.0, s.width / 40.0);
    const double left = margin * (0.6 + 0.4 * std::sin(w / 7.0));
    const double right = margin * (0.6 + 0.4 * std::cos(w / 5.0));
    if (u < left || u >= s.width - right) {
        return true;
    }
    const double blot = std::max(2.0, s.height / 30.0);
    for (int i = 1; i <= 3; ++i) {
        const double bx = s.width * i / 4.0, by = s.height - blot * 1.5;
        if (std::hypot(u - bx, w - by) < blot) {
            return true;
        }
    }
    return false;
}

cv::Vec3b SurfaceColour(const View& v, int u, const Hit& hit) {
    const double x = (u + 0.5 - v.cx) / v.f * hit.z;
    const double shade = std::clamp(1.15 - hit.z / 7.0, 0.3, 1.0);
    cv::Vec3d bgr;
    switch (hit.surface) {
    case Floor: {
        // Half-metre squares. Truncating x * 2 instead of flooring it would merge the two squares
        // beside x = 0; an odd negative sum leaves -1, which still counts as dark.
        const bool dark = (static_cast<int>(std::floor(x * 2)) + static_cast<int>(hit.z * 2)) % 2;
        bgr = dark ? cv::Vec3d(60, 90, 130) : cv::Vec3d(150, 185, 215);
        break;
    }
    case Ceiling:
        bgr = {225, 228, 230};
        break;
    case LeftWall:
        bgr = {120, 170, 110};
        break;
    case RightWall:
        bgr = {110, 190, 210};
        break;
    case Back:
        bgr = {200, 170, 150};
        break;
    }
    bgr *= shade;
    return {cv::saturate_cast<uint8_t>(bgr[0]), cv::saturate_cast<uint8_t>(bgr[1]),
            cv::saturate_cast<uint8_t>(bgr[2])};
}

Ball::Ball(uint64_t n) {
    // 3000 is a multiple of both periods below, so the wrap is seamless and the sine arguments
    // stay small for a huge n.
    const double t = static_cast<double>(n % 3000);
    x = 1.0 * std::sin(2 * kPi * t / 150.0);
    z = 2.2 + 0.6 * std::cos(2 * kPi * t / 150.0);
    y = kFloorY - Disc::kBallRadius - 0.4 * std::abs(std::sin(2 * kPi * t / 50.0));
}

Disc::Disc(const Ball& b, const View& v)
    : u(v.cx + v.f * b.x / b.z), w(v.cy + v.f * b.y / b.z), r(v.f * kBallRadius / b.z), z(b.z) {}

// Empty when the disc lies outside the image, so a loop over the result does nothing.
cv::Rect Disc::Bounds(Size s) const {
    const int x0 = static_cast<int>(std::floor(u - r)) - 1;
    const int x1 = static_cast<int>(std::ceil(u + r)) + 1;
    const int y0 = static_cast<int>(std::floor(w - r)) - 1;
    const int y1 = static_cast<int>(std::ceil(w + r)) + 1;
    return cv::Rect(x0, y0, x1 - x0, y1 - y0) &
           cv::Rect(0, 0, static_cast<int>(s.width), static_cast<int>(s.height));
}

void LayoutCounter(Size colour, uint64_t n, Counter& counter) {
    counter.text = "frame " + std::to_string(n);
    counter.scale = std::max(0.4, colour.height / 720.0);
    counter.thickness = std::max(1, static_cast<int>(colour.height / 360));
    int baseline = 0;
    const cv::Size extent = cv::getTextSize(counter.text, cv::FONT_HERSHEY_SIMPLEX, counter.scale,
                                            counter.thickness, &baseline);
    const int pad = std::max(2, extent.height / 3);
    const cv::Rect plate(8, 8, extent.width + 2 * pad, extent.height + baseline + 2 * pad);
    counter.plate =
        plate & cv::Rect(0, 0, static_cast<int>(colour.width), static_cast<int>(colour.height));
    // Relative to the plate's top left corner, which clipping leaves in place unless the plate
    // becomes empty.
    counter.origin = cv::Point(pad, pad + extent.height);
}

void DrawCounter(const Counter& counter, cv::Mat& region) {
    region.setTo(cv::Scalar(30, 30, 30));
    cv::putText(region, counter.text, counter.origin, cv::FONT_HERSHEY_SIMPLEX, counter.scale,
                cv::Scalar(255, 255, 255), counter.thickness, cv::LINE_AA);
}

} // namespace mv3d::sim::scene
