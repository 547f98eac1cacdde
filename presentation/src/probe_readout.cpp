// The probe readout. The probe point is never clamped: a click outside a
// later, smaller image keeps its coordinates, and the readout says so.
#include "presentation/probe_readout.h"

#include <cstdint>
#include <cstdio>

// -1 for a point outside the image.
static int ProbeValue(const cv::Mat& depth16, cv::Point probe) {
    if (probe.x < 0 || probe.y < 0 || probe.x >= depth16.cols || probe.y >= depth16.rows) {
        return -1;
    }
    return depth16.at<std::uint16_t>(probe.y, probe.x);
}

void PrintProbeReadout(const cv::Mat& depth16, cv::Point probe) {
    printf("x=%d y=%d value=%d\n", probe.x, probe.y, ProbeValue(depth16, probe));
}
