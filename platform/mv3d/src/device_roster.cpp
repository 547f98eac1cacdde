// device_roster.cpp: the simulated cameras' records; see device_roster.h.
#include "device_roster.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace mv3d::sim {
namespace {

// Builds the list of camera records from the configured kinds and decides which of them an
// enumeration finds. MakeRoster derives each record from its position and kind alone, so the same
// configuration gives the same cameras every time.
constexpr uint32_t kUsbProtocol = 300; // USB 3.0

// Without `fill`, at most N - 1 characters are copied into a zeroed field, so the last byte stays
// zero and longer text is cut. With `fill`, dots take up the rest and even an empty text leaves no
// zero.
template <std::size_t N> void PutText(char (&field)[N], const std::string& text, bool fill) {
    std::memset(field, fill ? '.' : 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), fill ? N : N - 1));
}

} // namespace

std::vector<Mv3dDeviceRecord> MakeRoster(const std::vector<DeviceKind>& kinds, bool unterminated) {
    std::vector<Mv3dDeviceRecord> roster;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        Mv3dDeviceRecord r{};
        const char* label = "";
        switch (kinds[i]) {
        case DeviceKind::Usb:
            r.deviceType = MV3D_DEVICE_USB;
            label = "USB";
            break;
        case DeviceKind::Net:
            r.deviceType = MV3D_DEVICE_NETWORK;
            label = "Net";
            break;
        case DeviceKind::NetUsb:
            r.deviceType = MV3D_DEVICE_NETWORK | MV3D_DEVICE_USB;
            label = "NetUSB";
            break;
        case DeviceKind::Unknown:
            r.deviceType = 0;
            label = "Unknown";
            break;
        }
        char serial[16];
        // Serials count from 1 while names count from 0: the first camera's name ends in 0 and its
        // serial is VS00000001.
        std::snprintf(serial, sizeof serial, "VS%08u", static_cast<unsigned>(i + 1));
        PutText(r.name, std::string("Varnel Sim RGBD ") + label + " " + std::to_string(i),
                unterminated);
        PutText(r.serialNumber, serial, unterminated);
        std::string ip;
        if (r.deviceType & MV3D_DEVICE_NETWORK) {
            ip = "192.168.10." + std::to_string(100 + i);
        }
        PutText(r.ipAddress, ip, unterminated);
        if (r.deviceType & MV3D_DEVICE_USB) {
            r.usbProtocol = kUsbProtocol;
        }
        roster.push_back(r);
    }
    return roster;
}

// A camera with both the network and USB bits is found by either mask, and a mask of 0 finds only
// cameras of unknown type.
bool MatchesMask(const Mv3dDeviceRecord& record, uint32_t mask) {
    return record.deviceType == 0 || (record.deviceType & mask) != 0;
}

} // namespace mv3d::sim
