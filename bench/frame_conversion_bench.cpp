// The colour conversion, ours beside the image library's at one thread and
// beside a memcpy of the same bytes; and one frame's conversions without any
// window or file (the depth view's readout, false colour and marker plus the
// colour view's conversion) beside a memcpy of the bytes both pictures move.
// Arguments: /W/H, or /depthW/depthH/colourW/colourH.
#include "bench_support.h"

#include "frames/false_colour.h"
#include "frames/frame_record.h"
#include "frames/yuyv_to_bgr.h"
#include "presentation/colour_view.h"
#include "presentation/depth_view.h"
#include "presentation/view_pictures.h"

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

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

// The colour conversion's floor: a memcpy of the same bytes, 2 read and 3
// written per pixel, i.e. 2.5 bytes per pixel between buffers of that size.
void BM_ColourConvertFloor(benchmark::State& state) {
    bench::RunCopyFloor(state, static_cast<std::size_t>(state.range(0) * state.range(1)) * 5 / 2);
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
    ConvertColourEntry(colourEntry, pictures.m_colourPicture);
    const std::int64_t faults = bench::MinorFaults();
    for (auto _ : state) {
        MakeDepthPicture(depthEntry, pictures.m_depthPicture);
        ConvertColourEntry(colourEntry, pictures.m_colourPicture);
        benchmark::DoNotOptimize(pictures.m_depthPicture.data);
        benchmark::DoNotOptimize(pictures.m_colourPicture.data);
        benchmark::ClobberMemory();
    }
    bench::SetFaultCounter(state, faults);
    g_probePoint = cv::Point(0, 0);
}

// The floor of one frame's conversions: a memcpy of the bytes each picture
// moves (2.5 per pixel for each, as in the false colour's and the colour
// conversion's floors), into kept buffers.
void BM_FrameConversionFloor(benchmark::State& state) {
    const auto depthBytes = static_cast<std::size_t>(state.range(0) * state.range(1)) * 5 / 2;
    const auto colourBytes = static_cast<std::size_t>(state.range(2) * state.range(3)) * 5 / 2;
    const std::vector<unsigned char> depthFrom(depthBytes, 1);
    std::vector<unsigned char> depthTo(depthBytes, 0);
    const std::vector<unsigned char> colourFrom(colourBytes, 1);
    std::vector<unsigned char> colourTo(colourBytes, 0);
    const std::int64_t faults = bench::MinorFaults();
    for (auto _ : state) {
        std::memcpy(depthTo.data(), depthFrom.data(), depthBytes);
        std::memcpy(colourTo.data(), colourFrom.data(), colourBytes);
        benchmark::DoNotOptimize(depthTo.data());
        benchmark::DoNotOptimize(colourTo.data());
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
