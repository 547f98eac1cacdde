// Each camera library call refused in turn, and what the acquisition worker does about it:
// the console lines it prints and the library calls it makes, which are the same whether the
// worker runs on its own or inside the whole program. Each level of test adds what only it
// sees (the program's first and last lines, its readouts) and drives the stream its own way.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace varnel::test {

// The worker's console lines, raw, with their endings, as the simulated camera makes them
// print by default.
namespace worker_line {
inline const std::string kThreadRunning = "Thread running...\n";
inline const std::string kDll = "DLL: 1.0.0\n";
inline const std::string kUsbCamera =
    "Index[0]. SerialNum[VS00000001] UsbProtocol[300] Name[Varnel Sim RGBD USB 0].\r\n";
inline const std::string kStop = "Stop()...\n";
inline const std::string kThreadExit = "Thread exit...\n";
} // namespace worker_line

// Where in the worker's run the refused call comes.
enum class RefusedWhen {
    Opening,   // bringing the camera up: the worker ends on its own
    Streaming, // every fetch: the stream goes on, refused, until the running flag is cleared
    Closing,   // taking the camera down, once the running flag is cleared
};

struct CallFailure {
    std::string call; // the refused call's name without MV3D_RGBD_, as MV3D_SIM names it
    int status = -1;  // what the refused call returns
    RefusedWhen when = RefusedWhen::Opening;
    // The worker's console lines, from "Thread running..." to "Thread exit...".
    std::vector<std::string> lines;
    // The library calls as "Call status", runs of the same call folded; for a call refused
    // on closing, as when the flag was cleared before the first fetch.
    std::vector<std::string> calls;

    // The MV3D_SIM item that refuses the call.
    std::string Sim() const;
    // The calls when frames were fetched before the flag was cleared: "FetchFrame 0" after
    // "Start 0".
    std::vector<std::string> CallsAfterFrames() const;
};

// One row for each of the library's ten calls, in the order the worker makes them.
const std::vector<CallFailure>& CallFailures();

void PrintTo(const CallFailure& failure, std::ostream* out);

} // namespace varnel::test
