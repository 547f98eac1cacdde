// Stands in for the window-message numbers, command identifiers and the word
// packing helpers of the Windows user interface, with their Windows values.
#pragma once

#include "win32/types.h"

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ICONERASEBKGND = 0x0027;
inline constexpr UINT WM_QUERYDRAGICON = 0x0037;
inline constexpr UINT WM_SETICON = 0x0080;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// Notification code of a push button in the high word of WM_COMMAND's WPARAM.
inline constexpr WORD BN_CLICKED = 0;

// The dialog's standard commands (Enter and Escape).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// WPARAM of WM_SETICON.
inline constexpr int ICON_SMALL = 0;
inline constexpr int ICON_BIG = 1;

constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr WORD LOWORD(std::uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}

// Posts the quit message to the calling thread. It is retrieved by the
// innermost loop running on the thread once no sent or posted message waits
// for the thread's windows; with none running, by the next one to start
// (win32/modal_loop.h).
void PostQuitMessage(int nExitCode);
