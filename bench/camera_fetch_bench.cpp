// One fetch from the simulated camera at fps=0 with the program's default
// sizes: the time the worker adds to every frame before it can send it,
// which the whole program and the least viewer both pay.
#include "bench_support.h"

#include "mv3d_rgbd.h"

#include <cstdlib>
#include <string>

namespace {

void BM_SimulatedCameraFetch(benchmark::State& state) {
    const std::string sim =
        "fps=0;depth=" + std::to_string(state.range(0)) + "x" + std::to_string(state.range(1)) +
        ";colour=" + std::to_string(state.range(2)) + "x" + std::to_string(state.range(3));
    Mv3dHandle handle = bench::StartSimulatedCamera(state, sim);
    if (handle == nullptr) {
        return;
    }
    static Mv3dFrameRecord frame;
    for (auto _ : state) {
        if (MV3D_RGBD_FetchFrame(handle, &frame, 5000) != MV3D_OK) {
            state.SkipWithError("fetch failed");
            break;
        }
    }
    MV3D_RGBD_Stop(handle);
    MV3D_RGBD_CloseDevice(&handle);
    MV3D_RGBD_Release();
}

} // namespace

BENCHMARK(BM_SimulatedCameraFetch)->Args({640, 480, 1280, 720})->UseRealTime();
