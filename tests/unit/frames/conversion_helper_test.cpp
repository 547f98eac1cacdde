// The conversion helper's hand-over, with a row kernel that marks which thread
// wrote each pair and is slow on the helper's thread: the caller must get its
// run back whole, shared out, and only once the helper's half is written.
#include "frames/conversion_helper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

std::thread::id g_caller;

// Writes src + 1 at each pair's one byte, after a pause when not on the
// caller's thread (the helper's half ends well after the caller's).
void SlowOffCallerKernel(const std::uint8_t* src, std::uint8_t* dst, std::size_t pairs) {
    const bool onCaller = std::this_thread::get_id() == g_caller;
    if (!onCaller) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    for (std::size_t i = 0; i < pairs; ++i) {
        dst[2 * i] = static_cast<std::uint8_t>(src[i] + 1);
        dst[2 * i + 1] = static_cast<std::uint8_t>(onCaller ? 'c' : 'h');
    }
}

SRowRun RunOver(const std::vector<std::uint8_t>& src, std::vector<std::uint8_t>& dst,
                std::size_t rows) {
    SRowRun run;
    run.kernel = SlowOffCallerKernel;
    run.pSrc = src.data();
    run.pDst = dst.data();
    run.nRows = rows;
    run.nPairs = src.size() / rows;
    run.nSrcStep = run.nPairs;
    run.nDstStep = 2 * run.nPairs;
    run.nSrcPairBytes = 1;
    run.nDstPairBytes = 2;
    return run;
}

TEST(ConversionHelperTest, RunReturnsOnlyOnceTheHelpersHalfIsWritten) {
    CConversionHelper* helper = CConversionHelper::Instance();
    ASSERT_NE(helper, nullptr) << "no helper thread";
    g_caller = std::this_thread::get_id();
    // One row of all the pairs (a continuous picture), and rows halved.
    for (const std::size_t rows : {std::size_t{1}, std::size_t{7}}) {
        std::vector<std::uint8_t> src(7 * 1001);
        for (std::size_t i = 0; i < src.size(); ++i) {
            src[i] = static_cast<std::uint8_t>(i * 13);
        }
        std::vector<std::uint8_t> dst(2 * src.size(), 0);
        helper->Run(RunOver(src, dst, rows));
        std::size_t wrong = 0;
        std::size_t byHelper = 0;
        for (std::size_t i = 0; i < src.size(); ++i) {
            if (dst[2 * i] != static_cast<std::uint8_t>(src[i] + 1)) {
                ++wrong;
            }
            if (dst[2 * i + 1] == 'h') {
                ++byHelper;
            }
        }
        EXPECT_EQ(wrong, 0u) << rows << " rows: pairs not written when Run returned";
        EXPECT_GT(byHelper, src.size() / 3) << rows << " rows: the helper took no half";
        EXPECT_LT(byHelper, src.size() * 2 / 3) << rows << " rows: the caller took no half";
    }
}

} // namespace
