// Bounded waits for the message-layer tests: every wait has a deadline.
#pragma once

#include "bounded_wait.h"
#include "event_wait.h"

#include <chrono>
#include <functional>

namespace platform_test {

inline constexpr auto kDeadline = varnel::test::kWaitTimeout;

// Handles the thread's events until done() or the deadline; returns done().
inline bool PumpUntil(const std::function<bool()>& done) {
    return varnel::test::ProcessEventsUntil(done);
}

// Waits without handling any event (so that a posted send stays pending).
inline bool WaitWithoutPumping(const std::function<bool()>& done) {
    return varnel::test::PollUntil(done, varnel::test::After(kDeadline),
                                   std::chrono::milliseconds(1));
}

} // namespace platform_test
