// Snapshots. A kind that the requesting frame could not serve keeps the name of
// its request, so a pair of files always carries one time. The frame handler
// only copies the picture: encoding and writing happen on the snapshot
// writer's thread, so a save never holds up the stream.
#include "presentation/snapshot.h"

#include "frames/snapshot_writer.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

BYTE g_pendingSaves = 0;

namespace {

// The base name of the request that made the pending kinds pending.
std::string g_snapshotBaseName;

void ReportRefusedSnapshot(const std::string& name, int nError) {
    std::fprintf(stderr, "varnel: cannot write snapshot %s: %s\n", name.c_str(),
                 std::strerror(nError));
}

// One thread, so files appear in request order. Made by the first snapshot
// and kept for the life of the process (a thread made per request would cost
// the frame that takes it more than the copy does). It is never destroyed: at
// the end its thread is idle once FinishSnapshots has drained it, or, when the
// program gave up on it, must not hold the end up.
CSnapshotWriter* g_pSnapshotWriter = nullptr;

} // namespace

std::string FormatSnapshotBaseName(const SYSTEMTIME& time) {
    const unsigned year = time.wYear >= 2000 ? time.wYear - 2000u : time.wYear % 100u;
    return cv::format("%02u%02u%02u-%02u%02u%02u", year, unsigned{time.wMonth}, unsigned{time.wDay},
                      unsigned{time.wHour}, unsigned{time.wMinute}, unsigned{time.wSecond});
}

void TakeSaveRequest(BYTE& bSaveRequested) {
    if (!bSaveRequested) {
        return;
    }
    bSaveRequested = 0;
    g_pendingSaves = kSaveColour | kSaveDepth;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    g_snapshotBaseName = FormatSnapshotBaseName(now);
}

void WritePendingSnapshot(BYTE kind, const cv::Mat& picture) {
    if (!(g_pendingSaves & kind)) {
        return;
    }
    g_pendingSaves = static_cast<BYTE>(g_pendingSaves & ~kind);
    const std::string name = kind == kSaveDepth
                                 ? cv::format("%s-dep.png", g_snapshotBaseName.c_str())
                                 : cv::format("%s.png", g_snapshotBaseName.c_str());
    // The view reuses the picture's memory for the next image: the writer
    // gets a copy of it as shown now.
    if (g_pSnapshotWriter == nullptr) {
        g_pSnapshotWriter = new CSnapshotWriter(1, kSnapshotQueueCapacity, ReportRefusedSnapshot);
    }
    if (!g_pSnapshotWriter->TryEnqueue(name, picture.clone())) {
        ReportRefusedSnapshot(name, ENOBUFS);
    }
}

bool FinishSnapshots(DWORD dwReportAfterMs, DWORD dwGiveUpAfterMs) {
    if (g_pSnapshotWriter == nullptr) {
        return true;
    }
    CSnapshotWriter& writer = *g_pSnapshotWriter;
    const std::chrono::milliseconds reportAfter(dwReportAfterMs);
    if (writer.Drain(reportAfter)) {
        return true;
    }
    std::fprintf(stderr, "varnel: still writing snapshots: %zu left\n",
                 writer.PendingPaths().size());
    const std::chrono::milliseconds rest(
        dwGiveUpAfterMs > dwReportAfterMs ? dwGiveUpAfterMs - dwReportAfterMs : 0);
    if (writer.Drain(rest)) {
        return true;
    }
    std::string names;
    for (const std::string& name : writer.PendingPaths()) {
        names += " " + name;
    }
    std::fprintf(stderr, "varnel: gave up after %u s on snapshots not written:%s\n",
                 unsigned{dwGiveUpAfterMs / 1000}, names.c_str());
    return false;
}
