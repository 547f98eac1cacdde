/*
 * Describes what a run should log and which camera calls it should make when one call is refused,
 * with one table entry per refused call. An entry's text form, such as "fail=GetDeviceNumber:-3",
 * is built from the same call name and status that its expected trace shows. Traces are stored
 * without a successful fetch, and a variant with one is derived from them on request.
 */
#include "call_failures.h"

#include <algorithm>
#include <ostream>

namespace varnel::test {

using namespace worker_line;

std::string CallFailure::Sim() const {
    // The simulated camera's default status for a refused call is -1.
    return "fail=" + call + (status == -1 ? "" : ":" + std::to_string(status));
}

// Works on a copy, so the shared table stays as it is.
std::vector<std::string> CallFailure::CallsAfterFrames() const {
    std::vector<std::string> result = calls;
    // The match is on the whole string, so a refused "Start -1" is not found and that trace comes
    // back unchanged, as do those that end before Start.
    const auto start = std::find(result.begin(), result.end(), "Start 0");
    if (start != result.end()) {
        // The Stop entry becomes "Start 0", "FetchFrame 0", "Stop -1"; the FetchFrame entry gets a
        // good fetch ahead of its refused one. The insert may invalidate `start`, so it must not
        // be used afterwards.
        result.insert(start + 1, "FetchFrame 0");
    }
    return result;
}

// The table is built on the first call and lives until the program exits, so callers may keep
// references to its entries.
const std::vector<CallFailure>& CallFailures() {
    // Each trace undoes only what succeeded: Release follows "Initialize 0", CloseDevice follows
    // "OpenDevice 0" and Stop follows "Start 0". A refused Stop or CloseDevice does not cut the
    // remaining cleanup short. A changed `status` must be repeated in `calls`, as with -3 below.
    static const std::vector<CallFailure> kFailures = {
        {.call = "Initialize",
         .lines = {kThreadRunning, "ERR RGBD_Initialize()\n", kThreadExit},
         .calls = {"Initialize -1"}},
        {.call = "GetSDKVersion",
         .lines = {kThreadRunning, "ERR RGBD_GetSDKVersion()\n", kThreadExit},
         .calls = {"Initialize 0", "GetSDKVersion -1", "Release 0"}},
        {.call = "GetDeviceNumber",
         .status = -3,
         .lines = {kThreadRunning, kDll, "ERR GetDeviceNumber() zero\n", kThreadExit},
         .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber -3", "Release 0"}},
        {.call = "GetDeviceList",
         .lines = {kThreadRunning, kDll, "ERR OpenDevice()\n", kThreadExit},
         .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList -1",
                   "Release 0"}},
        {.call = "OpenDevice",
         .lines = {kThreadRunning, kDll, kUsbCamera, "ERR OpenDevice()\n", kThreadExit},
         .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
                   "OpenDevice -1", "Release 0"}},
        {.call = "Start",
         .lines = {kThreadRunning, kDll, kUsbCamera, "ERR Start()\n", kThreadExit},
         .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
                   "OpenDevice 0", "Start -1", "CloseDevice 0", "Release 0"}},
        {.call = "FetchFrame",
         .when = RefusedWhen::Streaming,
         .lines = {kThreadRunning, kDll, kUsbCamera, kStop, kThreadExit},
         .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
                   "OpenDevice 0", "Start 0", "FetchFrame -1", "Stop 0", "CloseDevice 0",
                   "Release 0"}},
        {.call = "Stop",
         .when = RefusedWhen::Closing,
         .lines = {kThreadRunning, kDll, kUsbCamera, kStop, "ERR stop()\n", kThreadExit},
         .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
                   "OpenDevice 0", "Start 0", "Stop -1", "CloseDevice 0", "Release 0"}},
        {.call = "CloseDevice",
         .when = RefusedWhen::Closing,
         .lines = {kThreadRunning, kDll, kUsbCamera, kStop, "ERR CloseDevice()\n", kThreadExit},
         .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
                   "OpenDevice 0", "Start 0", "Stop 0", "CloseDevice -1", "Release 0"}},
        {.call = "Release",
         .when = RefusedWhen::Closing,
         .lines = {kThreadRunning, kDll, kUsbCamera, kStop, "ERR Release()\n", kThreadExit},
         .calls = {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
                   "OpenDevice 0", "Start 0", "Stop 0", "CloseDevice 0", "Release -1"}},
    };
    return kFailures;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CallFailure.
void PrintTo(const CallFailure& failure, std::ostream* out) {
    *out << failure.Sim();
}

} // namespace varnel::test
