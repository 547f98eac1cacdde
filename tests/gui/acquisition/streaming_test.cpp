// The worker streaming into a real window on the interface thread.
#include "acquisition_worker.h"
#include "mfc/mfc.h"
#include "mv3d_rgbd.h"
#include "win32/win32.h"

#include "call_log.h"
#include "event_wait.h"
#include "test_folders.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The smallest owner the worker accepts: a window and the two shared members.
struct TestOwner {
    HWND m_hWnd = nullptr;
    std::atomic<int> m_bRunning{1};
    std::atomic<int> m_nExitCount{0};
};

// Lines of the call log whose "Call status" is `text`.
std::size_t CountLines(const std::filesystem::path& log, const std::string& text) {
    const std::vector<std::string> calls = varnel::test::ReadCallLog(log);
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), text));
}

// Records each frame as the interface thread sees it, and what the camera
// library had been asked for at that moment.
class FrameRecorder final : public win32::WindowProcedure {
public:
    FrameRecorder(TestOwner& owner, std::filesystem::path log, std::size_t stopAfter)
        : m_owner(owner), m_log(std::move(log)), m_stopAfter(stopAfter) {}

    LRESULT HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM) override {
        if (message != WM_USER) {
            return 0;
        }
        const auto* frame = reinterpret_cast<const Mv3dFrameRecord*>(wParam);
        frameNumbers.push_back(frame->frameNumber);
        fetchesWhenHandled.push_back(CountLines(m_log, "FetchFrame 0"));
        // Let other events run while the frame is handled, as the image
        // windows' waits do; the worker must still not fetch.
        QCoreApplication::processEvents();
        fetchesAfterHandling.push_back(CountLines(m_log, "FetchFrame 0"));
        if (frameNumbers.size() == m_stopAfter) {
            m_owner.m_bRunning = 0;
        }
        return 0;
    }

    std::vector<std::uint32_t> frameNumbers;
    std::vector<std::size_t> fetchesWhenHandled;
    std::vector<std::size_t> fetchesAfterHandling;

private:
    TestOwner& m_owner;
    std::filesystem::path m_log;
    std::size_t m_stopAfter;
};

class StreamingTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("MV3D_SIM_LOG", m_log.c_str(), 1);
        setenv("MV3D_SIM", "fps=0;depth=64x48;colour=64x48", 1);
    }
    void TearDown() override {
        unsetenv("MV3D_SIM");
        unsetenv("MV3D_SIM_LOG");
    }

    // Runs the interface thread's events until the worker has reported its exit.
    static void RunUntilExit(const TestOwner& owner) {
        varnel::test::ProcessEventsUntil([&owner] { return owner.m_nExitCount.load() != 0; });
    }

    varnel::test::ScratchFolder m_folder{"varnel-stream"};
    std::filesystem::path m_log = m_folder.Path() / "calls.log";
};

// Each frame reaches the window in fetch order; while it is being handled the
// worker is blocked in its send, so no fetch happens until the handler has
// returned. Clearing the flag during a frame ends the stream with no further fetch.
TEST_F(StreamingTest, FramesArriveOneAtATimeAndStopWithoutAnotherFetch) {
    TestOwner owner;
    FrameRecorder recorder(owner, m_log, 5);
    owner.m_hWnd = win32::CreateWindowHandle(recorder, nullptr);

    CWinThread* thread = AfxBeginThread(AcquisitionThreadProc<TestOwner>, &owner);
    ASSERT_NE(thread, nullptr);
    RunUntilExit(owner);
    ASSERT_EQ(owner.m_nExitCount.load(), 1) << "the worker did not end";
    thread->Join();

    EXPECT_EQ(recorder.frameNumbers, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(recorder.fetchesWhenHandled, (std::vector<std::size_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(recorder.fetchesAfterHandling, recorder.fetchesWhenHandled);
    EXPECT_EQ(CountLines(m_log, "FetchFrame 0"), 5u);
    EXPECT_EQ(CountLines(m_log, "Stop 0"), 1u);
    EXPECT_EQ(CountLines(m_log, "Release 0"), 1u);
    win32::DestroyWindowHandle(owner.m_hWnd);
}

// A window that goes away while the worker streams does not strand it: sends
// to a destroyed window return, and the worker ends once the flag is cleared.
TEST_F(StreamingTest, WorkerEndsWhenItsWindowIsGone) {
    TestOwner owner;
    FrameRecorder recorder(owner, m_log, 0);
    owner.m_hWnd = win32::CreateWindowHandle(recorder, nullptr);

    CWinThread* thread = AfxBeginThread(AcquisitionThreadProc<TestOwner>, &owner);
    ASSERT_NE(thread, nullptr);
    varnel::test::ProcessEventsUntil([&recorder] { return recorder.frameNumbers.size() >= 3; });
    ASSERT_GE(recorder.frameNumbers.size(), 3u);
    win32::DestroyWindowHandle(owner.m_hWnd);
    owner.m_bRunning = 0;
    RunUntilExit(owner);
    EXPECT_EQ(owner.m_nExitCount.load(), 1);
    thread->Join();
    EXPECT_EQ(CountLines(m_log, "Release 0"), 1u);
}

} // namespace
