// mv3d_rgbd.cpp: the ten C entry points of libMv3dRgbd.so.
//
// Stands in for the camera maker's library exports. Each call takes its
// configured delay (first writing "Call delayed ms" to the call log), returns
// its injected failure if one is set, or else does its work; then it appends
// "Call status" to the call log (a fetch adds its timeout).
#include "mv3d_rgbd.h"

#include "call_log.h"
#include "camera_library.h"

#include <cstdio>
#include <cstdlib>

namespace {

using mv3d::sim::Call;

// The library's process-wide state is made on first use and never destroyed.
// A client may be inside a call on one thread while another ends the process
// (a toolkit calls exit() when its display goes away); the call must still
// find its state, its streams and its log intact. The pointers keep the
// objects reachable, so a leak checker does not count them.
mv3d::sim::CallLog& CallLog() {
    static mv3d::sim::CallLog* const instance = new mv3d::sim::CallLog;
    return *instance;
}

mv3d::sim::CameraLibrary& Library() {
    static mv3d::sim::CameraLibrary* const instance = new mv3d::sim::CameraLibrary(CallLog());
    return *instance;
}

template <typename Work>
int Run(Call call, Work&& work, std::optional<uint32_t> timeoutMs = std::nullopt) {
    const std::optional<int> forced = Library().InjectFault(call);
    const int status = forced ? *forced : work();
    CallLog().Write(call, status, timeoutMs);
    return status;
}

} // namespace

extern "C" {

MV3D_API int MV3D_RGBD_Initialize(void) {
    // The log follows MV3D_SIM_LOG as it is now, so that even a refused
    // Initialize leaves its line.
    const char* path = std::getenv("MV3D_SIM_LOG");
    const std::string error = CallLog().OpenAppend(path ? path : "");
    int status = MV3D_E_CONFIG;
    if (error.empty()) {
        status = Library().Initialize(); // reads MV3D_SIM, then injects its own faults
    } else {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    CallLog().Write(Call::Initialize, status);
    return status;
}

MV3D_API int MV3D_RGBD_GetSDKVersion(Mv3dVersion* version) {
    return Run(Call::GetSDKVersion, [&] { return Library().GetVersion(version); });
}

MV3D_API int MV3D_RGBD_GetDeviceNumber(uint32_t deviceTypeMask, uint32_t* count) {
    return Run(Call::GetDeviceNumber,
               [&] { return Library().GetDeviceNumber(deviceTypeMask, count); });
}

MV3D_API int MV3D_RGBD_GetDeviceList(uint32_t deviceTypeMask, Mv3dDeviceRecord* list, uint32_t room,
                                     uint32_t* count) {
    return Run(Call::GetDeviceList,
               [&] { return Library().GetDeviceList(deviceTypeMask, list, room, count); });
}

MV3D_API int MV3D_RGBD_OpenDevice(Mv3dHandle* handle, Mv3dDeviceRecord* device) {
    return Run(Call::OpenDevice, [&] { return Library().OpenDevice(handle, device); });
}

MV3D_API int MV3D_RGBD_Start(Mv3dHandle handle) {
    return Run(Call::Start, [&] { return Library().Start(handle); });
}

MV3D_API int MV3D_RGBD_FetchFrame(Mv3dHandle handle, Mv3dFrameRecord* frame, uint32_t timeoutMs) {
    return Run(
        Call::FetchFrame, [&] { return Library().FetchFrame(handle, frame, timeoutMs); },
        timeoutMs);
}

MV3D_API int MV3D_RGBD_Stop(Mv3dHandle handle) {
    return Run(Call::Stop, [&] { return Library().Stop(handle); });
}

MV3D_API int MV3D_RGBD_CloseDevice(Mv3dHandle* handle) {
    return Run(Call::CloseDevice, [&] { return Library().CloseDevice(handle); });
}

MV3D_API int MV3D_RGBD_Release(void) {
    return Run(Call::Release, [&] { return Library().Release(); });
}

} // extern "C"
