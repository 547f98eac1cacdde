// How many frames a second varnel-record's writers turn into PNG files, by
// the number of writer threads, at the camera's two size pairs: the figure
// that sets the recorder's thread count (it must stay above the camera's 30
// frames a second). Each iteration hands a batch of frames of the simulated
// camera's scene to a fresh writer queue, as fast as it takes them, and waits
// until all are on disk (fsync and rename included), in a folder under TMPDIR.
#include "recorder.h"
#include "writer_queue.h"

#include "frames/frame_record.h"
#include "mv3d_rgbd.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBatch = 24;         // frames per iteration
constexpr int kDistinctFrames = 8; // the scene moves: PNG sizes vary as they do when recording

struct SceneFrames {
    std::vector<cv::Mat> depth;
    std::vector<cv::Mat> yuyv;
};

// Frames of the simulated camera's synthetic scene at the given sizes.
SceneFrames FetchScene(int dw, int dh, int cw, int ch) {
    SceneFrames frames;
    const std::string sim = "fps=0;depth=" + std::to_string(dw) + "x" + std::to_string(dh) +
                            ";colour=" + std::to_string(cw) + "x" + std::to_string(ch);
    setenv("MV3D_SIM", sim.c_str(), 1);
    Mv3dDeviceRecord device{};
    std::uint32_t count = 0;
    Mv3dHandle handle = nullptr;
    if (MV3D_RGBD_Initialize() == MV3D_OK &&
        MV3D_RGBD_GetDeviceList(MV3D_DEVICE_NETWORK | MV3D_DEVICE_USB, &device, 1, &count) ==
            MV3D_OK &&
        count > 0 && MV3D_RGBD_OpenDevice(&handle, &device) == MV3D_OK &&
        MV3D_RGBD_Start(handle) == MV3D_OK) {
        Mv3dFrameRecord frame{};
        for (int i = 0; i < kDistinctFrames * 4; ++i) {
            if (MV3D_RGBD_FetchFrame(handle, &frame, 5000) != MV3D_OK) {
                break;
            }
            if (i % 4 != 0) {
                continue; // frames a little apart, as at 30 fps
            }
            frames.depth.push_back(WrapDepthImage(frame.images[0]).clone());
            frames.yuyv.push_back(WrapColourImage(frame.images[1]).clone());
        }
        MV3D_RGBD_Stop(handle);
        MV3D_RGBD_CloseDevice(&handle);
    }
    MV3D_RGBD_Release();
    unsetenv("MV3D_SIM");
    return frames;
}

void BM_RecorderWriters(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    const SceneFrames scene =
        FetchScene(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
                   static_cast<int>(state.range(3)), static_cast<int>(state.range(4)));
    if (scene.depth.empty()) {
        state.SkipWithError("the simulated camera did not start");
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
                            ("varnel-record-bench." + std::to_string(getpid()));
    varnel::record::MicrosSinceEpoch time = 1713465600000000;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder / "rgb");
        fs::create_directories(folder / "depth");
        state.ResumeTiming();

        varnel::record::WriterQueue queue(folder, threads, varnel::record::kQueueCapacity);
        for (int i = 0; i < kBatch; ++time) {
            const auto n = static_cast<std::size_t>(i % kDistinctFrames);
            if (queue.TryEnqueue(time, scene.depth[n], scene.yuyv[n])) {
                ++i;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        queue.Finish();
        if (queue.Failure()) {
            state.SkipWithError(("cannot write " + queue.Failure()->path).c_str());
            break;
        }
    }
    fs::remove_all(folder);
    state.counters["fps"] =
        benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const int threads : {1, 2, 3, 4, 6}) {
        b->Args({threads, 640, 480, 1280, 720});
        b->Args({threads, 1280, 720, 1920, 1080});
    }
}

} // namespace

BENCHMARK(BM_RecorderWriters)->Apply(Sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
