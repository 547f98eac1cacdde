// The camera's own producer thread, seen through the C calls: frames paced
// from the stream's start, the newest frame handed over without waiting when
// one is ready, a slow reader shown the frames it missed as gaps in the frame
// numbers, and the thread gone once the stream ends, however it ends.
#include "sim_fixture.h"

#include "bounded_wait.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/types.h>

namespace mv3d_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Whether the task has begun to exit. A thread that has been joined is still
// listed for a moment while the kernel finishes its exit; it is marked exiting
// (PF_EXITING in its stat's flags) from before its join returns.
bool IsExiting(const std::filesystem::path& task) {
    constexpr unsigned long kExiting = 0x4;
    std::ifstream stat(task / "stat");
    std::string line;
    std::getline(stat, line);
    // After the name in parentheses: state, ppid, pgrp, session, tty, tpgid, flags.
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string skipped;
    for (int i = 0; i < 6; ++i) {
        fields >> skipped;
    }
    unsigned long flags = 0;
    return !(fields >> flags) || (flags & kExiting) != 0;
}

// Ids of this process's threads named as the library names its producers, and
// not exiting.
std::vector<pid_t> ProducerThreadIds() {
    std::vector<pid_t> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "mv3d-producer" && !IsExiting(task.path())) {
            ids.push_back(static_cast<pid_t>(std::stol(task.path().filename().string())));
        }
    }
    return ids;
}

int ProducerThreads() {
    return static_cast<int>(ProducerThreadIds().size());
}

// Waits (bounded) until no producer thread is left; true when none is.
bool ProducersGone() {
    return varnel::test::PollUntil([] { return ProducerThreads() == 0; }, varnel::test::After(10s),
                                   2ms);
}

using ProducerTest = SimTest;

// The camera's frames stand for a device's own hardware, which takes no
// processor from its client: from Start on, the producer runs at the idle
// policy, so that any thread of the client woken onto its processor takes it
// at once. The client's own thread is left as it was.
TEST_F(ProducerTest, ProducerGivesWayToTheClientsThreads) {
    Configure("fps=0;depth=16x16;colour=16x16");
    const int clientPolicy = sched_getscheduler(0);
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    const std::vector<pid_t> producers = ProducerThreadIds();
    ASSERT_EQ(producers.size(), 1u);
    EXPECT_EQ(sched_getscheduler(producers[0]), SCHED_IDLE)
        << "the producer competes with its client for the processor";
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK);
    EXPECT_EQ(sched_getscheduler(0), clientPolicy);
}

// The idle policy gives way to the whole computer, not only to the client: a
// producer kept off its processor by other work hands over to the standby
// thread at the normal policy, which takes its name, and the frames come on.
// Here the producer shares its one processor with a busy thread.
TEST_F(ProducerTest, ProducerKeptOffTheProcessorsHandsOverToANormalThread) {
    Configure("fps=0;depth=320x240;colour=320x240");
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    const std::vector<pid_t> idle = ProducerThreadIds();
    ASSERT_EQ(idle.size(), 1u);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(idle[0], sizeof one, &one), 0);
    std::atomic<bool> busy{true};
    std::thread hog([&busy, one] {
        sched_setaffinity(0, sizeof one, &one);
        while (busy.load(std::memory_order_relaxed)) {
        }
    });
    // Each take lets the producer make the next frame, so that it wants the processor.
    const bool handedOver = varnel::test::PollUntil(
        [&] {
            MV3D_RGBD_FetchFrame(m_handle, &m_frame, 50);
            const std::vector<pid_t> now = ProducerThreadIds();
            return now.size() == 1 && now[0] != idle[0] &&
                   sched_getscheduler(now[0]) == SCHED_OTHER;
        },
        varnel::test::After(20s), [] {});
    busy = false;
    hog.join();
    EXPECT_TRUE(handedOver) << "the producer stayed at the idle policy behind the busy thread";
    const uint32_t before = m_frame.frameNumber;
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK);
    EXPECT_GT(m_frame.frameNumber, before) << "the stream goes on where the producer left it";
}

// Frame n is due n / fps after the start, and stamped so on the host's
// monotonic clock, whenever it is taken.
TEST_F(ProducerTest, FramesComeNoSoonerThanDueAndCarryTheirDueTimes) {
    Configure("fps=50;depth=16x16;colour=16x16");
    const Clock::time_point before = Clock::now();
    const uint64_t beforeUs = MonotonicMicros();
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    uint32_t first = 0;
    uint64_t firstStamp = 0;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK);
        const auto arrived = Clock::now() - before;
        const uint64_t fetchedUs = MonotonicMicros();
        const uint32_t n = m_frame.frameNumber;
        if (i == 0) {
            first = n;
            firstStamp = m_frame.timestampUs;
        } else {
            EXPECT_GT(n, first) << "numbers only go up";
        }
        EXPECT_EQ(m_frame.timestampUs - firstStamp, uint64_t{n - first} * 20000u) << "frame " << n;
        EXPECT_GE(m_frame.timestampUs, beforeUs + uint64_t{n} * 20000u)
            << "frame " << n << " stamped before its due time";
        EXPECT_LE(m_frame.timestampUs, fetchedUs) << "frame " << n << " stamped after its fetch";
        EXPECT_GE(arrived, std::chrono::milliseconds(20 * n))
            << "frame " << n << " before its time";
    }
}

TEST_F(ProducerTest, SlowReaderGetsTheNewestFrameAndAGapForThoseItMissed) {
    Configure("fps=50;depth=16x16;colour=16x16");
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK);
    const uint32_t first = m_frame.frameNumber;
    const uint64_t firstStamp = m_frame.timestampUs;
    std::this_thread::sleep_for(300ms); // fifteen periods
    const Clock::time_point asked = Clock::now();
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK);
    const uint32_t second = m_frame.frameNumber;
    EXPECT_GT(second, first + 1) << "the frames made meanwhile were dropped, not queued";
    EXPECT_EQ(m_frame.timestampUs - firstStamp, uint64_t{second - first} * 20000u);
    // The next one is the frame after the newest, not an old one kept back.
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK);
    EXPECT_GT(m_frame.frameNumber, second);
    EXPECT_LT(Clock::now() - asked, 2s);
}

// At fps=0 the camera makes one frame ahead and waits for it to be taken: a
// reader that comes back late finds it ready, and has missed nothing.
TEST_F(ProducerTest, UnpacedStreamHasOneFrameReadyWhenTheReaderComesBack) {
    Configure("fps=0;depth=64x48;colour=64x48");
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    for (uint32_t n = 0; n < 5; ++n) {
        std::this_thread::sleep_for(300ms);
        // A zero timeout: only a frame already made can be handed over.
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 0), MV3D_OK) << "frame " << n;
        EXPECT_EQ(m_frame.frameNumber, n);
    }
}

// The record's pixels belong to the reader until its next fetch, while the
// camera goes on making frames into its other buffers; a few buffers serve
// the whole stream.
TEST_F(ProducerTest, HandedOverPixelsStayPutUntilTheNextFetch) {
    Configure("fps=200;depth=64x48;colour=64x48");
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    std::set<const void*> buffers;
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000), MV3D_OK);
        const auto* depth = static_cast<const uint16_t*>(m_frame.images[0].data);
        const std::vector<uint16_t> kept(depth, depth + 64 * 48);
        const auto* colour = static_cast<const uint8_t*>(m_frame.images[1].data);
        const std::vector<uint8_t> keptColour(colour, colour + 64 * 48 * 2);
        std::this_thread::sleep_for(50ms); // ten frames made meanwhile
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), depth)) << "depth of fetch " << i;
        EXPECT_TRUE(std::equal(keptColour.begin(), keptColour.end(), colour))
            << "colour of fetch " << i;
        buffers.insert(depth);
    }
    EXPECT_LE(buffers.size(), 3u);
}

// How a stream ends, with the producer running and a fetch waiting on it.
struct Ending {
    const char* name;
    const char* sim; // frames=0: the camera sends nothing; fps=0.01: frame 1 is 100 s away
    int (*end)(Mv3dHandle& handle);
};

const Ending kEndings[] = {
    {"Stop", "frames=0", [](Mv3dHandle& h) { return MV3D_RGBD_Stop(h); }},
    {"CloseDevice", "frames=0", [](Mv3dHandle& h) { return MV3D_RGBD_CloseDevice(&h); }},
    {"Release", "frames=0", [](Mv3dHandle&) { return MV3D_RGBD_Release(); }},
    {"StopBetweenSlowFrames", "fps=0.01", [](Mv3dHandle& h) { return MV3D_RGBD_Stop(h); }},
    {"CloseBetweenSlowFrames", "fps=0.01", [](Mv3dHandle& h) { return MV3D_RGBD_CloseDevice(&h); }},
};

void PrintTo(const Ending& e, std::ostream* os) {
    *os << e.name;
}

// Starts a fetch with a minute's timeout on another thread and returns once it
// has had time to begin waiting.
std::future<int> WaitingFetch(Mv3dHandle handle) {
    std::promise<void> asking;
    auto started = asking.get_future();
    auto fetch = std::async(std::launch::async, [handle, asking = std::move(asking)]() mutable {
        Mv3dFrameRecord frame{};
        asking.set_value();
        return MV3D_RGBD_FetchFrame(handle, &frame, 60000);
    });
    started.wait();
    std::this_thread::sleep_for(100ms);
    return fetch;
}

class StreamEnding : public SimTest, public testing::WithParamInterface<Ending> {};

TEST_P(StreamEnding, EndsTheProducerAndWakesTheWaitingFetchAtOnce) {
    Configure(std::string(GetParam().sim) + ";depth=64x48;colour=64x48");
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    if (std::string(GetParam().sim) == "fps=0.01") { // the producer runs, waiting for frame 1
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 5000), MV3D_OK) << "frame 0";
        EXPECT_EQ(ProducerThreads(), 1);
    }
    auto fetch = WaitingFetch(m_handle);
    EXPECT_EQ(GetParam().end(m_handle), MV3D_OK);
    ASSERT_EQ(fetch.wait_for(10s), std::future_status::ready) << "the fetch still waits";
    EXPECT_EQ(fetch.get(), MV3D_E_STATE);
    EXPECT_EQ(ProducerThreads(), 0) << "the call returned with the producer still running";
}

INSTANTIATE_TEST_SUITE_P(Endings, StreamEnding, testing::ValuesIn(kEndings),
                         [](const auto& param) { return std::string(param.param.name); });

// Two readers wait for frame 1; the one that gets it unplugs the camera, and
// the other is told at once that the camera is gone. The camera makes nothing
// more.
TEST_F(ProducerTest, UnplugWakesTheOtherWaitingFetch) {
    Configure("fps=2;unplug=2;depth=64x48;colour=64x48");
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 5000), MV3D_OK);
    auto a = WaitingFetch(m_handle);
    auto b = WaitingFetch(m_handle);
    ASSERT_EQ(a.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(b.wait_for(10s), std::future_status::ready);
    const std::multiset<int> statuses{a.get(), b.get()};
    EXPECT_EQ(statuses, (std::multiset<int>{MV3D_OK, MV3D_E_NO_DEVICE}));
    EXPECT_TRUE(ProducersGone());
    EXPECT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 60000), MV3D_E_NO_DEVICE);
}

} // namespace
} // namespace mv3d_test
