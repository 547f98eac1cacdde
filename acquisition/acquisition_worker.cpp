#include "acquisition_worker.h"

#include "camera/device_listing.h"
#include "mv3d_rgbd.h"

#include <windows.h>

#include <cstdio>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kDeviceTypeMask = MV3D_DEVICE_NETWORK | MV3D_DEVICE_USB;
constexpr std::uint32_t kFetchTimeoutMs = 5000;

std::atomic<const char*> g_pszPendingCall{nullptr};

// Makes one camera library call, noting its name for PendingLibraryCall while
// it runs.
template <class... TParams, class... TArgs>
int LibraryCall(const char* pszName, int (*pfnCall)(TParams...), TArgs&&... args) {
    g_pszPendingCall.store(pszName);
    const int nStatus = pfnCall(std::forward<TArgs>(args)...);
    g_pszPendingCall.store(nullptr);
    return nStatus;
}

// Streams from an opened camera until the running flag is cleared. One frame
// record serves the whole stream; each frame is handled on the interface
// thread before the next fetch overwrites it.
void StreamFrames(Mv3dHandle hDevice, HWND hWnd, const std::atomic<int>& bRunning) {
    if (LibraryCall("MV3D_RGBD_Start", MV3D_RGBD_Start, hDevice) != MV3D_OK) {
        printf("ERR Start()\n");
        return;
    }
    Mv3dFrameRecord frame{};
    while (bRunning.load() != 0) {
        if (LibraryCall("MV3D_RGBD_FetchFrame", MV3D_RGBD_FetchFrame, hDevice, &frame,
                        kFetchTimeoutMs) == MV3D_OK) {
            SendMessageW(hWnd, WM_USER, reinterpret_cast<WPARAM>(&frame), 0);
        }
    }
    printf("Stop()...\n");
    if (LibraryCall("MV3D_RGBD_Stop", MV3D_RGBD_Stop, hDevice) != MV3D_OK) {
        printf("ERR stop()\n");
    }
}

// Everything between bringing the library up and releasing it: version, camera
// list, the first camera's whole life. The device list lives until the camera
// has been closed.
void RunWithLibrary(HWND hWnd, const std::atomic<int>& bRunning) {
    Mv3dVersion version{};
    if (LibraryCall("MV3D_RGBD_GetSDKVersion", MV3D_RGBD_GetSDKVersion, &version) != MV3D_OK) {
        printf("ERR RGBD_GetSDKVersion()\n");
        return;
    }
    printf("DLL: %d.%d.%d\n", static_cast<int>(version.major), static_cast<int>(version.minor),
           static_cast<int>(version.revision));

    std::uint32_t nDeviceCount = 0;
    if (LibraryCall("MV3D_RGBD_GetDeviceNumber", MV3D_RGBD_GetDeviceNumber, kDeviceTypeMask,
                    &nDeviceCount) != MV3D_OK ||
        nDeviceCount == 0) {
        // With no camera there is nothing to list or open.
        printf("ERR GetDeviceNumber() zero\n");
        return;
    }

    std::vector<Mv3dDeviceRecord> devices;
    try {
        devices.resize(nDeviceCount);
    } catch (const std::bad_alloc&) {
        printf("ERR OpenDevice()\n");
        return;
    }
    const std::uint32_t nRoom = nDeviceCount;
    if (LibraryCall("MV3D_RGBD_GetDeviceList", MV3D_RGBD_GetDeviceList, kDeviceTypeMask,
                    devices.data(), nRoom, &nDeviceCount) != MV3D_OK) {
        printf("ERR OpenDevice()\n");
        return;
    }
    PrintDeviceList(devices.data(), nDeviceCount, nRoom);

    Mv3dHandle hDevice = nullptr;
    if (LibraryCall("MV3D_RGBD_OpenDevice", MV3D_RGBD_OpenDevice, &hDevice, devices.data()) !=
        MV3D_OK) {
        printf("ERR OpenDevice()\n");
        return;
    }
    StreamFrames(hDevice, hWnd, bRunning);
    if (LibraryCall("MV3D_RGBD_CloseDevice", MV3D_RGBD_CloseDevice, &hDevice) != MV3D_OK) {
        printf("ERR CloseDevice()\n");
    }
}

} // namespace

const char* PendingLibraryCall() {
    return g_pszPendingCall.load();
}

UINT RunAcquisition(HWND hWnd, const std::atomic<int>& bRunning, std::atomic<int>& nExitCount) {
    printf("Thread running...\n");
    if (LibraryCall("MV3D_RGBD_Initialize", MV3D_RGBD_Initialize) != MV3D_OK) {
        printf("ERR RGBD_Initialize()\n");
    } else {
        RunWithLibrary(hWnd, bRunning);
        if (LibraryCall("MV3D_RGBD_Release", MV3D_RGBD_Release) != MV3D_OK) {
            printf("ERR Release()\n");
        }
    }
    printf("Thread exit...\n");
    nExitCount.fetch_add(1);
    PostMessageW(hWnd, WM_ACQUISITION_EXIT, 0, 0);
    return 0;
}
