// The camera list that the worker prints before it opens the first camera.
#pragma once

#include "mv3d_rgbd.h"

#include <cstdint>
#include <cstdio>

// Prints one console line per listed camera. A faulty library may report more
// records than it was given room for: only the `room` records that exist are
// printed. Text fields are printed up to their terminating zero or the end of
// the field, whichever comes first. The viewer prints to its console (the
// standard output); the recorder prints to the standard error.
void PrintDeviceList(const Mv3dDeviceRecord* pList, std::uint32_t nReported, std::uint32_t nRoom,
                     std::FILE* pOut = stdout);
