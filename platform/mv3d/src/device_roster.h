// device_roster.h: the cameras the simulated library finds.
//
// Stands in for device discovery on the USB bus and the network: one record
// per entry of `devices=`, with a distinct name and serial number, an IP
// address for network cameras and a USB protocol for USB cameras.
#pragma once

#include "mv3d_rgbd.h"
#include "sim_config.h"

#include <vector>

namespace mv3d::sim {

// `unterminated` fills every text field to its end with no terminating zero,
// as a faulty library would.
std::vector<Mv3dDeviceRecord> MakeRoster(const std::vector<DeviceKind>& kinds, bool unterminated);

// An enumeration with `mask` finds a camera when its type shares a bit with
// the mask; a camera of unknown type (no bit) is found by every enumeration.
bool MatchesMask(const Mv3dDeviceRecord& record, uint32_t mask);

} // namespace mv3d::sim
