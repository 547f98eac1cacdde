// The program's own steps for one end of the process (the teardown, the end
// after a lost display): added from static initialisers or any thread, run in
// the order added.
#pragma once

#include "sync/annotated_mutex.h"

#include <functional>
#include <utility>
#include <vector>

namespace mfc {

class StepList {
public:
    void Add(std::function<void()> step) {
        varnel::MutexLock lock(m_mutex);
        m_steps.push_back(std::move(step));
    }

    // Runs the steps outside the lock, so that a step may add another (for a
    // later run) without waiting on itself.
    void Run() {
        std::vector<std::function<void()>> steps;
        {
            varnel::MutexLock lock(m_mutex);
            steps = m_steps;
        }
        for (const std::function<void()>& step : steps) {
            step();
        }
    }

private:
    varnel::Mutex m_mutex;
    std::vector<std::function<void()>> m_steps VARNEL_GUARDED_BY(m_mutex);
};

} // namespace mfc
