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
using UINT_PTR = std::uintptr_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using LPVOID = void*;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Opaque handles. A window handle names a window of our framework layer; an
// icon handle names an icon loaded from the program's resources.
struct HWND__;
using HWND = HWND__*;
struct HICON__;
using HICON = HICON__*;
struct HDC__;
using HDC = HDC__*;
