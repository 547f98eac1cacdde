// The colour conversion, ours beside the image library's at one thread and
// beside the least moves of the same bytes; and one frame's conversions
// without any window or file (the depth view's readout, false colour and
// marker plus the colour view's conversion) beside the moves of both pictures.
// Arguments: /W/H, or /depthW/depthH/colourW/colourH.
#include "bench_support.h"

#include "frames/false_colour.h"
#include "frames/frame_record.h"
#include "frames/yuyv_to_bgr.h"
#include "presentation/colour_view.h"
#include "presentation/depth_view.h"
#include "presentation/view_pictures.h"

#include <opencv2/imgproc.hpp>

namespace {

void FrameSizes(benchmark::internal::Benchmark* b) {
    b->Args({640, 480, 1280, 720})->Args({1280, 720, 1920, 1080});
}

Mv3dImageEntry EntryOver(cv::Mat& image, std::uint32_t type) {
    Mv3dImageEntry entry{};
    entry.imageType = type;
    entry.width = static_cast<std::uint32_t>(image.cols);
    entry.height = static_cast<std::uint32_t>(image.rows);
    entry.data = image.data;
    entry.dataLength = static_cast<std::uint32_t>(image.total() * image.elemSize());
    return entry;
}

int Arg(const benchmark::State& state, int i) {
    return static_cast<int>(state.range(i));
}

// The image library's conversion, which the colour view used before ours.
void BM_ColourConvertLibrary(benchmark::State& state) {
    bench::RunConversion(state, bench::MakeYuv(Arg(state, 0), Arg(state, 1)),
                         [](const cv::Mat& yuv, cv::Mat& bgr) {
                             cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_YUY2, 0);
                         });
}

// The conversion the colour view makes (ours where the processor has AVX2).
void BM_ColourConvert(benchmark::State& state) {
    bench::RunConversion(state, bench::MakeYuv(Arg(state, 0), Arg(state, 1)), YuyvToBgr);
    state.SetLabel(HasAvx2() ? "avx2" : "image library");
}

// The colour conversion's floor: the YUV image's 2 bytes per pixel read and
// the picture's 3 written (bench::MoveFloor).
void BM_ColourConvertFloor(benchmark::State& state) {
    const auto pixels = static_cast<std::size_t>(state.range(0) * state.range(1));
    bench::RunMoveFloor(state, pixels * 2, pixels * 3);
}

void BM_FrameConversion(benchmark::State& state) {
    cv::Mat depth = bench::MakeDepth(Arg(state, 0), Arg(state, 1));
    cv::Mat yuv = bench::MakeYuv(Arg(state, 2), Arg(state, 3));
    const Mv3dImageEntry depthEntry = EntryOver(depth, kDepthImageType);
    const Mv3dImageEntry colourEntry = EntryOver(yuv, kColourImageType);
    // Where a user would click: the marker is drawn in full.
    g_probePoint = cv::Point(depth.cols / 2, depth.rows / 2);

    const bench::QuietStdout quiet;
    CViewPictures pictures;
    MakeDepthPicture(depthEntry, pictures.m_depthPicture);
    if (!ConvertColourEntry(colourEntry, pictures.m_colourPicture)) {
        state.SkipWithError("the colour entry was refused");
        return;
    }
    const std::int64_t faults = bench::MinorFaults();
    for (auto _ : state) {
        MakeDepthPicture(depthEntry, pictures.m_depthPicture);
        benchmark::DoNotOptimize(ConvertColourEntry(colourEntry, pictures.m_colourPicture));
        benchmark::DoNotOptimize(pictures.m_depthPicture.data);
        benchmark::DoNotOptimize(pictures.m_colourPicture.data);
        benchmark::ClobberMemory();
    }
    bench::SetFaultCounter(state, faults);
    g_probePoint = cv::Point(0, 0);
}

// The floor of one frame's conversions: each picture's floor as in the false
// colour's and the colour conversion's (2 bytes per pixel read, 3 written).
void BM_FrameConversionFloor(benchmark::State& state) {
    const auto depthPixels = static_cast<std::size_t>(state.range(0) * state.range(1));
    const auto colourPixels = static_cast<std::size_t>(state.range(2) * state.range(3));
    bench::MoveFloor depth(depthPixels * 2, depthPixels * 3);
    bench::MoveFloor colour(colourPixels * 2, colourPixels * 3);
    const std::int64_t faults = bench::MinorFaults();
    for (auto _ : state) {
        depth.Move();
        colour.Move();
        benchmark::ClobberMemory();
    }
    bench::SetFaultCounter(state, faults);
}

} // namespace

BENCHMARK(BM_ColourConvertLibrary)->Args({1280, 720})->Args({1920, 1080});
BENCHMARK(BM_ColourConvert)->Args({1280, 720})->Args({1920, 1080});
BENCHMARK(BM_ColourConvertFloor)->Args({1280, 720})->Args({1920, 1080});
BENCHMARK(BM_FrameConversion)->Apply(FrameSizes);
BENCHMARK(BM_FrameConversionFloor)->Apply(FrameSizes);
