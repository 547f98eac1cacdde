// Races that ThreadSanitizer must report (ctest passes a case only when its report names the
// racing variable): a worker thread writes with no lock while a timer handler on the interface
// thread reads, the handler entered through Qt's event loop as every message handler of the
// program is.
//   counter  the handler reads a counter itself;
//   qt-copy  the handler copies a buffer with QByteArray(buf, n), so the read is QtCore's call
//            into the C library (as a handler copying a frame's bytes into a Qt type would).
// If the suppressions grow broad enough to hide reports with Qt frames on a stack, or the C
// library calls QtCore makes, races between the acquisition worker and the dialog's handlers
// go unseen, and this program then ends cleanly with no report, which fails the test.
#include "win32/messages.h"
#include "win32/modal_loop.h"
#include "win32/timer.h"
#include "win32/window.h"

#include <QApplication>
#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <thread>

namespace {

constexpr int kTicks = 30;

int g_frames = 0;       // deliberately unguarded
char g_frameBytes[256]; // deliberately unguarded

enum class Race { Counter, QtCopy };

class ReadingProcedure final : public win32::WindowProcedure {
public:
    ReadingProcedure(win32::ModalLoop& loop, Race race) : m_loop(loop), m_race(race) {}

    LRESULT HandleMessage(HWND, UINT message, WPARAM, LPARAM) override {
        if (message == WM_TIMER) {
            if (m_race == Race::Counter) {
                m_seen += g_frames;
            } else {
                const QByteArray copy(g_frameBytes, static_cast<int>(sizeof g_frameBytes));
                m_seen += copy.at(0);
            }
            if (++m_ticks == kTicks) {
                m_loop.End(0);
            }
        }
        return 0;
    }

    long m_seen = 0;

private:
    win32::ModalLoop& m_loop;
    Race m_race;
    int m_ticks = 0;
};

} // namespace

int main(int argc, char** argv) {
    const std::string_view which = argc > 1 ? argv[1] : "";
    if (which != "counter" && which != "qt-copy") {
        std::fprintf(stderr, "usage: tsan_canary counter|qt-copy\n");
        return 2;
    }
    const Race race = which == "counter" ? Race::Counter : Race::QtCopy;
    QApplication application(argc, argv);
    win32::ModalLoop loop;
    ReadingProcedure procedure(loop, race);
    HWND window = win32::CreateWindowHandle(procedure, nullptr);
    SetTimer(window, 1, 10, nullptr);

    std::atomic<bool> stop{false};
    std::thread worker([&stop, race] {
        for (char n = 0; !stop.load(); ++n) {
            if (race == Race::Counter) {
                ++g_frames;
            } else {
                // Byte by byte: g++ expands a memset of a known size inline,
                // where the race checker does not see it.
                for (std::size_t i = 0; i < sizeof g_frameBytes; ++i) {
                    g_frameBytes[i] = static_cast<char>(n + static_cast<char>(i));
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    loop.Run();
    stop = true;
    worker.join();

    KillTimer(window, 1);
    win32::DestroyWindowHandle(window);
    std::printf("no race reported (%ld)\n", procedure.m_seen);
    return 0;
}
