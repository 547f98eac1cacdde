// A race that ThreadSanitizer must report (ctest expects this program to fail): a worker
// thread writes a counter with no lock while a timer handler reads it on the interface thread,
// the handler entered through Qt's event loop as every message handler of the program is. If
// the suppressions grow broad enough to hide reports with Qt frames on a stack again, races
// between the acquisition worker and the dialog's handlers go unseen, and this program then
// ends cleanly, which fails the test.
#include "win32/messages.h"
#include "win32/modal_loop.h"
#include "win32/timer.h"
#include "win32/window.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int kTicks = 30;

int g_frames = 0; // deliberately unguarded

class CountingProcedure final : public win32::WindowProcedure {
public:
    explicit CountingProcedure(win32::ModalLoop& loop) : m_loop(loop) {}

    LRESULT HandleMessage(HWND, UINT message, WPARAM, LPARAM) override {
        if (message == WM_TIMER) {
            m_seen += g_frames;
            if (++m_ticks == kTicks) {
                m_loop.End(0);
            }
        }
        return 0;
    }

    long m_seen = 0;

private:
    win32::ModalLoop& m_loop;
    int m_ticks = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    win32::ModalLoop loop;
    CountingProcedure procedure(loop);
    HWND window = win32::CreateWindowHandle(procedure, nullptr);
    SetTimer(window, 1, 10, nullptr);

    std::atomic<bool> stop{false};
    std::thread worker([&stop] {
        while (!stop.load()) {
            ++g_frames;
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
