// Frame times and the names they give: the host's time of the first fetch,
// then each record's stamp's advance over the first, on a camera clock whose
// origin is the camera's; the host's clock when a library leaves the stamp
// unset, and never two frames under one name.
#include "frame_time.h"

#include <gtest/gtest.h>

namespace varnel::record {
namespace {

using namespace std::chrono_literals;

constexpr MicrosSinceEpoch kStart = 1713465600123456;

TEST(FrameTimeFormat, SecondsWithSixDecimals) {
    EXPECT_EQ(FormatTimestamp(kStart), "1713465600.123456");
    EXPECT_EQ(FormatTimestamp(1713465600000001), "1713465600.000001");
    EXPECT_EQ(FormatTimestamp(1713465600000000), "1713465600.000000");
}

struct Fetch {
    std::uint64_t stamp;          // the record's microseconds on the camera's clock
    std::chrono::microseconds at; // host time of the fetch since the start
    MicrosSinceEpoch expected;    // offset from kStart
};

struct Case {
    const char* name;
    std::vector<Fetch> fetches;
};

// A camera clock that has counted since long before the stream (its power-on,
// or the host's boot for a camera that stamps on the host's monotonic clock).
constexpr std::uint64_t kCam = 86400000000;

const Case kCases[] = {
    // A camera at 30 fps: the first fetch's time, then the stamps' advance,
    // whatever the host's timing.
    {"RecordStamps", {{kCam, 2ms, 2000}, {kCam + 33333, 40ms, 35333}, {kCam + 66667, 70ms, 68667}}},
    // A frame lost by the camera leaves its gap in the times.
    {"GapKept", {{kCam, 0ms, 0}, {kCam + 33333, 33ms, 33333}, {kCam + 100000, 100ms, 100000}}},
    // Stamps that count from the stream's start, first fetched late: the
    // fetch gives the first time, the stamps only the advance.
    {"LateFirstFetch", {{100000, 130ms, 130000}, {133333, 140ms, 163333}}},
    // A library that leaves the stamp at 0: the host's time of each fetch.
    {"UnsetStamps", {{0, 5ms, 5000}, {0, 38ms, 38000}, {0, 71ms, 71000}}},
    // Stamps that repeat or go back: the host's time, still after the last.
    {"StampGoesBack",
     {{kCam + 50000, 50ms, 50000}, {kCam + 40000, 45ms, 50001}, {kCam + 90000, 90ms, 90000}}},
    // Two frames within one microsecond would share a name.
    {"Unique", {{0, 0ms, 0}, {0, 0ms, 1}, {0, 0ms, 2}}},
};

class FrameTimes : public testing::TestWithParam<Case> {};

TEST_P(FrameTimes, NameEachFrame) {
    const auto start = FrameClock::Steady::time_point{} + 1h;
    FrameClock clock(kStart, start);
    for (const Fetch& fetch : GetParam().fetches) {
        EXPECT_EQ(clock.Next(fetch.stamp, start + fetch.at) - kStart, fetch.expected)
            << "stamp " << fetch.stamp;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, FrameTimes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& c) {
                             return std::string(c.param.name);
                         });

} // namespace
} // namespace varnel::record
