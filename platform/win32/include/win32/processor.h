// Stands in for the processor information calls: GetLogicalProcessorInformation
// (its cache records only) and IsProcessorFeaturePresent
// (PF_AVX2_INSTRUCTIONS_AVAILABLE only).
#pragma once

#include "win32/types.h"

using ULONG_PTR = std::uintptr_t;
using ULONGLONG = std::uint64_t;
using PDWORD = DWORD*;

enum LOGICAL_PROCESSOR_RELATIONSHIP {
    RelationProcessorCore = 0,
    RelationNumaNode = 1,
    RelationCache = 2,
    RelationProcessorPackage = 3,
};

enum PROCESSOR_CACHE_TYPE { CacheUnified = 0, CacheInstruction = 1, CacheData = 2, CacheTrace = 3 };

struct CACHE_DESCRIPTOR {
    BYTE Level;
    BYTE Associativity;
    WORD LineSize;
    DWORD Size; // bytes
    PROCESSOR_CACHE_TYPE Type;
};

struct SYSTEM_LOGICAL_PROCESSOR_INFORMATION {
    ULONG_PTR ProcessorMask;
    LOGICAL_PROCESSOR_RELATIONSHIP Relationship;
    union {
        CACHE_DESCRIPTOR Cache; // RelationCache
        ULONGLONG Reserved[2];
    };
};
using PSYSTEM_LOGICAL_PROCESSOR_INFORMATION = SYSTEM_LOGICAL_PROCESSOR_INFORMATION*;

// One RelationCache record per cache of the first processor, as the kernel
// describes them (sysfs); where it does not, the C library's figures for the
// third- and second-level caches. *ReturnedLength is in bytes: when Buffer is
// null or too small it receives the length needed and the call fails with
// ERROR_INSUFFICIENT_BUFFER. With no cache known the call succeeds with none.
BOOL GetLogicalProcessorInformation(PSYSTEM_LOGICAL_PROCESSOR_INFORMATION Buffer,
                                    PDWORD ReturnedLength);

inline constexpr DWORD PF_AVX2_INSTRUCTIONS_AVAILABLE = 40;

// Whether the processor and the system support the feature; FALSE for a
// feature this layer does not know.
BOOL IsProcessorFeaturePresent(DWORD ProcessorFeature);
