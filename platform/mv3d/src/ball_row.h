// ball_row.h: one row of the simulated camera's ball, drawn straight into
// YUV 4:2:2 over the still room.
//
// Stands in for the part of a camera's image pipeline that turns the moving
// object's pixels into the colour format it sends. Every pixel of the row is
// written: the ball's colour where the ball is in front of the room, the
// room's own colour elsewhere; the pairs then convert as bgrToYuyvRow does.
// Two kernels give the same bytes: a plain one and, on processors that have
// it, one with AVX2 that takes eight pixels at a time.
#pragma once

#include <cstdint>

namespace mv3d::sim {

struct BallRow {
    double u, r, z; // the ball's disc (scene::Disc)
    double dw2;     // ((w + 0.5 - disc.w) / disc.r) squared, for this row w
    int first;      // first column (even)
    int count;      // pixels (even)
    // The still room from column `first` on: colour planes and depth (mm).
    const uint8_t *roomB, *roomG, *roomR;
    const uint16_t* depth;
    uint8_t* yuyv; // output, at column `first`
};

enum class BallRowKernel { Plain, Avx2 };

// The fastest kernel this processor runs.
BallRowKernel bestBallRowKernel();
bool ballRowKernelRuns(BallRowKernel kernel);

void drawBallRow(const BallRow& row, BallRowKernel kernel);

} // namespace mv3d::sim
