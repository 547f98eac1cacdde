// Snapshots. A kind that the requesting frame could not serve keeps the name of
// its request, so a pair of files always carries one time.
#include "presentation/snapshot.h"

#include <opencv2/imgcodecs.hpp>

BYTE g_pendingSaves = 0;

namespace {

// The base name of the request that made the pending kinds pending.
std::string g_snapshotBaseName;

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
    cv::imwrite(name, picture);
}
