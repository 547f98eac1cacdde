// Bounded waits for the whole-program tests: every wait takes a deadline, after which it gives
// up and reports failure instead of hanging the suite.
#pragma once

#include <chrono>
#include <thread>

namespace varnel::e2e {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

inline Deadline After(Clock::duration timeout) {
    return Clock::now() + timeout;
}

inline bool Expired(Deadline deadline) {
    return Clock::now() >= deadline;
}

// Polls `condition` until it holds or the deadline passes; returns whether it held.
template <typename Condition>
bool PollUntil(Condition&& condition, Deadline deadline,
               Clock::duration interval = std::chrono::milliseconds(20)) {
    for (;;) {
        if (condition()) {
            return true;
        }
        if (Expired(deadline)) {
            return false;
        }
        std::this_thread::sleep_for(interval);
    }
}

} // namespace varnel::e2e
