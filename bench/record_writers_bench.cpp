// How many frames a second varnel-record's writers turn into PNG files, and
// how large the files are: the figures that set the recorder's thread count
// and its PNG settings (the writers must stay above the camera's 30 frames a
// second). Each iteration hands a batch of camera frames to a fresh writer
// queue, as fast as it takes them, and waits until all are on disk (fsync and
// rename included), in a folder under TMPDIR.
//
// Content: natural pictures, the simulated camera replaying the recordings
// that bench/record_rate scales to the camera's sizes (RECORD_CONTENT=DIR
// holds one per size pair, DIR/640x480+1280x720 and DIR/1280x720+1920x1080),
// or the simulated camera's synthetic scene, whose smooth pictures compress
// far better than a real camera's.
#include "png_settings.h"
#include "recorder.h"
#include "writer_queue.h"

#include "frames/frame_record.h"
#include "frames/png_file.h"
#include "mv3d_rgbd.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBatch = 24; // frames per iteration

enum Content : int { Natural = 0, Synthetic = 1 };

// The PNG settings compared, each named without spaces (scripts read the
// names). A level switches the image library's encoder from its own fast
// choice (level 1, one filter for every row, run-length matches) to zlib's
// default strategy and libpng's per-row filter choice, unless a strategy
// follows it.
struct PngSettings {
    const char* name;
    std::vector<int> settings;
};
const std::array<PngSettings, 9> kSettings = {{
    {"library-default", {}},
    {"level-0", {cv::IMWRITE_PNG_COMPRESSION, 0}},
    {"level-1", {cv::IMWRITE_PNG_COMPRESSION, 1}},
    {"level-3", {cv::IMWRITE_PNG_COMPRESSION, 3}},
    {"level-1-filtered",
     {cv::IMWRITE_PNG_COMPRESSION, 1, cv::IMWRITE_PNG_STRATEGY, cv::IMWRITE_PNG_STRATEGY_FILTERED}},
    {"level-1-RLE",
     {cv::IMWRITE_PNG_COMPRESSION, 1, cv::IMWRITE_PNG_STRATEGY, cv::IMWRITE_PNG_STRATEGY_RLE}},
    {"level-1-Huffman-only",
     {cv::IMWRITE_PNG_COMPRESSION, 1, cv::IMWRITE_PNG_STRATEGY,
      cv::IMWRITE_PNG_STRATEGY_HUFFMAN_ONLY}},
    {"level-3-RLE",
     {cv::IMWRITE_PNG_COMPRESSION, 3, cv::IMWRITE_PNG_STRATEGY, cv::IMWRITE_PNG_STRATEGY_RLE}},
    {"level-6-RLE",
     {cv::IMWRITE_PNG_COMPRESSION, 6, cv::IMWRITE_PNG_STRATEGY, cv::IMWRITE_PNG_STRATEGY_RLE}},
}};

struct CameraFrames {
    std::vector<cv::Mat> depth;
    std::vector<cv::Mat> yuyv;
};

// `count` frames of the simulated camera, `every` frames apart, as its
// library hands them over (16-bit depth, YUV 4:2:2 colour).
CameraFrames Fetch(const std::string& sim, int count, int every) {
    CameraFrames frames;
    setenv("MV3D_SIM", sim.c_str(), 1);
    Mv3dDeviceRecord device{};
    std::uint32_t found = 0;
    Mv3dHandle handle = nullptr;
    if (MV3D_RGBD_Initialize() == MV3D_OK &&
        MV3D_RGBD_GetDeviceList(MV3D_DEVICE_NETWORK | MV3D_DEVICE_USB, &device, 1, &found) ==
            MV3D_OK &&
        found > 0 && MV3D_RGBD_OpenDevice(&handle, &device) == MV3D_OK &&
        MV3D_RGBD_Start(handle) == MV3D_OK) {
        Mv3dFrameRecord frame{};
        for (int i = 0; i < count * every; ++i) {
            if (MV3D_RGBD_FetchFrame(handle, &frame, 5000) != MV3D_OK) {
                break;
            }
            if (i % every == 0) {
                frames.depth.push_back(WrapDepthImage(frame.images[0]).clone());
                frames.yuyv.push_back(WrapColourImage(frame.images[1]).clone());
            }
        }
        MV3D_RGBD_Stop(handle);
        MV3D_RGBD_CloseDevice(&handle);
    }
    MV3D_RGBD_Release();
    unsetenv("MV3D_SIM");
    return frames;
}

std::string Size(std::int64_t w, std::int64_t h) {
    return std::to_string(w) + "x" + std::to_string(h);
}

// User and system time of the whole process, every thread.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::uintmax_t FolderBytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        bytes += entry.file_size();
    }
    return bytes;
}

struct Case {
    unsigned threads;
    int dw, dh, cw, ch;
    Content content;
};

void RunWriters(benchmark::State& state, const Case& c, const std::vector<int>& settings) {
    // 1 on the row of the settings the recorder uses.
    state.counters["used"] = settings == varnel::record::RecordingPngSettings() ? 1 : 0;
    const unsigned threads = c.threads;
    const std::string depthSize = Size(c.dw, c.dh);
    const std::string colourSize = Size(c.cw, c.ch);
    const Content content = c.content;
    CameraFrames frames;
    if (content == Natural) {
        const char* dir = std::getenv("RECORD_CONTENT");
        if (dir == nullptr || *dir == '\0') {
            state.SkipWithError("RECORD_CONTENT names no folder of natural recordings");
            return;
        }
        // Each frame of the replay is one scene.
        frames =
            Fetch("fps=0;source=" + std::string(dir) + "/" + depthSize + "+" + colourSize, 3, 1);
    } else {
        // Frames a little apart, as at 30 fps: the scene moves and PNG sizes vary.
        frames = Fetch("fps=0;depth=" + depthSize + ";colour=" + colourSize, 8, 4);
    }
    if (frames.depth.empty() || frames.depth[0].size() != cv::Size(c.dw, c.dh)) {
        state.SkipWithError("the simulated camera sent no frames of that size");
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
                            ("varnel-record-bench." + std::to_string(getpid()));
    const auto write = [&settings](const std::string& path, const cv::Mat& picture) {
        return WritePngFileWith(path, picture, settings);
    };
    varnel::record::MicrosSinceEpoch time = 1713465600000000;
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder / "rgb");
        fs::create_directories(folder / "depth");
        const double cpuBefore = ProcessCpuSeconds();
        state.ResumeTiming();

        varnel::record::WriterQueue queue(folder, threads, varnel::record::kQueueCapacity, write);
        for (int i = 0; i < kBatch; ++time) {
            const std::size_t n = static_cast<std::size_t>(i) % frames.depth.size();
            if (queue.TryEnqueue(time, frames.depth[n], frames.yuyv[n])) {
                ++i;
            } else {
                // Written frames leave the queue once taken, as the recorder
                // takes them for its index.
                static_cast<void>(queue.TakeWritten());
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        queue.Finish();
        cpuSeconds += ProcessCpuSeconds() - cpuBefore;
        if (queue.Failure()) {
            state.SkipWithError(("cannot write " + queue.Failure()->path).c_str());
            break;
        }
    }
    // The last batch's files: what a frame takes on the disk.
    if (fs::exists(folder / "depth")) {
        state.counters["depth_bytes"] = static_cast<double>(FolderBytes(folder / "depth")) / kBatch;
        state.counters["colour_bytes"] = static_cast<double>(FolderBytes(folder / "rgb")) / kBatch;
    }
    fs::remove_all(folder);
    state.counters["fps"] =
        benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate);
    // The CPU time of all threads a frame: what the settings cost, less
    // moved by other work on the machine than the rate is.
    state.counters["cpu_ms"] =
        state.iterations() > 0
            ? 1e3 * cpuSeconds / (static_cast<double>(state.iterations()) * kBatch)
            : 0;
}

// BM_RecorderWriters/THREADS/DW/DH/CW/CH/CONTENT: the recorder's own settings.
void BM_RecorderWriters(benchmark::State& state) {
    RunWriters(state,
               {static_cast<unsigned>(state.range(0)), static_cast<int>(state.range(1)),
                static_cast<int>(state.range(2)), static_cast<int>(state.range(3)),
                static_cast<int>(state.range(4)), static_cast<Content>(state.range(5))},
               varnel::record::RecordingPngSettings());
}

void Cases(benchmark::internal::Benchmark* b) {
    // The writers by thread count, on natural content.
    for (const int threads : {1, 2, 4, 6, 8}) {
        b->Args({threads, 1280, 720, 1920, 1080, Natural});
    }
    for (const int threads : {1, 2, 4}) {
        b->Args({threads, 640, 480, 1280, 720, Natural});
    }
    // The synthetic scene beside it, at the threads used: how much the content matters.
    const int used = static_cast<int>(varnel::record::kWriterThreads);
    b->Args({used, 640, 480, 1280, 720, Synthetic});
    b->Args({used, 1280, 720, 1920, 1080, Synthetic});
}

} // namespace

BENCHMARK(BM_RecorderWriters)->Apply(Cases)->Unit(benchmark::kMillisecond)->UseRealTime();

// BM_RecorderPng/NAME: each of kSettings with the recorder's writer threads
// at the larger pair, natural content.
int main(int argc, char** argv) {
    for (const PngSettings& s : kSettings) {
        benchmark::RegisterBenchmark(
            (std::string("BM_RecorderPng/") + s.name).c_str(),
            [&s](benchmark::State& state) {
                RunWriters(state, {varnel::record::kWriterThreads, 1280, 720, 1920, 1080, Natural},
                           s.settings);
            })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
