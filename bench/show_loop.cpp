// The floor of the whole program's frame rate: a loop that does nothing but
// show a depth-sized and a colour-sized picture, each followed by the same
// 1 ms wait for window events that the frame handler makes. It prints one line
// per pair shown, like the probe readout, so that one script counts both.
//
// show_loop [DEPTH_WxH [COLOUR_WxH]]   (default 640x480 1280x720)
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>

namespace {

cv::Size ParseSize(const char* text, cv::Size fallback) {
    int w = 0;
    int h = 0;
    if (text == nullptr || std::sscanf(text, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
        return fallback;
    }
    return {w, h};
}

// A picture with some structure, so that nothing in the display path can take
// a shortcut for a flat image.
cv::Mat MakePicture(cv::Size size) {
    cv::Mat picture(size, CV_8UC3);
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
    return picture;
}

} // namespace

int main(int argc, char** argv) {
    // Line-buffered like the program's console, so the counting script sees
    // every line as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    const cv::Mat depth = MakePicture(ParseSize(argc > 1 ? argv[1] : nullptr, {640, 480}));
    const cv::Mat colour = MakePicture(ParseSize(argc > 2 ? argv[2] : nullptr, {1280, 720}));
    for (unsigned long n = 0;; ++n) {
        cv::imshow("dep", depth);
        cv::waitKey(1);
        cv::imshow("main", colour);
        cv::waitKey(1);
        std::printf("frame %lu\n", n);
    }
}
