#include "win32/local_time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

class LocalTimeTest : public testing::Test {
protected:
    void TearDown() override { win32::SetLocalTimeSource({}); }
};

TEST_F(LocalTimeTest, RealClockAgreesWithTheCLibrary) {
    const std::time_t before = std::time(nullptr);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::tm local{};
    localtime_r(&before, &local);
    EXPECT_EQ(now.wYear, local.tm_year + 1900);
    EXPECT_EQ(now.wMonth, local.tm_mon + 1);
    EXPECT_GE(now.wDay, 1);
    EXPECT_LE(now.wDay, 31);
    EXPECT_LT(now.wHour, 24);
    EXPECT_LT(now.wMinute, 60);
    EXPECT_LT(now.wSecond, 61);
    EXPECT_LT(now.wMilliseconds, 1000);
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
