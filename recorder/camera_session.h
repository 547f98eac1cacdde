// The first camera, driven through the camera library's ten calls in the
// viewer's order and with the viewer's console lines (on the standard error
// here, since the recorder keeps its standard output free).
#pragma once

#include "mv3d_rgbd.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace varnel::record {

class CameraSession {
public:
    CameraSession() = default;
    // Closes whatever is still open.
    ~CameraSession();
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

    // Brings the library up, prints its version and the camera list, opens
    // the first camera and starts it. On a refused call prints the viewer's
    // "ERR ..." line, releases what it acquired and returns false.
    bool Open();

    // One fetch into the kept frame record; true when it holds a new frame.
    bool Fetch(std::chrono::milliseconds timeout);
    const Mv3dFrameRecord& Frame() const { return m_frame; }
    // The camera opened (Open has succeeded).
    const Mv3dDeviceRecord& Device() const { return m_devices.front(); }

    // Stops the stream, closes the camera and releases the library, each only
    // if it was acquired, printing the viewer's line for a refused call.
    // Returns false when a call was refused.
    bool Close();

private:
    bool OpenWithLibrary();

    bool m_library = false;
    Mv3dHandle m_device = nullptr;
    bool m_streaming = false;
    std::vector<Mv3dDeviceRecord> m_devices; // lives until the camera is closed
    Mv3dFrameRecord m_frame{};
};

} // namespace varnel::record
