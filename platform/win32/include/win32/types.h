// Stands in for the Windows base types that the system code names.
//
// Only the types and constants Varnel uses; sizes follow the 64-bit Windows
// ABI (WPARAM and LPARAM hold a pointer, LRESULT is signed pointer-sized).
#pragma once

#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPVOID = void*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Calling-convention markers of the Windows API; the System V ABI has one.
#define CALLBACK
#define WINAPI

// Opaque handles. A window handle names a window of our framework layer; an
// icon handle names an icon loaded from the program's resources.
struct HWND__;
using HWND = HWND__*;
struct HICON__;
using HICON = HICON__*;
struct HDC__;
using HDC = HDC__*;
// Cursors and icons are the same kind of object, so an icon may stand where a
// cursor is asked for (a minimized window's drag image).
using HCURSOR = HICON;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

struct POINT {
    LONG x;
    LONG y;
};

// Accepted and ignored: nothing here has security descriptors.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// A kernel object: an open file, or the calling thread's pseudo handle.
using HANDLE = void*;
using LPCSTR = const char*;
using LPCVOID = const void*;
using LPDWORD = DWORD*;
