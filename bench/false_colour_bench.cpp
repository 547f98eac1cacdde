// False colour of one depth image beside its floor, the least work that
// gives a picture of the same size: the depth image's 2 bytes per pixel read
// and the picture's 3 written (bench::MoveFloor).
#include "bench_support.h"

#include "frames/false_colour.h"

namespace {

std::int64_t Pixels(const benchmark::State& state) {
    return state.range(0) * state.range(1);
}

// Times one way of making the false colour, into a kept picture as the depth
// view does.
template <typename Convert> void RunFalseColour(benchmark::State& state, Convert convert) {
    bench::RunConversion(
        state, bench::MakeDepth(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))),
        convert);
    state.SetBytesProcessed(state.iterations() * Pixels(state) * 5);
}

void BM_FalseColour(benchmark::State& state) {
    RunFalseColour(state, FalseColour);
    const auto pictureBytes = static_cast<std::size_t>(Pixels(state)) * 3;
    const bool streams = HasAvx2() && FalseColourStoresFor(pictureBytes) == kStoresStreaming;
    state.SetLabel(!HasAvx2() ? "portable" : streams ? "avx2 streaming" : "avx2 plain");
}

// The kernel that processors without AVX2 get.
void BM_FalseColourPortable(benchmark::State& state) {
    RunFalseColour(state, FalseColourPortable);
}

// The AVX2 kernel with each store policy forced, so that the table shows the
// choice beside the policy not taken.
void RunFalseColourAvx2(benchmark::State& state, FalseColourStores stores) {
    if (!HasAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    RunFalseColour(state,
                   [stores](const cv::Mat& d, cv::Mat& b) { FalseColourAvx2(d, b, stores); });
}

void BM_FalseColourPlainStores(benchmark::State& state) {
    RunFalseColourAvx2(state, kStoresPlain);
}

void BM_FalseColourStreamingStores(benchmark::State& state) {
    RunFalseColourAvx2(state, kStoresStreaming);
}

void BM_FalseColourFloor(benchmark::State& state) {
    const auto pixels = static_cast<std::size_t>(Pixels(state));
    bench::RunMoveFloor(state, pixels * 2, pixels * 3);
    state.SetBytesProcessed(state.iterations() * Pixels(state) * 5);
}

// The per-pixel loop the kernels are checked against, for scale.
void BM_FalseColourStraightforward(benchmark::State& state) {
    const cv::Mat depth =
        bench::MakeDepth(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    cv::Mat bgr(depth.size(), CV_8UC3);
    for (auto _ : state) {
        for (int y = 0; y < depth.rows; ++y) {
            for (int x = 0; x < depth.cols; ++x) {
                const unsigned v = depth.at<std::uint16_t>(y, x);
                bgr.at<cv::Vec3b>(y, x) =
                    cv::Vec3b(static_cast<uchar>(v & 0xFF), static_cast<uchar>((v >> 4) & 0xFF),
                              static_cast<uchar>((v >> 8) & 0xFF));
            }
        }
        benchmark::DoNotOptimize(bgr.data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * Pixels(state) * 5);
}

} // namespace

BENCHMARK(BM_FalseColour)->Apply(bench::DepthSizes);
BENCHMARK(BM_FalseColourPortable)->Apply(bench::DepthSizes);
BENCHMARK(BM_FalseColourPlainStores)->Apply(bench::DepthSizes);
BENCHMARK(BM_FalseColourStreamingStores)->Apply(bench::DepthSizes);
BENCHMARK(BM_FalseColourFloor)->Apply(bench::DepthSizes);
BENCHMARK(BM_FalseColourStraightforward)->Apply(bench::DepthSizes);
