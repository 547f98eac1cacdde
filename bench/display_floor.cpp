// The display's floor beside the whole program at fps=0: the program's two
// pictures shown in the program's plain image windows on one thread, each
// followed by the same 1 ms wait for window events, as fast as that goes. The
// pictures are made once, from the camera's first frame with both images,
// and the camera is released before the loop: what is left is the display
// work that any viewer of these pictures does. It prints one line per depth
// picture shown, as the program prints its probe readout, so that one script
// counts both.
//
// display_floor   (the camera is configured through MV3D_SIM, as for the program)
#include "first_camera.h"
#include "least_pictures.h"

#include "frames/frame_record.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/highgui.hpp>

#include <cstdio>

namespace {

// Fetches until one frame has given both pictures.
bool MakePictures(Mv3dHandle handle, cv::Mat& depthPicture, cv::Mat& colourPicture) {
    static Mv3dFrameRecord frame;
    for (int attempt = 0; attempt < 100 && (depthPicture.empty() || colourPicture.empty());
         ++attempt) {
        if (MV3D_RGBD_FetchFrame(handle, &frame, 5000) != MV3D_OK) {
            continue;
        }
        for (std::uint32_t i = 0; i < ServedImageCount(frame); ++i) {
            const Mv3dImageEntry& entry = frame.images[i];
            static_cast<void>(bench::MakeLeastDepthPicture(entry, depthPicture) ||
                              bench::MakeLeastColourPicture(entry, colourPicture));
        }
    }
    return !depthPicture.empty() && !colourPicture.empty();
}

} // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    cv::setNumThreads(0);
    Mv3dHandle handle = nullptr;
    cv::Mat depthPicture;
    cv::Mat colourPicture;
    const bool opened = bench::OpenFirstCamera(handle);
    const bool made = opened && MakePictures(handle, depthPicture, colourPicture);
    if (opened) {
        bench::CloseCamera(handle);
    }
    if (!made) {
        std::fprintf(stderr, "display_floor: no frame with both pictures from the camera\n");
        return 1;
    }
    for (unsigned long n = 0;; ++n) {
        cv::imshow("dep", depthPicture);
        cv::waitKey(1);
        std::printf("frame %lu\n", n);
        cv::imshow("main", colourPicture);
        cv::waitKey(1);
    }
}
