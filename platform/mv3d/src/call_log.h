// call_log.h: the trace of every library call, one line "Call status" each.
//
// Stands in for a camera library's debug log. Tests read it to check which
// calls a client made, in which order, and what each returned. A fetch's line
// also carries the timeout it was given, after the status ("FetchFrame 0 5000"),
// so that readers of "Call status" keep working when they take the first two
// fields. A call given a delay also writes "Call delayed ms" as the delay
// begins, so that a reader can tell the call is under way.
//
// The log belongs to the library's process-wide state, which is never
// destroyed: a call returning while the process exits still writes its line.
#pragma once

#include "sim_config.h"
#include "sync/annotated_mutex.h"

#include <cstdio>
#include <optional>
#include <string>

namespace mv3d::sim {

class CallLog {
public:
    CallLog() = default;
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    // Appends to `path` from now on; an empty path ends logging. Returns an
    // error line when the file cannot be opened (logging is then off).
    [[nodiscard]] std::string OpenAppend(const std::string& path);

    // Writes "Call status" (then " timeoutMs" when given) and a newline, and
    // flushes it, so the line survives a crash.
    void Write(Call call, int status, std::optional<uint32_t> timeoutMs = std::nullopt);

    // Writes "Call delayed ms" and a newline, and flushes it.
    void WriteDelayed(Call call, uint32_t delayMs);

private:
    varnel::Mutex m_mutex;
    std::FILE* m_file VARNEL_GUARDED_BY(m_mutex) = nullptr;
};

} // namespace mv3d::sim
