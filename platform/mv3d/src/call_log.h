// call_log.h: the trace of every library call, one line "Call status" each.
//
// Stands in for a camera library's debug log. Tests read it to check which
// calls a client made, in which order, and what each returned.
#pragma once

#include "sim_config.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace mv3d::sim {

class CallLog {
public:
    CallLog() = default;
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;
    ~CallLog();

    // Appends to `path` from now on; an empty path ends logging. Returns an
    // error line when the file cannot be opened (logging is then off).
    std::string openAppend(const std::string& path);

    // Writes "Call status\n" and flushes it, so the line survives a crash.
    void write(Call call, int status);

private:
    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
};

} // namespace mv3d::sim
