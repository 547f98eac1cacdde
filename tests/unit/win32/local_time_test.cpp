#include "win32/local_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

namespace {

class LocalTimeTest : public testing::Test {
protected:
    void TearDown() override {
        win32::SetLocalTimeSource({});
        unsetenv("TZ");
        tzset();
    }
};

// Read within one second of the C library's clock, every field is the C
// library's local time of that second, in a zone a quarter-hour off universal
// time, so that a reading in another zone, or of another second, shows.
TEST_F(LocalTimeTest, RealClockIsTheCLibrarysLocalTimeOfTheSameInstant) {
    setenv("TZ", "VNL-5:45", 1);
    tzset();
    using std::chrono::system_clock;
    auto millisOf = [](system_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() %
               1000;
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
        const system_clock::time_point before = system_clock::now();
        SYSTEMTIME now{};
        GetLocalTime(&now);
        const system_clock::time_point after = system_clock::now();
        const std::time_t second = system_clock::to_time_t(before);
        if (system_clock::to_time_t(after) != second) {
            continue; // read across the turn of a second: try again
        }
        std::tm local{};
        ASSERT_NE(localtime_r(&second, &local), nullptr);
        EXPECT_EQ(now.wYear, local.tm_year + 1900);
        EXPECT_EQ(now.wMonth, local.tm_mon + 1);
        EXPECT_EQ(now.wDayOfWeek, local.tm_wday);
        EXPECT_EQ(now.wDay, local.tm_mday);
        EXPECT_EQ(now.wHour, local.tm_hour);
        EXPECT_EQ(now.wMinute, local.tm_min);
        EXPECT_EQ(now.wSecond, local.tm_sec);
        EXPECT_GE(now.wMilliseconds, millisOf(before));
        EXPECT_LE(now.wMilliseconds, millisOf(after));
        return;
    }
    FAIL() << "every reading crossed the turn of a second";
}

TEST_F(LocalTimeTest, FixedSourceReplacesTheClockUntilCleared) {
    win32::SetLocalTimeSource([] { return SYSTEMTIME{1999, 12, 5, 31, 23, 59, 58, 7}; });
    SYSTEMTIME fixed{};
    GetLocalTime(&fixed);
    EXPECT_EQ(fixed.wYear, 1999);
    EXPECT_EQ(fixed.wSecond, 58);

    win32::SetLocalTimeSource({});
    SYSTEMTIME real{};
    GetLocalTime(&real);
    EXPECT_GE(real.wYear, 2024);
}

} // namespace
