// What the benchmarks share: the table of frame sizes, the timing of a
// conversion and of its memcpy floor, the window that the
// cross-thread sends go to, minor page faults for the frame benchmarks, the
// simulated camera started for the camera benchmarks, and a way to keep the
// probe readout off the benchmark's own report.
#pragma once

#include "mv3d_rgbd.h"

#include "win32/types.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Depth sizes of the camera's modes, as /W/H.
void DepthSizes(benchmark::internal::Benchmark* b);

// A depth image of plausible values (500 to 5000 mm with noise), deterministic.
cv::Mat MakeDepth(int width, int height);

// A YUV 4:2:2 colour image (CV_8UC2), deterministic.
cv::Mat MakeYuv(int width, int height);

// Times convert(input, output) into a kept output, as the views convert into
// their kept pictures: the call before the loop sizes the output, so that the
// loop times the steady state.
template <typename Convert>
void RunConversion(benchmark::State& state, const cv::Mat& input, Convert convert) {
    cv::Mat output;
    convert(input, output);
    for (auto _ : state) {
        convert(input, output);
        benchmark::DoNotOptimize(output.data);
        benchmark::ClobberMemory();
    }
}

// The least work of a conversion that reads `readBytes` and writes
// `writtenBytes` (at least as many) into a kept picture: the input copied into
// the start of the output by memcpy, the rest of the output filled by memset.
// The output is the same size as the conversion's: a written byte costs more
// than a read one once the picture outgrows the core's own cache (its line is
// read for ownership, then written back), so a plain memcpy of the mean of the
// two sizes is less work than the same output and no floor.
class MoveFloor {
public:
    MoveFloor(std::size_t readBytes, std::size_t writtenBytes);
    // One conversion's worth of moves.
    void Move();

private:
    std::vector<unsigned char> m_from;
    std::vector<unsigned char> m_to;
};

// Times MoveFloor::Move.
void RunMoveFloor(benchmark::State& state, std::size_t readBytes, std::size_t writtenBytes);

// The window, owned by the interface thread (the one running the Qt event
// loop), that BM_SendMessageCrossThread sends to.
extern HWND g_interfaceWindow;

// The message that makes g_interfaceWindow run a function, and the call that
// sends it: runs `work` on the interface thread, as a frame message runs the
// frame handler there, and returns when it has returned.
inline constexpr UINT kRunMessage = 0x0401;
void RunOnInterfaceThread(const std::function<void()>& work);

// Packed YUV 4:2:2 (Y0 U Y1 V, CV_8UC2) from a B, G, R picture of even width:
// natural content for the colour path, as a camera would send it.
cv::Mat YuvFromBgr(const cv::Mat& bgr);

// Minor page faults of the whole process so far.
std::int64_t MinorFaults();

// Adds the counter "faults": minor page faults per iteration since `before`.
void SetFaultCounter(benchmark::State& state, std::int64_t before);

// Sends standard output to /dev/null for its lifetime (the probe readout is
// still formatted and written, line by line, as in the program), and back.
class QuietStdout {
public:
    QuietStdout();
    ~QuietStdout();
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int m_savedFd;
};

// Brings the simulated camera up with MV3D_SIM set to `sim` and starts the
// first camera's stream; null, with the library released and the benchmark
// skipped, when that fails.
Mv3dHandle StartSimulatedCamera(benchmark::State& state, const std::string& sim);

} // namespace bench
