// The simulated camera's call log (MV3D_SIM_LOG): one line "Call status" per library call, in
// call order, appended as each call returns; a fetch's line adds the timeout it was given,
// "FetchFrame 0 5000". A call given a delay writes "Call delayed ms" first, as its delay begins.
#pragma once

#include "bounded_wait.h"

#include <filesystem>
#include <string>
#include <vector>

namespace varnel::test {

// The log's lines as written, without their "\n". A missing file reads as no calls.
std::vector<std::string> ReadCallLogLines(const std::filesystem::path& log);

// The log's lines as "Call status", one per call that returned: a fetch's timeout is dropped, a
// delay's line is left out, any other line is kept as it stands (so a malformed one still shows).
// A missing file reads as no calls.
std::vector<std::string> ReadCallLog(const std::filesystem::path& log);

// The timeout each fetch was given, in order, as written after its status.
std::vector<std::string> FetchTimeouts(const std::filesystem::path& log);

// Runs of the same line (a stream's many "FetchFrame 0") folded into one, so that a list of
// calls states their order, not how many frames happened to arrive.
std::vector<std::string> FoldRepeats(const std::vector<std::string>& lines);

// Lines that are not of the form "Name status" (a call name and a decimal status).
std::vector<std::string> MalformedCallLines(const std::vector<std::string>& lines);

// Waits until the log holds a line whose "Call status" is `line` (the call has returned).
bool WaitForCall(const std::filesystem::path& log, const std::string& line, Deadline deadline);

// Whether the log shows that `call` ("FetchFrame") has begun its delay: some thread is inside that
// call, or past it once the delay is over.
bool DelayBegan(const std::filesystem::path& log, const std::string& call);

} // namespace varnel::test
