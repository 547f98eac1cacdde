// Snapshot base names from a fixed clock, and the taking of the save request.
#include "presentation/snapshot.h"

#include "clock_time.h"

#include <gtest/gtest.h>

namespace {

// Milliseconds are set so that a name shows they are left out.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    return ClockTime(year, month, day, hour, minute, second, 999);
}

TEST(SnapshotBaseNameTest, GivesTwoDigitFieldsAndOneHyphen) {
    struct Case {
        SYSTEMTIME time;
        const char* name;
    };
    const Case cases[] = {
        {Time(2024, 3, 7, 9, 5, 2), "240307-090502"},
        {Time(2000, 1, 1, 0, 0, 0), "000101-000000"},
        {Time(2031, 12, 31, 23, 59, 59), "311231-235959"},
        {Time(2099, 10, 10, 10, 10, 10), "991010-101010"},
        {Time(2100, 1, 2, 3, 4, 5), "1000102-030405"},
        {Time(2123, 1, 2, 3, 4, 5), "1230102-030405"},
        {Time(1999, 12, 31, 23, 59, 58), "991231-235958"},
        {Time(1987, 6, 5, 4, 3, 2), "870605-040302"},
        {Time(1900, 6, 5, 4, 3, 2), "000605-040302"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatSnapshotBaseName(c.time), c.name) << "year " << c.time.wYear;
    }
}

class SaveRequestTest : public testing::Test {
protected:
    void SetUp() override {
        win32::SetLocalTimeSource([] { return Time(2024, 3, 7, 9, 5, 2); });
    }
    void TearDown() override {
        win32::SetLocalTimeSource({});
        g_pendingSaves = 0;
    }
};

TEST_F(SaveRequestTest, TakingARequestClearsItAndMakesBothKindsPending) {
    for (BYTE pendingBefore : {0, 1, 2, 3}) {
        g_pendingSaves = pendingBefore;
        BYTE bSaveRequested = 1;
        TakeSaveRequest(bSaveRequested);
        EXPECT_EQ(bSaveRequested, 0);
        EXPECT_EQ(g_pendingSaves, kSaveColour | kSaveDepth);
    }
    EXPECT_EQ(kSaveColour, 1);
    EXPECT_EQ(kSaveDepth, 2);
}

TEST_F(SaveRequestTest, NoRequestLeavesPendingKindsAlone) {
    for (BYTE pendingBefore : {0, 1, 2, 3}) {
        g_pendingSaves = pendingBefore;
        BYTE bSaveRequested = 0;
        TakeSaveRequest(bSaveRequested);
        EXPECT_EQ(bSaveRequested, 0);
        EXPECT_EQ(g_pendingSaves, pendingBefore);
    }
}

} // namespace
