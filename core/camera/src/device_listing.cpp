/*
 * Prints one line per camera record to the given stream, laid out by transport: network devices
 * show their IP address, USB devices their protocol number, and others only the raw type value.
 */
#include "camera/device_listing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Precision for "%.*s": a library may fill a text field to its end without a
// terminating zero, and nothing past the field may be read.
template <std::size_t N> int FieldLength(const char (&field)[N]) {
    return static_cast<int>(strnlen(field, N));
}

} // namespace

void PrintDeviceList(const Mv3dDeviceRecord* pList, std::uint32_t nReported, std::uint32_t nRoom,
                     std::FILE* pOut) {
    // The reported count may exceed the room in the array, so the smaller wins: 20 reported with
    // room for 16 lists 16. A null list prints nothing.
    const std::uint32_t nListed = pList == nullptr ? 0 : std::min(nReported, nRoom);
    for (std::uint32_t i = 0; i < nListed; ++i) {
        const Mv3dDeviceRecord& device = pList[i];
        // The type is tested as bit flags, network first, so a record with both bits set prints as
        // a network device.
        if (device.deviceType & MV3D_DEVICE_NETWORK) {
            fprintf(pOut, "Index[%d]. SerialNum[%.*s] IP[%.*s] Name[%.*s].\r\n",
                    static_cast<int>(i), FieldLength(device.serialNumber), device.serialNumber,
                    FieldLength(device.ipAddress), device.ipAddress, FieldLength(device.name),
                    device.name);
        } else if (device.deviceType & MV3D_DEVICE_USB) {
            fprintf(pOut, "Index[%d]. SerialNum[%.*s] UsbProtocol[%d] Name[%.*s].\r\n",
                    static_cast<int>(i), FieldLength(device.serialNumber), device.serialNumber,
                    static_cast<int>(device.usbProtocol), FieldLength(device.name), device.name);
        } else {
            fprintf(pOut, "Unknow Device type %d\n", static_cast<int>(device.deviceType));
        }
    }
}
