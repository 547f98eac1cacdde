// Snapshots. A kind that the requesting frame could not serve keeps the name of
// its request, so a pair of files always carries one time. The frame handler
// only copies the picture: encoding and writing happen on the snapshot
// writer's thread, so a save never holds up the stream.
#include "presentation/snapshot.h"

#include "frames/snapshot_writer.h"
#include "presentation/frame_state.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>

BYTE g_pendingSaves = 0;

namespace {

void ReportRefusedSnapshot(const std::string& name, int nError) {
    std::fprintf(stderr, "varnel: cannot write snapshot %s: %s\n", name.c_str(),
                 std::strerror(nError));
}

// The request a snapshot file belongs to: its name without "-dep.png" or ".png".
std::string RequestOfFile(const std::string& name) {
    for (const std::string& suffix : {std::string("-dep.png"), std::string(".png")}) {
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return name.substr(0, name.size() - suffix.size());
        }
    }
    return name;
}

// Room is counted in requests, a pair of files each. A request of a name the
// writer still holds takes no more room: its files replace those still
// waiting.
bool HasRoomForRequest(const CSnapshotWriter& writer, const std::string& baseName) {
    std::set<std::string> held;
    for (const std::string& path : writer.PendingPaths()) {
        held.insert(RequestOfFile(path));
    }
    return held.size() < kSnapshotQueueCapacity || held.count(baseName) != 0;
}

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
    FrameState().m_snapshotBaseName = FormatSnapshotBaseName(now);
}

void WritePendingSnapshot(BYTE kind, const cv::Mat& picture) {
    if (!(g_pendingSaves & kind)) {
        return;
    }
    const bool bFirstOfRequest = g_pendingSaves == (kSaveColour | kSaveDepth);
    g_pendingSaves = static_cast<BYTE>(g_pendingSaves & ~kind);
    CFrameState& state = FrameState();
    const std::string name = kind == kSaveDepth
                                 ? cv::format("%s-dep.png", state.m_snapshotBaseName.c_str())
                                 : cv::format("%s.png", state.m_snapshotBaseName.c_str());
    // The view reuses the picture's memory for the next image: the writer
    // gets a copy of it as shown now.
    if (state.m_pSnapshotWriter == nullptr) {
        // No limit of its own: the room is checked here, a request at a time.
        state.m_pSnapshotWriter = new CSnapshotWriter(1, 0, ReportRefusedSnapshot);
    }
    if (bFirstOfRequest) {
        state.m_bSnapshotRequestRefused =
            !HasRoomForRequest(*state.m_pSnapshotWriter, state.m_snapshotBaseName);
    }
    if (state.m_bSnapshotRequestRefused) {
        ReportRefusedSnapshot(name, ENOBUFS);
        return;
    }
    // No limit of its own, so it always takes the file.
    static_cast<void>(state.m_pSnapshotWriter->TryEnqueue(name, picture.clone()));
}

bool FinishSnapshots(DWORD dwReportAfterMs, DWORD dwGiveUpAfterMs) {
    if (FrameState().m_pSnapshotWriter == nullptr) {
        return true;
    }
    CSnapshotWriter& writer = *FrameState().m_pSnapshotWriter;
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
