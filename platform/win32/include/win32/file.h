// Stands in for the kernel's file calls that write a file whole: CreateFileA,
// WriteFile, FlushFileBuffers, CloseHandle, MoveFileExA, DeleteFileA, and
// GetCurrentProcessId for names unique to the process.
//
// Only what writing a new file needs: CreateFileA opens for writing with
// CREATE_NEW alone; MoveFileExA replaces the target with
// MOVEFILE_REPLACE_EXISTING alone. Names are the file system's bytes. A
// failed call returns FALSE (or INVALID_HANDLE_VALUE) and sets the last error
// (win32/last_error.h).
#pragma once

#include "win32/types.h"

inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;

// The handle value of a failed CreateFileA.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

// A new file at lpFileName, opened for writing (dwDesiredAccess
// GENERIC_WRITE, dwCreationDisposition CREATE_NEW: fails with
// ERROR_FILE_EXISTS when the name is taken). Sharing, security and template
// are ignored; it is not inherited by child processes.
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Writes all nNumberOfBytesToWrite bytes, or fails; *lpNumberOfBytesWritten
// says how many were written. Synchronous only (lpOverlapped null).
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
               LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// Returns once the file's data are on the disk.
BOOL FlushFileBuffers(HANDLE hFile);
// Closes a handle of CreateFileA. The handle is closed even when it fails.
BOOL CloseHandle(HANDLE hObject);
// Renames lpExistingFileName to lpNewFileName on the same volume, replacing
// an existing file of that name at once (MOVEFILE_REPLACE_EXISTING).
BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
BOOL DeleteFileA(LPCSTR lpFileName);
DWORD GetCurrentProcessId();
