// The synthetic scene (the still room worked out once, the ball drawn over its
// disc's box) against every pixel of the same frame traced afresh, at several
// sizes and in orders of frames that move the ball far, back, out of the
// picture and under the counter: each frame depends on its number alone, not
// on the frames before it nor on what its buffers held.
#include "scene_model.h"
#include "synthetic_scene.h"
#include "yuyv.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace mv3d_test {
namespace {

using namespace mv3d::sim;

// Frame n's depth, every pixel from the room and the ball.
cv::Mat ReferenceDepth(Size size, uint64_t n) {
    const scene::View view(size);
    const scene::Disc disc{scene::Ball(n), view};
    cv::Mat depth(static_cast<int>(size.height), static_cast<int>(size.width), CV_16UC1);
    for (int w = 0; w < depth.rows; ++w) {
        for (int u = 0; u < depth.cols; ++u) {
            uint16_t room =
                scene::IsHole(size, u, w) ? 0 : scene::Millimetres(scene::CastRay(view, u, w).z);
            const double z = disc.DepthAt(u, w, nullptr);
            if (z > 0 && room != 0 && scene::Millimetres(z) < room) {
                room = scene::Millimetres(z);
            }
            depth.at<uint16_t>(w, u) = room;
        }
    }
    return depth;
}

// Frame n's colour: the room and the ball in BGR, the counter on top, then
// the whole picture converted to YUV 4:2:2.
cv::Mat ReferenceColour(Size size, uint64_t n) {
    const scene::View view(size);
    const scene::Disc disc{scene::Ball(n), view};
    cv::Mat bgr(static_cast<int>(size.height), static_cast<int>(size.width), CV_8UC3);
    for (int w = 0; w < bgr.rows; ++w) {
        for (int u = 0; u < bgr.cols; ++u) {
            const scene::Hit hit = scene::CastRay(view, u, w);
            double shade = 0;
            const double z = disc.DepthAt(u, w, &shade);
            bgr.at<cv::Vec3b>(w, u) = z > 0 && scene::Millimetres(z) < scene::Millimetres(hit.z)
                                          ? scene::BallColour(shade)
                                          : scene::SurfaceColour(view, u, hit);
        }
    }
    scene::Counter counter;
    scene::LayoutCounter(size, n, counter);
    if (!counter.plate.empty()) {
        cv::Mat region = bgr(counter.plate);
        scene::DrawCounter(counter, region);
    }
    cv::Mat yuyv(bgr.size(), CV_8UC2);
    BgrToYuyv(bgr, yuyv);
    return yuyv;
}

struct SceneCase {
    Size depth, colour;
    std::vector<uint64_t> frames; // rendered in this order into the same buffers
};

void PrintTo(const SceneCase& c, std::ostream* os) {
    *os << "depth " << c.depth.width << "x" << c.depth.height << ", colour " << c.colour.width
        << "x" << c.colour.height;
}

class SimSceneMatchesAFullRedraw : public testing::TestWithParam<SceneCase> {};

TEST_P(SimSceneMatchesAFullRedraw, FrameAfterFrame) {
    const SceneCase& c = GetParam();
    SyntheticScene scene(c.depth, c.colour);
    // Buffers that start out holding something else than any frame.
    cv::Mat depth(static_cast<int>(c.depth.height), static_cast<int>(c.depth.width), CV_16UC1,
                  cv::Scalar(7));
    cv::Mat colour(static_cast<int>(c.colour.height), static_cast<int>(c.colour.width), CV_8UC2,
                   cv::Scalar(7, 7));
    for (uint64_t n : c.frames) {
        ASSERT_TRUE(scene.Render(n, depth.ptr<uint16_t>(), colour.ptr<uint8_t>()));
        const cv::Mat wantDepth = ReferenceDepth(c.depth, n);
        const cv::Mat wantColour = ReferenceColour(c.colour, n);
        ASSERT_EQ(cv::countNonZero(depth != wantDepth), 0) << "depth of frame " << n;
        cv::Mat differs;
        cv::compare(colour.reshape(1), wantColour.reshape(1), differs, cv::CMP_NE);
        ASSERT_EQ(cv::countNonZero(differs), 0) << "colour of frame " << n;
    }
}

// A stretch of consecutive frames (the ball a few pixels on each time), then
// jumps across the room and back, past the 3000-frame period and to a counter
// of many digits.
std::vector<uint64_t> Walk(uint64_t count) {
    std::vector<uint64_t> frames;
    for (uint64_t n = 0; n < count; ++n) {
        frames.push_back(n);
    }
    for (uint64_t n :
         {75ull, 3ull, 37ull, 112ull, 2999ull, 3000ull, 3001ull, 98765ull, 123456789012ull, 4ull}) {
        frames.push_back(n);
    }
    return frames;
}

INSTANTIATE_TEST_SUITE_P(
    SimScene, SimSceneMatchesAFullRedraw,
    testing::Values(
        // The program's default sizes.
        SceneCase{{640, 480}, {1280, 720}, Walk(6)},
        // Odd heights and widths, the ball's disc cut by the edges.
        SceneCase{{321, 241}, {642, 361}, Walk(40)}, SceneCase{{17, 13}, {30, 11}, Walk(150)},
        // Pictures a few rows high, which the ball leaves and enters again,
        // and a counter plate larger than the picture.
        SceneCase{{33, 7}, {66, 5}, Walk(150)}, SceneCase{{400, 301}, {1200, 3}, Walk(150)},
        SceneCase{{1, 1}, {2, 1}, Walk(20)}),
    [](const auto& param) {
        const SceneCase& c = param.param;
        return "depth" + std::to_string(c.depth.width) + "x" + std::to_string(c.depth.height) +
               "colour" + std::to_string(c.colour.width) + "x" + std::to_string(c.colour.height);
    });

} // namespace
} // namespace mv3d_test
