// The processor information: the length protocol of
// GetLogicalProcessorInformation, cache records the frame core can size its
// stores by, and the one processor feature the layer knows.
#include "win32/last_error.h"
#include "win32/processor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ProcessorTest, LengthIsAskedFirstThenTheCacheRecordsAreFilled) {
    DWORD length = 0;
    // Cleared first, so that the error checked below comes from this call and not from an earlier
    // one.
    SetLastError(ERROR_SUCCESS);
    if (GetLogicalProcessorInformation(nullptr, &length)) {
        EXPECT_EQ(length, 0u) << "a null buffer succeeds only when there is nothing to describe";
        GTEST_SKIP() << "this machine describes no cache";
    }
    ASSERT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(length, 0u);
    // The length is in bytes; a remainder would be lost in the division below and leave the vector
    // shorter than the length claims.
    ASSERT_EQ(length % sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION), 0u);

    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> records(
        length / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    // One byte short is refused and the needed length written back: if 64 is needed, 63 goes in
    // and 64 comes out. The copy keeps length intact for the full call.
    DWORD tooShort = length - 1;
    EXPECT_FALSE(GetLogicalProcessorInformation(records.data(), &tooShort));
    EXPECT_EQ(tooShort, length);

    ASSERT_TRUE(GetLogicalProcessorInformation(records.data(), &length));
    for (const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& record : records) {
        EXPECT_EQ(record.Relationship, RelationCache);
        EXPECT_GE(record.Cache.Level, 1);
        EXPECT_LE(record.Cache.Level, 4);
        EXPECT_GE(record.Cache.Size, 1024u) << "a cache of under a KiB is a misread size";
    }
}

TEST(ProcessorTest, KnowsAvx2AndNoOtherFeature) {
    // Compared as yes or no, since the builtin may return any positive number for a feature that
    // is present.
    EXPECT_EQ(IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) != FALSE,
              __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE + 1), FALSE);
}

} // namespace
