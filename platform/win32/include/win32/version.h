// Stands in for the version calls (GetFileVersionInfoSizeW, GetFileVersionInfoW,
// VerQueryValueW, GetModuleFileNameW) and the fixed part of a version block.
//
// A program file's version resource is the version block as the platform lays
// it out (nodes of length, value length, type, key, value, children, each on a
// 32-bit boundary), with this layer's WCHAR of four bytes for its text. It is
// kept in the file's ".rsrc" section (win32/version_resource.h puts it there),
// so that any program can read it from the file without running it.
#pragma once

#include "win32/tchar.h"
#include "win32/types.h"

using HMODULE = void*;
using PUINT = UINT*;
using LPWSTR = wchar_t*;

struct VS_FIXEDFILEINFO {
    DWORD dwSignature; // VS_FFI_SIGNATURE
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
inline constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;
inline constexpr DWORD VOS__WINDOWS32 = 0x00000004;
inline constexpr DWORD VFT_APP = 0x00000001;
inline constexpr DWORD VFT2_UNKNOWN = 0x00000000;

// The path of the program file (hModule null: the running program); the
// length written without the terminating zero, nSize if it was cut short, 0
// on failure. Other modules are not known.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

// The size of the file's version block; 0 if the file cannot be read or has
// none. *lpdwHandle (may be null) is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies up to dwLen bytes of the file's version block to lpData; FALSE if
// the file has none or dwLen is too small for it.
BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD dwHandle, DWORD dwLen, LPVOID lpData);

// Finds a value in a version block read with GetFileVersionInfoW: "\\" gives
// the VS_FIXEDFILEINFO (*puLen in bytes), "\\VarFileInfo\\Translation" the
// language and code page pairs (bytes), "\\StringFileInfo\\040904B0\\Name" a
// string (*lplpBuffer is a LPCWSTR, *puLen counts its characters with the
// terminating zero). Keys compare without regard to case. FALSE if there is
// no such value.
BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen);
