// The process ending while another thread is inside the library: a toolkit
// calls exit(1) when its display goes away, whatever the worker is doing. The
// library's state outlives every call, so the exit is clean (under the address
// sanitizer: no use after free, no leak reported) and the call log keeps
// whole lines to the end.
#include "sim_fixture.h"

#include <gmock/gmock.h>

#include <chrono>
#include <regex>
#include <thread>

namespace mv3d_test {
namespace {

using namespace std::chrono_literals;

struct ExitCase {
    const char* name;
    const char* sim;
    bool keepFetching; // one fetch that waits, or fetches back to back
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

const ExitCase kExitCases[] = {
    {"WhileAFetchWaits", "frames=0", false},
    {"WhileAFetchWaitsForASlowFrame", "fps=0.01", false},
    {"WhileTheProducerMakesLargeFrames", "fps=0;depth=1280x720;colour=1920x1080", true},
    {"WhileReplayDecodes", "fps=0;source=" VARNEL_RGBD_DATA "/redwood", true},
};

class ExitDuringFetch : public SimTest, public testing::WithParamInterface<ExitCase> {};

// Starts streaming, leaves a thread inside FetchFrame and exits from another.
[[noreturn]] void StreamAndExit(const ExitCase& c, Mv3dHandle handle) {
    std::thread([handle, keep = c.keepFetching] {
        Mv3dFrameRecord frame{};
        do {
            MV3D_RGBD_FetchFrame(handle, &frame, 60000);
        } while (keep);
    }).detach();
    std::this_thread::sleep_for(200ms);
    std::exit(1);
}

TEST_P(ExitDuringFetch, EndsTheProcessCleanly) {
    // Each run is a fresh process running this test alone, as the program is
    // one process; it appends to the log named here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A run re-executes this test up to here: the first setting (the parent's) stays.
    setenv("MV3D_EXIT_TEST_LOG", (m_dir / "calls.log").c_str(), 0);
    const std::filesystem::path log = std::getenv("MV3D_EXIT_TEST_LOG");
    for (int run = 0; run < 5; ++run) {
        EXPECT_EXIT(
            {
                std::filesystem::remove_all(m_dir); // this run's own, unused
                setenv("MV3D_SIM_LOG", std::getenv("MV3D_EXIT_TEST_LOG"), 1);
                Configure(GetParam().sim);
                StartFirst();
                if (HasFatalFailure())
                    std::exit(2); // not streaming: nothing tested
                StreamAndExit(GetParam(), m_handle);
            },
            testing::ExitedWithCode(1),
            testing::AllOf(testing::Not(testing::HasSubstr("Sanitizer")),
                           testing::Not(testing::HasSubstr("runtime error"))))
            << "run " << run;
    }
    unsetenv("MV3D_EXIT_TEST_LOG");
    // Every line whole, the fetches' with their timeout.
    const std::regex kLine(R"([A-Za-z]+ -?\d+( 60000)?)");
    const auto lines = varnel::test::ReadCallLogLines(log);
    EXPECT_GE(lines.size(), 5u * 5) << "each run logs its calls up to Start";
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, kLine)) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitDuringFetch, testing::ValuesIn(kExitCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace mv3d_test
