// varnel-record with a PNG writer the tests control, for what a real disk
// cannot be made to do on demand:
//   VARNEL_RECORD_WRITE_DELAY_MS=ms  every picture takes that much longer
//   VARNEL_RECORD_FAIL_AFTER=n       pictures after the first n fail with ENOSPC
// This file's writer stands in front of the program's own WriteRecordingPng.
// Everything else is the program.
#include "png_settings.h"
#include "recorder.h"
#include "stop_signals.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

long Setting(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : fallback;
}

const long g_delayMs = Setting("VARNEL_RECORD_WRITE_DELAY_MS", 0);
const long g_failAfter = Setting("VARNEL_RECORD_FAIL_AFTER", -1);
std::atomic<long> g_pictures{0};

int SlowOrFailingWrite(const std::string& path, const cv::Mat& picture) {
    if (g_delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(g_delayMs));
    }
    if (g_failAfter >= 0 && g_pictures.fetch_add(1) >= g_failAfter) {
        return ENOSPC;
    }
    return varnel::record::WriteRecordingPng(path, picture);
}

} // namespace

// As the program's own main.cpp.
[[gnu::section(".preinit_array"),
  gnu::used]] static void (*const g_stopSignalsFirst)() = varnel::record::InstallStopSignals;

int main(int argc, char** argv) {
    return varnel::record::RunRecorder({argv + 1, argv + argc}, SlowOrFailingWrite);
}
