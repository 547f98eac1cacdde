// A guard for a test that runs a modal loop: after `timeout` it ends the loop
// the way `end` says (EndDialog with a code the test checks for, say), so that
// a loop that never ends fails the test with a message instead of hanging the
// suite until ctest's timeout. Stopped when it goes out of scope.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <utility>

namespace varnel::test {

class ModalGuard {
public:
    template <typename TEnd> ModalGuard(std::chrono::milliseconds timeout, TEnd end) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(end));
        m_timer.start(timeout);
    }

private:
    QTimer m_timer;
};

} // namespace varnel::test
