// A local time as the clock would give it, for tests that fix the clock.
#pragma once

#include "win32/local_time.h"

inline SYSTEMTIME ClockTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
                            WORD milliseconds = 0) {
    return SYSTEMTIME{year, month, 0, day, hour, minute, second, milliseconds};
}
