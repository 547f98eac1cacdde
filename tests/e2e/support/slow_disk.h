// A disk that is slow to make files durable, for one running program: every fsync it makes
// from now on, on any of its threads (those it starts later included), is held before it runs,
// by strace's fault injection attached to the process. Snapshots are written whole, so each
// one waits for its fsync: a backlog of them then outlasts what the program is doing.
#pragma once

#include "deadline.h"

#include <chrono>
#include <sys/types.h>

namespace varnel::e2e {

class SlowDisk {
public:
    // Attaches to `pid`; throws std::runtime_error when strace cannot start or attach.
    SlowDisk(pid_t pid, std::chrono::milliseconds holdPerFsync);
    // Detaches from a program that still runs.
    ~SlowDisk();
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

private:
    pid_t m_strace = -1;
};

} // namespace varnel::e2e
