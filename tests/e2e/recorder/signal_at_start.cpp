// A library preloaded into varnel-record whose start-up sends the process
// SIGTERM: a stop signal while the program's libraries are still starting,
// at a moment no test could hit from outside.
#include <csignal>
#include <unistd.h>

namespace {

[[gnu::constructor]] void SignalWhileStarting() {
    kill(getpid(), SIGTERM);
}

} // namespace
