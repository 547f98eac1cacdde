// Stands in for the kernel's local clock (GetLocalTime and SYSTEMTIME).
#pragma once

#include "win32/types.h"

#include <functional>

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;     // 1 to 12
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// Fills *time with the current local date and time of this machine's time zone.
void GetLocalTime(SYSTEMTIME* time);

namespace win32 {

// Replaces the clock behind GetLocalTime, so that tests can fix the time; an
// empty function restores the real clock. Not thread-safe: set it before the
// code under test runs.
void SetLocalTimeSource(std::function<SYSTEMTIME()> source);

} // namespace win32
