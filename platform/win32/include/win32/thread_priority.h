// Stands in for the thread priority calls: GetCurrentThread and
// SetThreadPriority, for the calling thread at normal priority or below.
//
// A thread's priority is its niceness: the main thread's, raised by 5 below
// normal, 10 at the lowest and to 19 at idle (never above 19). Above normal
// would need privileges a desktop program does not have, so it fails.
#pragma once

#include "win32/types.h"

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;

// The calling thread's pseudo handle; it names whichever thread uses it.
HANDLE GetCurrentThread();
// Only the pseudo handle of GetCurrentThread; ERROR_INVALID_PARAMETER for
// another handle or a priority above normal.
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
