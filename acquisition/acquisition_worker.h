// The acquisition worker: the thread that drives the camera library.
//
// Shutdown contract. The worker fetches frames while the owner's running flag
// is not 0 and tests it before the first fetch and after every fetch, so it
// notices a cleared flag within one fetch timeout (kFetchTimeoutMs) plus one
// frame handler run. It then stops the stream, closes the camera, releases the
// library (each only if it was acquired), prints "Thread exit..." and adds 1
// to the owner's exit count. After that increment it touches nothing of its
// owner, so the owner may end as soon as it sees it; it only posts
// WM_ACQUISITION_EXIT to the owner's window, so that an owner without a timer
// hears of the exit too (a window already gone just drops it).
#pragma once

#include "camera/camera_session.h" // PendingLibraryCall

#include <windows.h>

#include <atomic>

// Posted to the owner's window after the worker has counted its exit.
inline constexpr UINT WM_ACQUISITION_EXIT = WM_APP + 1;

// How long one fetch waits for a frame.
inline constexpr DWORD kFetchTimeoutMs = 5000;
// The longest the worker takes to end once the running flag is cleared: the
// fetch under way, then the stop, close and release.
inline constexpr DWORD kWorkerEndBoundMs = kFetchTimeoutMs + 2000;

// Runs the worker on the calling thread until it has ended; always returns 0.
// Frames are delivered synchronously to hWnd as WM_USER with the address of
// the frame record in WPARAM.
UINT RunAcquisition(HWND hWnd, const std::atomic<int>& bRunning, std::atomic<int>& nExitCount);

// The thread procedure. Any owner with the three members below can start it:
// AfxBeginThread(AcquisitionThreadProc<COwner>, pOwner). The window handle is
// read once: the window outlives the worker, since the owner ends only after
// the worker's exit report.
template <class TOwner> UINT AcquisitionThreadProc(LPVOID pParam) {
    TOwner* pOwner = static_cast<TOwner*>(pParam);
    return RunAcquisition(pOwner->m_hWnd, pOwner->m_bRunning, pOwner->m_nExitCount);
}
