// The least viewer: the whole program's yardstick. One thread fetches from the
// camera library exactly as the worker does and shows the same two pictures
// as the program (bench/least_pictures.h), each followed by a 1 ms wait for
// window events, in the same plain image windows. The image library runs
// without helper threads (cv::setNumThreads(0), as in the program), so that
// everything but the camera's own producer runs on this one thread: with its
// default pool, its helpers spin between the windows' small parallel
// conversions, and a comparison of CPU would measure that pool. It prints one
// line per depth image, like the program's probe readout, so that one script
// counts both. No dialog, no second thread, no message round trip.
//
// least_viewer   (the camera is configured through MV3D_SIM, as for the program)
#include "first_camera.h"
#include "least_pictures.h"

#include "frames/frame_record.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/highgui.hpp>

#include <cstdio>

int main() {
    // Line-buffered like the program's console, so the counting script sees
    // every line as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    cv::setNumThreads(0);
    Mv3dHandle handle = nullptr;
    if (!bench::OpenFirstCamera(handle)) {
        std::fprintf(stderr, "least_viewer: the camera did not start\n");
        return 1;
    }
    static Mv3dFrameRecord frame;
    cv::Mat depthPicture;
    cv::Mat colourPicture;
    for (unsigned long n = 0;;) {
        if (MV3D_RGBD_FetchFrame(handle, &frame, 5000) != MV3D_OK) {
            continue;
        }
        for (std::uint32_t i = 0; i < ServedImageCount(frame); ++i) {
            const Mv3dImageEntry& entry = frame.images[i];
            if (bench::MakeLeastDepthPicture(entry, depthPicture)) {
                cv::imshow("dep", depthPicture);
                cv::waitKey(1);
                std::printf("frame %lu\n", n++);
            } else if (bench::MakeLeastColourPicture(entry, colourPicture)) {
                cv::imshow("main", colourPicture);
                cv::waitKey(1);
            }
        }
    }
}
