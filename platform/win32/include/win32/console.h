// Stands in for the console calls (AttachConsole, FreeConsole) and the
// runtime's freopen_s on the console devices "CONIN$" and "CONOUT$".
//
// The parent's console is the standard output this process inherited: a
// terminal, a pipe or a file. Attaching succeeds when it is open; reopening the
// console devices keeps the inherited streams and makes standard output line
// buffered, so each line reaches a pipe or a log as soon as it is printed.
#pragma once

#include "win32/types.h"

#include <cstdio>

using errno_t = int;

inline constexpr DWORD ATTACH_PARENT_PROCESS = static_cast<DWORD>(-1);

// Only ATTACH_PARENT_PROCESS is known. FALSE when standard output was closed
// when the process started, or when already attached.
BOOL AttachConsole(DWORD dwProcessId);
// Flushes the console streams and detaches. FALSE when not attached.
BOOL FreeConsole();

// "CONIN$" / "CONOUT$": *pFile = stream, kept as it is (standard output is made
// line buffered); fails with EBADF when no console is attached. Any other
// path: the C library's freopen.
errno_t freopen_s(FILE** pFile, const char* path, const char* mode, FILE* stream);

namespace win32 {

// Notes whether standard output is open now. The entry point calls this first,
// before it puts /dev/null on closed standard descriptors, so that a process
// started without an output is not taken as attached. Without a call,
// AttachConsole looks at descriptor 1 itself.
void RecordInheritedStandardOutput();

} // namespace win32
