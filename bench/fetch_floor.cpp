// The camera's own floor beside the whole program at fps=0: one thread that
// only fetches from the camera library, as fast as frames come. It prints one
// line per frame fetched, so that the script that counts the program's lines
// counts these too.
//
// fetch_floor   (the camera is configured through MV3D_SIM, as for the program)
#include "first_camera.h"

#include <cstdio>

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    Mv3dHandle handle = nullptr;
    if (!bench::OpenFirstCamera(handle)) {
        std::fprintf(stderr, "fetch_floor: the camera did not start\n");
        return 1;
    }
    static Mv3dFrameRecord frame;
    for (unsigned long n = 0;;) {
        if (MV3D_RGBD_FetchFrame(handle, &frame, 5000) == MV3D_OK) {
            std::printf("frame %lu\n", n++);
        }
    }
}
