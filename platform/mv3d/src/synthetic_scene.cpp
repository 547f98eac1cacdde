// synthetic_scene.cpp: the simulated camera's room; see synthetic_scene.h.
#include "synthetic_scene.h"

#include "yuyv.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace mv3d::sim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The room in camera coordinates (metres; x right, y down, z forward).
constexpr double kFloorY = 0.25;
constexpr double kCeilingY = -1.6;
constexpr double kWallX = 1.8;
constexpr double kBackZ = 4.8;
constexpr double kBallRadius = 0.25;

// A pinhole view whose horizontal field is the same at every image size, so
// depth and colour images see the same room.
struct View {
    double cx, cy, f;
    explicit View(Size s) : cx(s.width / 2.0), cy(s.height / 2.0), f(0.8 * s.width) {}
};

enum Surface { Back, Floor, Ceiling, LeftWall, RightWall };

struct Hit {
    double z;
    Surface surface;
};

Hit castRay(const View& v, double u, double w) {
    const double x = (u + 0.5 - v.cx) / v.f;
    const double y = (w + 0.5 - v.cy) / v.f;
    Hit hit{kBackZ, Back};
    const auto closer = [&hit](double z, Surface s) {
        if (z < hit.z)
            hit = {z, s};
    };
    if (y > 0)
        closer(kFloorY / y, Floor);
    if (y < 0)
        closer(-kCeilingY / -y, Ceiling);
    if (x < 0)
        closer(kWallX / -x, LeftWall);
    if (x > 0)
        closer(kWallX / x, RightWall);
    return hit;
}

uint16_t millimetres(double z) {
    return static_cast<uint16_t>(std::lround(z * 1000.0));
}

// Ragged bands and a few blots of no reading along the edges, as a real depth
// sensor shows where its projector and camera do not overlap.
bool isHole(const Size& s, int u, int w) {
    const double margin = std::max(2.0, s.width / 40.0);
    const double left = margin * (0.6 + 0.4 * std::sin(w / 7.0));
    const double right = margin * (0.6 + 0.4 * std::cos(w / 5.0));
    if (u < left || u >= s.width - right)
        return true;
    const double blot = std::max(2.0, s.height / 30.0);
    for (int i = 1; i <= 3; ++i) {
        const double bx = s.width * i / 4.0, by = s.height - blot * 1.5;
        if (std::hypot(u - bx, w - by) < blot)
            return true;
    }
    return false;
}

cv::Vec3b surfaceColour(const View& v, int u, const Hit& hit) {
    const double x = (u + 0.5 - v.cx) / v.f * hit.z;
    const double shade = std::clamp(1.15 - hit.z / 7.0, 0.3, 1.0);
    cv::Vec3d bgr;
    switch (hit.surface) {
    case Floor: {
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

// The ball for frame n: it crosses the room and bounces on the floor.
struct Ball {
    double x, y, z;
    explicit Ball(uint64_t n) {
        const double t = static_cast<double>(n % 3000);
        x = 1.0 * std::sin(2 * kPi * t / 150.0);
        z = 2.2 + 0.6 * std::cos(2 * kPi * t / 150.0);
        y = kFloorY - kBallRadius - 0.4 * std::abs(std::sin(2 * kPi * t / 50.0));
    }
};

// The ball as seen by one view: its disc in pixels.
struct Disc {
    double u, w, r, z;
    Disc(const Ball& b, const View& v)
        : u(v.cx + v.f * b.x / b.z), w(v.cy + v.f * b.y / b.z), r(v.f * kBallRadius / b.z), z(b.z) {
    }
    // Pixels that the disc may cover, clipped to the image; x starts and ends
    // on even columns so the region converts to YUV 4:2:2 on its own.
    cv::Rect bounds(Size s, bool evenColumns) const {
        int x0 = static_cast<int>(std::floor(u - r)) - 1,
            x1 = static_cast<int>(std::ceil(u + r)) + 1;
        const int y0 = static_cast<int>(std::floor(w - r)) - 1;
        const int y1 = static_cast<int>(std::ceil(w + r)) + 1;
        if (evenColumns) {
            x0 -= x0 & 1;
            x1 += x1 & 1;
        }
        return cv::Rect(x0, y0, x1 - x0, y1 - y0) &
               cv::Rect(0, 0, static_cast<int>(s.width), static_cast<int>(s.height));
    }
    // Depth of the ball's surface at a pixel, 0 where the pixel misses it.
    double depthAt(int px, int py, double* shade) const {
        const double du = (px + 0.5 - u) / r, dw = (py + 0.5 - w) / r;
        const double d2 = du * du + dw * dw;
        if (d2 >= 1.0)
            return 0;
        const double c = std::sqrt(1.0 - d2);
        if (shade)
            *shade = c;
        return z - kBallRadius * c;
    }
};

} // namespace

SyntheticScene::SyntheticScene(Size depth, Size colour) : m_depthSize(depth), m_colourSize(colour) {
    const View dv(depth);
    m_depthBackground.create(static_cast<int>(depth.height), static_cast<int>(depth.width),
                             CV_16UC1);
    for (int w = 0; w < m_depthBackground.rows; ++w)
        for (int u = 0; u < m_depthBackground.cols; ++u)
            m_depthBackground.at<uint16_t>(w, u) =
                isHole(depth, u, w) ? 0 : millimetres(castRay(dv, u, w).z);

    const View colourView(colour);
    const int rows = static_cast<int>(colour.height), cols = static_cast<int>(colour.width);
    m_colourDepth.create(rows, cols, CV_16UC1);
    m_colourBackground.create(rows, cols, CV_8UC3);
    for (int w = 0; w < rows; ++w)
        for (int u = 0; u < cols; ++u) {
            const Hit hit = castRay(colourView, u, w);
            m_colourDepth.at<uint16_t>(w, u) = millimetres(hit.z);
            m_colourBackground.at<cv::Vec3b>(w, u) = surfaceColour(colourView, u, hit);
        }
    m_yuyvBackground.create(rows, cols, CV_8UC2);
    bgrToYuyv(m_colourBackground, m_yuyvBackground);
    m_work = m_colourBackground.clone();
}

void SyntheticScene::render(uint64_t n, uint16_t* depth, uint8_t* yuyv) {
    if (depth)
        renderDepth(n, depth);
    if (yuyv)
        renderColour(n, yuyv);
}

void SyntheticScene::renderDepth(uint64_t n, uint16_t* out) const {
    cv::Mat image(m_depthBackground.size(), CV_16UC1, out);
    m_depthBackground.copyTo(image);
    const Disc disc{Ball(n), View(m_depthSize)};
    const cv::Rect box = disc.bounds(m_depthSize, false);
    for (int w = box.y; w < box.y + box.height; ++w)
        for (int u = box.x; u < box.x + box.width; ++u) {
            const double z = disc.depthAt(u, w, nullptr);
            uint16_t& px = image.at<uint16_t>(w, u);
            if (z > 0 && px != 0 && millimetres(z) < px)
                px = millimetres(z);
        }
}

void SyntheticScene::renderColour(uint64_t n, uint8_t* out) {
    cv::Mat image(m_yuyvBackground.size(), CV_8UC2, out);
    m_yuyvBackground.copyTo(image);

    const Disc disc{Ball(n), View(m_colourSize)};
    const cv::Rect ballBox = disc.bounds(m_colourSize, true);
    m_colourBackground(ballBox).copyTo(m_work(ballBox));
    for (int w = ballBox.y; w < ballBox.y + ballBox.height; ++w)
        for (int u = ballBox.x; u < ballBox.x + ballBox.width; ++u) {
            double shade = 0;
            const double z = disc.depthAt(u, w, &shade);
            if (z > 0 && millimetres(z) < m_colourDepth.at<uint16_t>(w, u)) {
                const double light = 0.3 + 0.7 * shade;
                m_work.at<cv::Vec3b>(w, u) = {cv::saturate_cast<uint8_t>(40 * light),
                                              cv::saturate_cast<uint8_t>(90 * light),
                                              cv::saturate_cast<uint8_t>(235 * light)};
            }
        }

    // The counter: light text on a dark plate in the top left corner.
    const std::string text = "frame " + std::to_string(n);
    const double scale = std::max(0.4, m_colourSize.height / 720.0);
    const int thickness = std::max(1, static_cast<int>(m_colourSize.height / 360));
    int baseline = 0;
    const cv::Size extent =
        cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, scale, thickness, &baseline);
    const int pad = std::max(2, extent.height / 3);
    cv::Rect plate(8, 8, extent.width + 2 * pad, extent.height + baseline + 2 * pad);
    plate.width += plate.width & 1;
    plate &= cv::Rect(0, 0, m_work.cols, m_work.rows);
    plate.width -= plate.width & 1;
    if (!plate.empty()) {
        m_colourBackground(plate).copyTo(m_work(plate));
        cv::Mat region = m_work(plate);
        region.setTo(cv::Scalar(30, 30, 30));
        cv::putText(region, text, cv::Point(pad, pad + extent.height), cv::FONT_HERSHEY_SIMPLEX,
                    scale, cv::Scalar(255, 255, 255), thickness, cv::LINE_AA);
    }
    // Where plate and ball overlap the plate is on top in m_work, so both regions agree.
    if (!ballBox.empty()) {
        cv::Mat dst = image(ballBox);
        bgrToYuyv(m_work(ballBox), dst);
    }
    if (!plate.empty()) {
        cv::Mat dst = image(plate);
        bgrToYuyv(m_work(plate), dst);
    }
}

} // namespace mv3d::sim
