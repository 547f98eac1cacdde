// varnel-record DIR: records the first camera into DIR. See recorder.h.
#include "recorder.h"
#include "stop_signals.h"

// The stop signals' handlers are in place before any shared library starts
// (their start-up is most of the program's first tenth of a second): a
// signal then is a stop as at any later moment, not the end of the process.
[[gnu::section(".preinit_array"),
  gnu::used]] static void (*const g_stopSignalsFirst)() = varnel::record::InstallStopSignals;

int main(int argc, char** argv) {
    return varnel::record::RunRecorder({argv + 1, argv + argc});
}
