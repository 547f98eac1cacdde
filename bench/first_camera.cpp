// The first camera, as the yardsticks open it.
#include "first_camera.h"

#include <cstdint>
#include <vector>

namespace bench {

namespace {

// Walks the library from initialise through count, list and open to start, stopping at the first
// call that fails, and undoes it in reverse order on close.
constexpr std::uint32_t kDeviceTypes = MV3D_DEVICE_NETWORK | MV3D_DEVICE_USB;

} // namespace

bool OpenFirstCamera(Mv3dHandle& handle) {
    std::uint32_t count = 0;
    if (MV3D_RGBD_Initialize() != MV3D_OK ||
        MV3D_RGBD_GetDeviceNumber(kDeviceTypes, &count) != MV3D_OK || count == 0) {
        return false;
    }
    std::vector<Mv3dDeviceRecord> devices(count);
    // The list call gets count as its output too, so it is tested again before the first record is
    // opened.
    return MV3D_RGBD_GetDeviceList(kDeviceTypes, devices.data(), count, &count) == MV3D_OK &&
           count > 0 && MV3D_RGBD_OpenDevice(&handle, devices.data()) == MV3D_OK &&
           MV3D_RGBD_Start(handle) == MV3D_OK;
}

void CloseCamera(Mv3dHandle& handle) {
    static_cast<void>(MV3D_RGBD_Stop(handle));
    static_cast<void>(MV3D_RGBD_CloseDevice(&handle));
    static_cast<void>(MV3D_RGBD_Release());
}

} // namespace bench
