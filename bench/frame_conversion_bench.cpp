// One frame's conversions without any window or file: the depth view's
// readout, false colour and marker plus the colour view's conversion, beside
// their floor, the colour conversion alone into a kept matrix plus the false
// colour's memcpy floor. Arguments: /depthW/depthH/colourW/colourH.
#include "bench_support.h"

#include "presentation/colour_view.h"
#include "presentation/depth_view.h"
#include "presentation/frame_record.h"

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

void BM_ColourConvert(benchmark::State& state) {
    const cv::Mat yuv = bench::MakeYuv(Arg(state, 0), Arg(state, 1));
    cv::Mat bgr;
    cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_YUY2, 0);
    const std::int64_t faults = bench::MinorFaults();
    for (auto _ : state) {
        cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_YUY2, 0);
        benchmark::DoNotOptimize(bgr.data);
        benchmark::ClobberMemory();
    }
    bench::SetFaultCounter(state, faults);
}

void BM_FrameConversion(benchmark::State& state) {
    cv::Mat depth = bench::MakeDepth(Arg(state, 0), Arg(state, 1));
    cv::Mat yuv = bench::MakeYuv(Arg(state, 2), Arg(state, 3));
    const Mv3dImageEntry depthEntry = EntryOver(depth, kDepthImageType);
    const Mv3dImageEntry colourEntry = EntryOver(yuv, kColourImageType);
    // Where a user would click: the marker is drawn in full.
    g_probePoint = cv::Point(depth.cols / 2, depth.rows / 2);

    const bench::QuietStdout quiet;
    MakeDepthPicture(depthEntry);
    ConvertColourEntry(colourEntry);
    const std::int64_t faults = bench::MinorFaults();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MakeDepthPicture(depthEntry).data);
        benchmark::DoNotOptimize(ConvertColourEntry(colourEntry).data);
        benchmark::ClobberMemory();
    }
    bench::SetFaultCounter(state, faults);
    g_probePoint = cv::Point(0, 0);
}

void BM_FrameConversionFloor(benchmark::State& state) {
    const cv::Mat yuv = bench::MakeYuv(Arg(state, 2), Arg(state, 3));
    cv::Mat bgr;
    const auto bytes = static_cast<std::size_t>(state.range(0) * state.range(1)) * 5 / 2;
    const std::vector<unsigned char> from(bytes, 1);
    std::vector<unsigned char> to(bytes, 0);
    cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_YUY2, 0);
    const std::int64_t faults = bench::MinorFaults();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_YUY2, 0);
        benchmark::DoNotOptimize(to.data());
        benchmark::DoNotOptimize(bgr.data);
        benchmark::ClobberMemory();
    }
    bench::SetFaultCounter(state, faults);
}

} // namespace

BENCHMARK(BM_ColourConvert)->Args({1280, 720})->Args({1920, 1080});
BENCHMARK(BM_FrameConversion)->Apply(FrameSizes);
BENCHMARK(BM_FrameConversionFloor)->Apply(FrameSizes);
