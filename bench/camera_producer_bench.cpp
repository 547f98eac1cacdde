// The simulated camera's two costs, each beside its floor:
// - the hand-over: a fetch when the producer has a frame ready, which is all
//   the worker's thread pays per frame; it copies no pixels, so its floor is a
//   memcpy of the frame record alone;
// - the producer's frame: one synthetic frame drawn whole on the camera's own
//   thread, beside a memcpy of the bytes it writes.
#include "bench_support.h"

#include "mv3d_rgbd.h"
#include "synthetic_scene.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string SizesOf(const benchmark::State& state) {
    return "depth=" + std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) +
           ";colour=" + std::to_string(state.range(2)) + "x" + std::to_string(state.range(3));
}

void CameraSizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 480, 1280, 720})->Args({1280, 720, 1920, 1080});
}

// Times only fetches that find a frame ready: a zero timeout returns at once
// either way, and those that find none are left out of the figure. Besides
// the mean, the counter "median_ns" gives the typical fetch: on a shared
// machine a few of them lose their core for a while, which the mean shows.
void BM_CameraHandOver(benchmark::State& state) {
    Mv3dHandle handle = bench::StartSimulatedCamera(state, "fps=0;" + SizesOf(state));
    if (handle == nullptr) {
        return;
    }
    static Mv3dFrameRecord frame;
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(60);
    std::vector<double> seconds;
    for (auto _ : state) {
        for (;;) {
            const Clock::time_point t0 = Clock::now();
            const int status = MV3D_RGBD_FetchFrame(handle, &frame, 0);
            const Clock::time_point t1 = Clock::now();
            if (status == MV3D_OK) {
                seconds.push_back(std::chrono::duration<double>(t1 - t0).count());
                state.SetIterationTime(seconds.back());
                break;
            }
            if (status != MV3D_E_TIMEOUT || t1 > giveUp) {
                state.SkipWithError("fetch failed");
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100)); // the next is being made
        }
        benchmark::DoNotOptimize(frame.images[0].data);
    }
    if (!seconds.empty()) {
        std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
        state.counters["median_ns"] = seconds[seconds.size() / 2] * 1e9;
    }
    MV3D_RGBD_Stop(handle);
    MV3D_RGBD_CloseDevice(&handle);
    MV3D_RGBD_Release();
}

void BM_CameraHandOverFloor(benchmark::State& state) {
    static Mv3dFrameRecord from, to;
    for (auto _ : state) {
        std::memcpy(&to, &from, sizeof to);
        benchmark::DoNotOptimize(&to);
        benchmark::ClobberMemory();
    }
}

void BM_ProducerFrame(benchmark::State& state) {
    const mv3d::sim::Size depth{static_cast<uint32_t>(state.range(0)),
                                static_cast<uint32_t>(state.range(1))};
    const mv3d::sim::Size colour{static_cast<uint32_t>(state.range(2)),
                                 static_cast<uint32_t>(state.range(3))};
    mv3d::sim::SyntheticScene scene(depth, colour);
    std::vector<uint16_t> depthBuffer(std::size_t{depth.width} * depth.height);
    std::vector<uint8_t> colourBuffer(std::size_t{colour.width} * colour.height * 2);
    uint64_t n = 0;
    for (auto _ : state) {
        if (!scene.Render(n++, depthBuffer.data(), colourBuffer.data())) {
            state.SkipWithError("the scene made no frame");
            break;
        }
        benchmark::DoNotOptimize(colourBuffer.data());
        benchmark::ClobberMemory();
    }
}

// The bytes a frame holds, copied once.
void BM_ProducerFrameFloor(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0) * state.range(1) * 2 +
                                                       state.range(2) * state.range(3) * 2);
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_CameraHandOver)->Apply(CameraSizes)->UseManualTime()->Iterations(200);
BENCHMARK(BM_CameraHandOverFloor);
BENCHMARK(BM_ProducerFrame)->Apply(CameraSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProducerFrameFloor)->Apply(CameraSizes)->Unit(benchmark::kMillisecond);
