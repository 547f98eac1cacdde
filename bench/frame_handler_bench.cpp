// The frame handler on the interface thread, windows and all, for a frame that
// takes a save request beside the same frame taking none: a save costs the
// stream only the copy of the two pictures, since the background writer
// encodes and writes them. A real recording scaled up to depth 1280x720 and
// colour 1920x1080 gives natural content. Each iteration times the handler
// alone (manual time); the writer is drained between iterations, outside the
// time, so every measured save finds it idle, as a user's click does.
#include "bench_support.h"

#include "frames/frame_record.h"
#include "presentation/frame_handler.h"
#include "presentation/snapshot.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// One frame as the camera library delivers it, over pictures made from a
// recorded frame.
class NaturalFrame {
public:
    NaturalFrame(cv::Size depthSize, cv::Size colourSize) {
        const std::string from = std::string(VARNEL_RGBD_DATA) + "/redwood/";
        cv::resize(cv::imread(from + "depth/00000.png", cv::IMREAD_UNCHANGED), m_depth, depthSize,
                   0, 0, cv::INTER_NEAREST);
        cv::Mat bgr;
        cv::resize(cv::imread(from + "rgb/00000.jpg", cv::IMREAD_COLOR), bgr, colourSize, 0, 0,
                   cv::INTER_CUBIC);
        m_yuv = bench::YuvFromBgr(bgr);
        Fill(m_record.images[0], m_depth, MV3D_IMAGE_DEPTH);
        Fill(m_record.images[1], m_yuv, MV3D_IMAGE_YUV422);
        m_record.imageCount = 2;
    }
    WPARAM Message() { return reinterpret_cast<WPARAM>(&m_record); }

private:
    static void Fill(Mv3dImageEntry& entry, cv::Mat& image, std::uint32_t type) {
        entry.imageType = type;
        entry.width = static_cast<std::uint32_t>(image.cols);
        entry.height = static_cast<std::uint32_t>(image.rows);
        entry.data = image.data;
        entry.dataLength = static_cast<std::uint32_t>(image.total() * image.elemSize());
    }

    cv::Mat m_depth;
    cv::Mat m_yuv;
    Mv3dFrameRecord m_record{};
};

// The snapshots land in a scratch folder, the process's current directory
// for the benchmark's run.
class ScratchCurrentDir {
public:
    ScratchCurrentDir() : m_old(fs::current_path()) {
        std::string dir = (fs::temp_directory_path() / "varnel-bench-XXXXXX").string();
        if (mkdtemp(dir.data()) != nullptr) {
            m_dir = dir;
            fs::current_path(m_dir);
        }
    }
    ~ScratchCurrentDir() {
        fs::current_path(m_old);
        if (!m_dir.empty()) {
            fs::remove_all(m_dir);
        }
    }
    ScratchCurrentDir(const ScratchCurrentDir&) = delete;
    ScratchCurrentDir& operator=(const ScratchCurrentDir&) = delete;

private:
    fs::path m_old;
    fs::path m_dir;
};

void RunFrameHandler(benchmark::State& state, bool save) {
    NaturalFrame frame({1280, 720}, {1920, 1080});
    const ScratchCurrentDir scratch;
    const bench::QuietStdout quiet;
    BYTE saveRequested = 0;
    double seconds = 0;
    const std::function<void()> handle = [&] {
        saveRequested = save ? 1 : 0;
        const auto start = std::chrono::steady_clock::now();
        HandleFrameMessage(frame.Message(), saveRequested);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        FinishSnapshots();
    };
    // The windows exist and the writer runs before the first timed frame.
    bench::RunOnInterfaceThread(handle);
    for (auto _ : state) {
        bench::RunOnInterfaceThread(handle);
        state.SetIterationTime(seconds);
    }
}

void BM_FrameHandlerSave(benchmark::State& state) {
    RunFrameHandler(state, true);
}

void BM_FrameHandlerNoSave(benchmark::State& state) {
    RunFrameHandler(state, false);
}

} // namespace

BENCHMARK(BM_FrameHandlerSave)->UseManualTime();
BENCHMARK(BM_FrameHandlerNoSave)->UseManualTime();
