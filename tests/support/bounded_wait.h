// Bounded waits: every wait in a test takes a deadline, after which it gives up and reports
// failure instead of hanging the suite.
#pragma once

#include <chrono>
#include <concepts>
#include <thread>
#include <utility>

namespace varnel::test {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// How long a test waits for what the code under test should do at once (a
// worker that reports its exit, a window that shows): long enough for a
// loaded machine, well short of ctest's timeouts.
inline constexpr std::chrono::seconds kWaitTimeout{20};

inline Deadline After(Clock::duration timeout) {
    return Clock::now() + timeout;
}

inline bool Expired(Deadline deadline) {
    return Clock::now() >= deadline;
}

// Checks `condition` until it holds or the deadline passes, running `between` after each
// check that failed (a sleep, or a turn of the thread's event loop); returns whether it held.
// The condition is checked once more at the deadline, so a wait that ends late still sees
// what happened during the last pause.
template <typename Condition, std::invocable Between>
bool PollUntil(Condition&& condition, Deadline deadline, Between&& between) {
    for (;;) {
        if (condition()) {
            return true;
        }
        if (Expired(deadline)) {
            return false;
        }
        between();
    }
}

// The same, sleeping `interval` between checks.
template <typename Condition>
bool PollUntil(Condition&& condition, Deadline deadline,
               Clock::duration interval = std::chrono::milliseconds(20)) {
    return PollUntil(std::forward<Condition>(condition), deadline,
                     [interval] { std::this_thread::sleep_for(interval); });
}

} // namespace varnel::test
