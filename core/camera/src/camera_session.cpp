// The camera session; see camera_session.h.
#include "camera/camera_session.h"

#include "camera/device_listing.h"

#include <atomic>
#include <new>
#include <utility>

namespace {

// Takes the camera library up through a fixed sequence of calls and undoes just the steps that
// were reached. Open records its progress in m_bLibrary, m_hDevice and m_bStreaming; Close reads
// them in the reverse order, so a half-finished Open and a running stream are cleaned up by the
// same path, which the destructor also takes. Library calls go through LibraryCall, which
// publishes the name of the running call for other threads to read.
constexpr std::uint32_t kDeviceTypeMask = MV3D_DEVICE_NETWORK | MV3D_DEVICE_USB;

// One slot for the whole process. It keeps the pointer, not a copy, so names must outlive the
// call; the callers pass string literals.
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

} // namespace

const char* PendingLibraryCall() {
    return g_pszPendingCall.load();
}

CCameraSession::CCameraSession(std::FILE* pOut) : m_pOut(pOut) {}

CCameraSession::~CCameraSession() {
    static_cast<void>(Close()); // a refused call has printed its line
}

bool CCameraSession::Open() {
    if (LibraryCall("MV3D_RGBD_Initialize", MV3D_RGBD_Initialize) != MV3D_OK) {
        std::fprintf(m_pOut, "ERR RGBD_Initialize()\n");
        return false;
    }
    // Set before the remaining steps, so that Close releases the library even if one of them
    // fails.
    m_bLibrary = true;
    return OpenWithLibrary();
}

bool CCameraSession::OpenWithLibrary() {
    Mv3dVersion version{};
    if (LibraryCall("MV3D_RGBD_GetSDKVersion", MV3D_RGBD_GetSDKVersion, &version) != MV3D_OK) {
        std::fprintf(m_pOut, "ERR RGBD_GetSDKVersion()\n");
        return false;
    }
    // The fields are unsigned: "%d" would show a value above INT_MAX as a
    // negative number the library never gave.
    std::fprintf(m_pOut, "DLL: %u.%u.%u\n", unsigned{version.major}, unsigned{version.minor},
                 unsigned{version.revision});

    std::uint32_t nDeviceCount = 0;
    if (LibraryCall("MV3D_RGBD_GetDeviceNumber", MV3D_RGBD_GetDeviceNumber, kDeviceTypeMask,
                    &nDeviceCount) != MV3D_OK ||
        nDeviceCount == 0) {
        // With no camera there is nothing to list or open.
        std::fprintf(m_pOut, "ERR GetDeviceNumber() zero\n");
        return false;
    }
    try {
        m_devices.assign(nDeviceCount, Mv3dDeviceRecord{});
    } catch (const std::bad_alloc&) {
        std::fprintf(m_pOut, "ERR OpenDevice()\n");
        return false;
    }
    // The next call overwrites nDeviceCount, so the allocated size is kept apart: with room for 2
    // and 3 reported, the listing can still stop at 2.
    const std::uint32_t nRoom = nDeviceCount;
    if (LibraryCall("MV3D_RGBD_GetDeviceList", MV3D_RGBD_GetDeviceList, kDeviceTypeMask,
                    m_devices.data(), nRoom, &nDeviceCount) != MV3D_OK) {
        std::fprintf(m_pOut, "ERR OpenDevice()\n");
        return false;
    }
    PrintDeviceList(m_devices.data(), nDeviceCount, nRoom, m_pOut);

    if (LibraryCall("MV3D_RGBD_OpenDevice", MV3D_RGBD_OpenDevice, &m_hDevice, m_devices.data()) !=
        MV3D_OK) {
        // Whatever a refused open left in the handle is dropped, so Close won't try to close it.
        m_hDevice = nullptr;
        std::fprintf(m_pOut, "ERR OpenDevice()\n");
        return false;
    }
    if (LibraryCall("MV3D_RGBD_Start", MV3D_RGBD_Start, m_hDevice) != MV3D_OK) {
        std::fprintf(m_pOut, "ERR Start()\n");
        return false;
    }
    m_bStreaming = true;
    return true;
}

bool CCameraSession::Fetch(std::chrono::milliseconds timeout) {
    // Without a running stream this returns false before reaching the library.
    return m_bStreaming &&
           LibraryCall("MV3D_RGBD_FetchFrame", MV3D_RGBD_FetchFrame, m_hDevice, &m_frame,
                       static_cast<std::uint32_t>(timeout.count())) == MV3D_OK;
}

bool CCameraSession::Close() {
    bool bOk = true;
    if (m_bStreaming) {
        // Each mark is cleared whether or not its call succeeds, so a second Close, such as the
        // destructor's after an explicit one, doesn't repeat it. A refused call doesn't stop the
        // later steps either.
        m_bStreaming = false;
        if (LibraryCall("MV3D_RGBD_Stop", MV3D_RGBD_Stop, m_hDevice) != MV3D_OK) {
            std::fprintf(m_pOut, "ERR stop()\n");
            bOk = false;
        }
    }
    if (m_hDevice != nullptr) {
        if (LibraryCall("MV3D_RGBD_CloseDevice", MV3D_RGBD_CloseDevice, &m_hDevice) != MV3D_OK) {
            std::fprintf(m_pOut, "ERR CloseDevice()\n");
            bOk = false;
        }
        m_hDevice = nullptr;
    }
    // Device() takes the front of this list, so it must not be called from here on until another
    // Open succeeds.
    m_devices.clear();
    if (m_bLibrary) {
        m_bLibrary = false;
        if (LibraryCall("MV3D_RGBD_Release", MV3D_RGBD_Release) != MV3D_OK) {
            std::fprintf(m_pOut, "ERR Release()\n");
            bOk = false;
        }
    }
    return bOk;
}
