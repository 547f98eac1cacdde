// Shared pieces of the benchmarks.
#include "bench_support.h"

#include <cstdlib>

#include "win32/window.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace bench {

HWND g_interfaceWindow = nullptr;

void DepthSizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 480})->Args({1280, 720})->Args({1920, 1080});
}

cv::Mat MakeDepth(int width, int height) {
    cv::Mat depth(height, width, CV_16UC1);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-20, 20);
    for (int y = 0; y < height; ++y) {
        auto* row = depth.ptr<std::uint16_t>(y);
        for (int x = 0; x < width; ++x) {
            row[x] = static_cast<std::uint16_t>(500 + (4500 * y) / height + noise(random));
        }
    }
    return depth;
}

cv::Mat MakeYuv(int width, int height) {
    cv::Mat yuv(height, width, CV_8UC2);
    cv::randu(yuv, cv::Scalar::all(0), cv::Scalar::all(256));
    return yuv;
}

MoveFloor::MoveFloor(std::size_t readBytes, std::size_t writtenBytes)
    : m_from(readBytes, 1), m_to(std::max(readBytes, writtenBytes), 0) {}

void MoveFloor::Move() {
    std::memcpy(m_to.data(), m_from.data(), m_from.size());
    std::memset(m_to.data() + m_from.size(), 7, m_to.size() - m_from.size());
    benchmark::DoNotOptimize(m_to.data());
}

void RunMoveFloor(benchmark::State& state, std::size_t readBytes, std::size_t writtenBytes) {
    MoveFloor floor(readBytes, writtenBytes);
    for (auto _ : state) {
        floor.Move();
        benchmark::ClobberMemory();
    }
}

void RunOnInterfaceThread(const std::function<void()>& work) {
    SendMessageW(g_interfaceWindow, kRunMessage, reinterpret_cast<WPARAM>(&work), 0);
}

cv::Mat YuvFromBgr(const cv::Mat& bgr) {
    cv::Mat yuv444;
    cv::cvtColor(bgr, yuv444, cv::COLOR_BGR2YUV);
    cv::Mat packed(bgr.rows, bgr.cols, CV_8UC2);
    for (int y = 0; y < bgr.rows; ++y) {
        const auto* from = yuv444.ptr<cv::Vec3b>(y);
        auto* to = packed.ptr<std::uint8_t>(y);
        for (int x = 0; x + 1 < bgr.cols; x += 2) {
            to[2 * x] = from[x][0];
            to[2 * x + 1] = static_cast<std::uint8_t>((from[x][1] + from[x + 1][1] + 1) / 2);
            to[2 * x + 2] = from[x + 1][0];
            to[2 * x + 3] = static_cast<std::uint8_t>((from[x][2] + from[x + 1][2] + 1) / 2);
        }
    }
    return packed;
}

std::int64_t MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void SetFaultCounter(benchmark::State& state, std::int64_t before) {
    state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - before),
                                                  benchmark::Counter::kAvgIterations);
}

QuietStdout::QuietStdout() {
    std::fflush(stdout);
    m_savedFd = dup(STDOUT_FILENO);
    const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
        close(devNull);
    }
}

QuietStdout::~QuietStdout() {
    std::fflush(stdout);
    if (m_savedFd >= 0) {
        dup2(m_savedFd, STDOUT_FILENO);
        close(m_savedFd);
    }
}

Mv3dHandle StartSimulatedCamera(benchmark::State& state, const std::string& sim) {
    setenv("MV3D_SIM", sim.c_str(), 1);
    Mv3dDeviceRecord device{};
    std::uint32_t count = 0;
    Mv3dHandle handle = nullptr;
    if (MV3D_RGBD_Initialize() != MV3D_OK ||
        MV3D_RGBD_GetDeviceList(MV3D_DEVICE_NETWORK | MV3D_DEVICE_USB, &device, 1, &count) !=
            MV3D_OK ||
        count == 0 || MV3D_RGBD_OpenDevice(&handle, &device) != MV3D_OK ||
        MV3D_RGBD_Start(handle) != MV3D_OK) {
        state.SkipWithError("the simulated camera did not start");
        MV3D_RGBD_Release();
        return nullptr;
    }
    return handle;
}

} // namespace bench
