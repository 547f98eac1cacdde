// Snapshots: the user's save request, the kinds still to be written, and the
// PNG files named after the local time of the request. Interface thread only;
// the files themselves are written by a background writer.
#pragma once

#include <windows.h>

#include <opencv2/core.hpp>

#include <cstddef>
#include <string>

// Kinds of snapshot, as bits of g_pendingSaves.
inline constexpr BYTE kSaveColour = 1;
inline constexpr BYTE kSaveDepth = 2;

// The kinds still to be written; each is written by the next image of its kind.
extern BYTE g_pendingSaves;

// "YYMMDD-hhmmss" from a local time. Years from 2000 on give year - 2000 (three
// digits from 2100); earlier years give their last two digits.
std::string FormatSnapshotBaseName(const SYSTEMTIME& time);

// Takes the save request if bSaveRequested is set: clears it, makes both kinds
// pending, and names them after the local time now.
void TakeSaveRequest(BYTE& bSaveRequested);

// Requests the snapshot writer holds a file of at most (waiting or being
// written), so sixteen files. A request beyond it is refused whole, both its
// files, rather than stall the stream or grow without bound; a request of a
// name still held replaces its waiting files and takes no more room.
inline constexpr std::size_t kSnapshotQueueCapacity = 8;

// How long the end of the program waits for snapshots still being written
// before it says so on stderr, and before it gives up on them.
inline constexpr DWORD kSnapshotReportAfterMs = 10000;
inline constexpr DWORD kSnapshotGiveUpAfterMs = 60000;

// If `kind` is pending: clears it, then hands a copy of picture to the
// snapshot writer, which writes it as "<base>.png" (colour) or
// "<base>-dep.png" (depth) in the current directory, <base> being the name of
// the request that made it pending. Returns at once; the writer writes the
// files in the order they were handed over, each whole or not at all. A file
// that cannot be written is not retried: one line on stderr names it and the
// reason.
void WritePendingSnapshot(BYTE kind, const cv::Mat& picture);

// Waits until every snapshot handed over has been written or refused: after
// dwReportAfterMs one stderr line says how many are still being written, and
// after dwGiveUpAfterMs one line names those given up on. Returns whether all
// were dealt with. Called once the last frame message has been handled, so
// that nothing the user asked for is lost when the program ends.
bool FinishSnapshots(DWORD dwReportAfterMs = kSnapshotReportAfterMs,
                     DWORD dwGiveUpAfterMs = kSnapshotGiveUpAfterMs);
