#include "acquisition_worker.h"

#include "camera/camera_session.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace {

// Streams from a started camera until the running flag is cleared. The
// session's one frame record serves the whole stream; each frame is handled on
// the interface thread before the next fetch overwrites it.
void StreamFrames(CCameraSession& camera, HWND hWnd, const std::atomic<int>& bRunning) {
    while (bRunning.load() != 0) {
        if (camera.Fetch(std::chrono::milliseconds(kFetchTimeoutMs))) {
            SendMessageW(hWnd, WM_USER, reinterpret_cast<WPARAM>(&camera.Frame()), 0);
        }
    }
    printf("Stop()...\n");
}

} // namespace

UINT RunAcquisition(HWND hWnd, const std::atomic<int>& bRunning, std::atomic<int>& nExitCount) {
    printf("Thread running...\n");
    {
        // The console lines of the camera's calls go where the worker's own do.
        CCameraSession camera(stdout);
        if (camera.Open()) {
            StreamFrames(camera, hWnd, bRunning);
        }
        // A refused call has printed its line; the worker ends either way.
        static_cast<void>(camera.Close());
    }
    printf("Thread exit...\n");
    nExitCount.fetch_add(1);
    PostMessageW(hWnd, WM_ACQUISITION_EXIT, 0, 0);
    return 0;
}
