// The least viewer: the whole program's yardstick. One thread fetches from the
// camera library exactly as the worker does and shows the same two pictures
// as the program (the depth's false colour with the probe ring at the
// program's starting probe point, the colour image converted by the image
// library), each followed by a 1 ms wait for window events, with the image
// library left at its defaults (its own thread count, its usual windows). It
// prints one line per depth image, like the program's probe readout, so that
// one script counts both. No dialog, no second thread, no message round trip.
//
// least_viewer   (the camera is configured through MV3D_SIM, as for the program)
#include "frames/false_colour.h"
#include "frames/frame_record.h"
#include "mv3d_rgbd.h"

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <vector>

namespace {

constexpr std::uint32_t kDeviceTypes = MV3D_DEVICE_NETWORK | MV3D_DEVICE_USB;

bool OpenFirstCamera(Mv3dHandle& handle) {
    std::uint32_t count = 0;
    if (MV3D_RGBD_Initialize() != MV3D_OK ||
        MV3D_RGBD_GetDeviceNumber(kDeviceTypes, &count) != MV3D_OK || count == 0) {
        return false;
    }
    std::vector<Mv3dDeviceRecord> devices(count);
    return MV3D_RGBD_GetDeviceList(kDeviceTypes, devices.data(), count, &count) == MV3D_OK &&
           count > 0 && MV3D_RGBD_OpenDevice(&handle, devices.data()) == MV3D_OK &&
           MV3D_RGBD_Start(handle) == MV3D_OK;
}

} // namespace

int main() {
    // Line-buffered like the program's console, so the counting script sees
    // every line as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    Mv3dHandle handle = nullptr;
    if (!OpenFirstCamera(handle)) {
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
            if (const cv::Mat depth = WrapDepthImage(entry); !depth.empty()) {
                FalseColour(depth, depthPicture);
                cv::circle(depthPicture, cv::Point(0, 0), 10, cv::Scalar(0, 0, 255), 2);
                cv::imshow("dep", depthPicture);
                cv::waitKey(1);
                std::printf("frame %lu\n", n++);
            } else if (const cv::Mat yuv = WrapColourImage(entry); !yuv.empty()) {
                cv::cvtColor(yuv, colourPicture, cv::COLOR_YUV2BGR_YUY2);
                cv::imshow("main", colourPicture);
                cv::waitKey(1);
            }
        }
    }
}
