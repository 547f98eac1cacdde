// Stands in for the calling thread's last error (GetLastError, SetLastError),
// which the kernel calls of this layer set when they fail.
//
// The codes are the C library's errno values, not the platform's ERROR_ codes:
// the system code hands them on to messages written with the C library's
// error texts, and the ERROR_ names it compares with are defined as those
// values.
#pragma once

#include "win32/types.h"

#include <cerrno>

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_EXISTS = EEXIST;
inline constexpr DWORD ERROR_INVALID_PARAMETER = EINVAL;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = ENOBUFS;

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
