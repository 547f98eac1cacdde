// synthetic_scene.cpp: the simulated camera's frames; see synthetic_scene.h.
#include "synthetic_scene.h"

#include "yuyv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mv3d::sim {
namespace {

using scene::Ball;
using scene::Disc;
using scene::millimetres;
using scene::View;

// The columns [first, last) of row py that may hold pixels of the disc,
// within `box`; empty when the row misses it. One column of slack on each side
// covers rounding, and Disc::depthAt still decides pixel by pixel.
std::pair<int, int> discSpan(const Disc& disc, const cv::Rect& box, int py) {
    const double dw = (py + 0.5 - disc.w) / disc.r;
    const double rest = 1.0 - dw * dw;
    if (!(rest > 0))
        return {0, 0};
    const double half = disc.r * std::sqrt(rest);
    const int first = std::max(box.x, static_cast<int>(std::floor(disc.u - 0.5 - half)) - 1);
    const int last =
        std::min(box.x + box.width, static_cast<int>(std::ceil(disc.u - 0.5 + half)) + 2);
    return {first, std::max(first, last)};
}

void restore(const cv::Mat& background, cv::Mat& image, const cv::Rect& area) {
    if (area.empty())
        return;
    cv::Mat dst = image(area);
    background(area).copyTo(dst);
}

} // namespace

SyntheticScene::SyntheticScene(Size depth, Size colour, BallRowKernel kernel)
    : m_depthSize(depth), m_colourSize(colour), m_kernel(kernel) {
    const View dv(depth);
    m_depthBackground.create(static_cast<int>(depth.height), static_cast<int>(depth.width),
                             CV_16UC1);
    for (int w = 0; w < m_depthBackground.rows; ++w)
        for (int u = 0; u < m_depthBackground.cols; ++u)
            m_depthBackground.at<uint16_t>(w, u) =
                scene::isHole(depth, u, w) ? 0 : millimetres(scene::castRay(dv, u, w).z);

    const View colourView(colour);
    const int rows = static_cast<int>(colour.height), cols = static_cast<int>(colour.width);
    m_colourDepth.create(rows, cols, CV_16UC1);
    cv::Mat room(rows, cols, CV_8UC3);
    for (int w = 0; w < rows; ++w)
        for (int u = 0; u < cols; ++u) {
            const scene::Hit hit = scene::castRay(colourView, u, w);
            m_colourDepth.at<uint16_t>(w, u) = millimetres(hit.z);
            room.at<cv::Vec3b>(w, u) = scene::surfaceColour(colourView, u, hit);
        }
    m_yuyvBackground.create(rows, cols, CV_8UC2);
    bgrToYuyv(room, m_yuyvBackground);
    cv::Mat planes[3];
    cv::split(room, planes);
    m_roomB = planes[0];
    m_roomG = planes[1];
    m_roomR = planes[2];
    m_plate.create(rows, cols, CV_8UC3);
    m_counter.text.reserve(32);
}

void SyntheticScene::render(uint64_t n, uint16_t* depth, uint8_t* yuyv) {
    if (depth)
        renderDepth(n, depth);
    if (yuyv)
        renderColour(n, yuyv);
}

void SyntheticScene::renderDepth(uint64_t n, uint16_t* out) {
    cv::Mat image(m_depthBackground.size(), CV_16UC1, out);
    if (m_depthDrawn.buffer != out)
        m_depthBackground.copyTo(image);
    else
        restore(m_depthBackground, image, m_depthDrawn.ball);

    const Disc disc{Ball(n), View(m_depthSize)};
    const cv::Rect box = disc.bounds(m_depthSize, false);
    for (int w = box.y; w < box.y + box.height; ++w) {
        const auto [first, last] = discSpan(disc, box, w);
        uint16_t* row = image.ptr<uint16_t>(w);
        for (int u = first; u < last; ++u) {
            const double z = disc.depthAt(u, w, nullptr);
            if (z > 0 && row[u] != 0 && millimetres(z) < row[u])
                row[u] = millimetres(z);
        }
    }
    m_depthDrawn = {out, box, {}};
}

void SyntheticScene::renderColour(uint64_t n, uint8_t* out) {
    cv::Mat image(m_yuyvBackground.size(), CV_8UC2, out);
    if (m_colourDrawn.buffer != out) {
        m_yuyvBackground.copyTo(image);
    } else {
        restore(m_yuyvBackground, image, m_colourDrawn.ball);
        restore(m_yuyvBackground, image, m_colourDrawn.plate);
    }

    // The ball, row by row: the columns its disc may cover, widened to whole
    // pixel pairs, are drawn from the room's colour and the ball's.
    const Disc disc{Ball(n), View(m_colourSize)};
    const cv::Rect box = disc.bounds(m_colourSize, true);
    for (int w = box.y; w < box.y + box.height; ++w) {
        auto [first, last] = discSpan(disc, box, w);
        first -= first & 1;
        last += last & 1; // box ends on an even column, so this stays inside it
        if (first >= last)
            continue;
        const double dw = (w + 0.5 - disc.w) / disc.r;
        const BallRow row{disc.u,
                          disc.r,
                          disc.z,
                          dw * dw,
                          first,
                          last - first,
                          m_roomB.ptr<uint8_t>(w) + first,
                          m_roomG.ptr<uint8_t>(w) + first,
                          m_roomR.ptr<uint8_t>(w) + first,
                          m_colourDepth.ptr<uint16_t>(w) + first,
                          image.ptr<uint8_t>(w) + first * 2};
        drawBallRow(row, m_kernel);
    }

    // The counter goes on top, where it overlaps the ball.
    scene::layoutCounter(m_colourSize, n, m_counter);
    const cv::Rect plate = m_counter.plate;
    if (!plate.empty()) {
        cv::Mat region = m_plate(cv::Rect(0, 0, plate.width, plate.height));
        scene::drawCounter(m_counter, region);
        cv::Mat dst = image(plate);
        bgrToYuyv(region, dst);
    }
    m_colourDrawn = {out, box, plate};
}

} // namespace mv3d::sim
