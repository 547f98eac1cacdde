// list_cameras: a client of libMv3dRgbd.so that knows only its C header. For
// each scenario it brings the library up, lists the cameras, opens the first,
// fetches a few frames and shuts everything down; it exits non-zero when a
// scenario does not deliver the frames it should. Run under the sanitizers, it
// shows that the whole call sequence leaks and corrupts nothing.
#include "mv3d_rgbd.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Scenario {
    std::string sim;
    int frames; // successful fetches expected out of kFetches
};

constexpr int kFetches = 4;

void PrintField(const char* label, const char* field, size_t width) {
    std::printf(" %s[%.*s]", label, static_cast<int>(width), field);
}

// Returns the number of frames fetched, or -1 when the library or camera did not come up.
int Run(const Scenario& s) {
    setenv("MV3D_SIM", s.sim.c_str(), 1);
    if (MV3D_RGBD_Initialize() != MV3D_OK) {
        return -1;
    }
    Mv3dVersion version{};
    MV3D_RGBD_GetSDKVersion(&version);
    std::printf("[%s] version %u.%u.%u\n", s.sim.c_str(), version.major, version.minor,
                version.revision);
    uint32_t count = 0;
    MV3D_RGBD_GetDeviceNumber(3, &count);
    std::vector<Mv3dDeviceRecord> list(count);
    uint32_t room = count;
    int fetched = -1;
    if (MV3D_RGBD_GetDeviceList(3, list.data(), room, &count) == MV3D_OK) {
        // A faulty library may report more records than it was given room for.
        for (uint32_t i = 0; i < count && i < room; ++i) {
            std::printf("  %u:", i);
            PrintField("Name", list[i].name, sizeof list[i].name);
            PrintField("SerialNum", list[i].serialNumber, sizeof list[i].serialNumber);
            PrintField("IP", list[i].ipAddress, sizeof list[i].ipAddress);
            std::printf(" type %u usb %u\n", list[i].deviceType, list[i].usbProtocol);
        }
        Mv3dHandle handle = nullptr;
        if (room > 0 && MV3D_RGBD_OpenDevice(&handle, list.data()) == MV3D_OK) {
            fetched = 0;
            if (MV3D_RGBD_Start(handle) == MV3D_OK) {
                Mv3dFrameRecord frame{};
                for (int i = 0; i < kFetches; ++i) {
                    if (MV3D_RGBD_FetchFrame(handle, &frame, 5000) == MV3D_OK) {
                        ++fetched;
                        for (uint32_t e = 0; e < frame.imageCount && e < MV3D_MAX_IMAGES; ++e) {
                            std::printf("  frame %u entry %u type 0x%08X %ux%u\n",
                                        frame.frameNumber, e, frame.images[e].imageType,
                                        frame.images[e].width, frame.images[e].height);
                        }
                    }
                }
                MV3D_RGBD_Stop(handle);
            }
            MV3D_RGBD_CloseDevice(&handle);
        }
    }
    MV3D_RGBD_Release();
    return fetched;
}

} // namespace

int main() {
    const std::string data = VARNEL_RGBD_DATA;
    const std::vector<Scenario> scenarios = {
        {"fps=0", kFetches},
        {"fps=0;devices=net,usb,netusb,unknown", kFetches},
        {"fps=0;devices=unknown", kFetches},
        {"fps=0;unterminated=1;devices=net", kFetches},
        {"fps=0;listcount=9", kFetches},
        {"fps=0;layout=none", kFetches},
        {"fps=0;layout=other,colour,depth;depth=320x240;colour=640x360", kFetches},
        {"fps=0;frames=1", 1},
        {"fps=0;unplug=2", 2},
        {"fps=0;depth=1x1;colour=2x1", kFetches},
        {"fps=100", kFetches},
        {"fps=0;source=" + data + "/redwood", kFetches},
        {"fps=0;source=" + data + "/tum", kFetches},
        {"fps=0;source=" + data + "/sun", kFetches},
        {"fail=Start", 0},
        {"fail=FetchFrame:-5", 0},
        {"devices=", -1},
        {"fail=OpenDevice", -1},
        {"fps=-1", -1},
    };
    int failures = 0;
    for (const Scenario& s : scenarios) {
        const int fetched = Run(s);
        if (fetched != s.frames) {
            std::printf("FAILED [%s]: %d frames, expected %d\n", s.sim.c_str(), fetched, s.frames);
            ++failures;
        }
    }
    unsetenv("MV3D_SIM");
    std::printf("%d of %zu scenarios failed\n", failures, scenarios.size());
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
