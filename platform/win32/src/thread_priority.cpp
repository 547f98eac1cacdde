// Thread priorities as niceness, which Linux keeps per thread.
#include "win32/thread_priority.h"

#include "win32/last_error.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

// The pseudo handle's value on the platform, (HANDLE)-2.
HANDLE CurrentThreadPseudoHandle() {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));
}

constexpr int kLeastPriorityNice = 19;

// Niceness above the main thread's for each priority this layer knows; -1
// for one it does not.
int NicenessStep(int priority) {
    switch (priority) {
    case THREAD_PRIORITY_NORMAL:
        return 0;
    case THREAD_PRIORITY_BELOW_NORMAL:
        return 5;
    case THREAD_PRIORITY_LOWEST:
        return 10;
    case THREAD_PRIORITY_IDLE:
        return kLeastPriorityNice;
    default:
        return -1;
    }
}

} // namespace

HANDLE GetCurrentThread() {
    return CurrentThreadPseudoHandle();
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    const int step = NicenessStep(priority);
    if (thread != CurrentThreadPseudoHandle() || step < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The main thread's niceness stands for the process's priority class.
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (errno != 0) {
        SetLastError(static_cast<DWORD>(errno));
        return FALSE;
    }
    const int nice = std::min(base + step, kLeastPriorityNice);
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) != 0) {
        SetLastError(static_cast<DWORD>(errno));
        return FALSE;
    }
    return TRUE;
}
