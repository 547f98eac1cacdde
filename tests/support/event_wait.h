// Bounded waits on the interface thread: the thread's events keep being handled while the
// test waits, so that sends from a worker, timers and close requests reach their windows.
#pragma once

#include "bounded_wait.h"

#include <QCoreApplication>

#include <utility>

namespace varnel::test {

// Handles the thread's events, for up to 10 ms at a time, until `condition` holds or the
// deadline passes; returns whether it held.
template <typename Condition> bool ProcessEventsUntil(Condition&& condition, Deadline deadline) {
    return PollUntil(std::forward<Condition>(condition), deadline,
                     [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
}

// The same with the shared deadline, kWaitTimeout from now.
template <typename Condition> bool ProcessEventsUntil(Condition&& condition) {
    return ProcessEventsUntil(std::forward<Condition>(condition), After(kWaitTimeout));
}

} // namespace varnel::test
