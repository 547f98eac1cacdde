// The first camera's life, as the viewer's worker and the recorder both drive
// it through the camera library's calls: bring the library up, print its
// version and the camera list, open the first camera and start it; fetch;
// stop, close and release. Each refused call prints its "ERR ..." line.
#pragma once

#include "mv3d_rgbd.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

class CCameraSession {
public:
    // Lines go to pOut: the viewer's console (the standard output), or the
    // recorder's standard error.
    explicit CCameraSession(std::FILE* pOut);
    // Closes whatever is still open.
    ~CCameraSession();
    CCameraSession(const CCameraSession&) = delete;
    CCameraSession& operator=(const CCameraSession&) = delete;

    // Initialize, version, device count and list, the first camera opened and
    // started, in that order. On a refused call prints its line and returns
    // false at once; Close releases what was acquired.
    [[nodiscard]] bool Open();

    // One fetch into the kept frame record; true when it holds a new frame.
    [[nodiscard]] bool Fetch(std::chrono::milliseconds timeout);
    const Mv3dFrameRecord& Frame() const { return m_frame; }
    // The camera opened (Open has succeeded).
    const Mv3dDeviceRecord& Device() const { return m_devices.front(); }

    // Stops the stream, closes the camera and releases the library, each only
    // if it was acquired, printing the line of a refused call. Returns false
    // when a call was refused.
    [[nodiscard]] bool Close();

private:
    bool OpenWithLibrary();

    std::FILE* const m_pOut;
    bool m_bLibrary = false;
    Mv3dHandle m_hDevice = nullptr;
    bool m_bStreaming = false;
    std::vector<Mv3dDeviceRecord> m_devices; // lives until the camera is closed
    Mv3dFrameRecord m_frame{};
};

// The camera library call a session is inside right now, by its name
// ("MV3D_RGBD_FetchFrame"), or null between calls: what a close request that
// waits long for the camera is waiting on.
const char* PendingLibraryCall();
