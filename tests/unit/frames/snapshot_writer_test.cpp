// The background PNG writer: files appear under their names in the order
// they were handed over (one thread), a later file of one name wins with
// several threads, a full writer refuses or waits, failures reach the error
// handler once per file, a drain is bounded, and nothing held is lost when
// the writer ends.
#include "frames/snapshot_writer.h"

#include "test_folders.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using varnel::test::ScratchFolder;

constexpr auto kBound = 20s; // no wait here may take longer; none takes near it

cv::Mat Noise(cv::Size size, std::uint64_t variant) {
    cv::Mat picture(size, CV_8UC3);
    cv::RNG(variant).fill(picture, cv::RNG::UNIFORM, 0, 256);
    return picture;
}

bool Holds(const fs::path& file, const cv::Mat& expected) {
    const cv::Mat actual = cv::imread(file.string(), cv::IMREAD_UNCHANGED);
    return !actual.empty() && actual.size() == expected.size() &&
           actual.type() == expected.type() && cv::norm(actual, expected, cv::NORM_INF) == 0;
}

// The names that appear in a folder, in the order they appear (a rename onto
// the name, or a file closed after writing under it).
class NameWatch {
public:
    explicit NameWatch(const fs::path& folder) : m_fd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
        inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~NameWatch() { close(m_fd); }
    NameWatch(const NameWatch&) = delete;
    NameWatch& operator=(const NameWatch&) = delete;

    // Names seen so far, hidden (temporary) names left out.
    std::vector<std::string> Appeared() {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len > 0 ? event->name : "";
                if (!name.empty() && name.front() != '.') {
                    m_names.push_back(name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_names;
    }

private:
    int m_fd;
    std::vector<std::string> m_names;
};

// A latch the error handler can wait on: holds a writer thread inside a
// failed file, so the writer holds files for as long as the test wants.
class Gate {
public:
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_cv.notify_all();
        m_cv.wait_for(lock, kBound, [this] { return m_open; });
    }
    bool WaitEntered() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, kBound, [this] { return m_entered; });
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_entered = false;
    bool m_open = false;
};

struct SFailure {
    std::string path;
    int error;
    bool operator==(const SFailure&) const = default;
};

void PrintTo(const SFailure& f, std::ostream* out) {
    *out << f.path << ": " << f.error;
}

class SnapshotWriterTest : public testing::Test {
protected:
    std::string In(const std::string& name) const { return (m_folder.Path() / name).string(); }
    std::string Missing(const std::string& name) const {
        return (m_folder.Path() / "missing" / name).string();
    }
    CSnapshotWriter::ErrorHandler Recorder(Gate* gate = nullptr) {
        return [this, gate](const std::string& path, int error) {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_failures.push_back({path, error});
            }
            if (gate != nullptr) {
                gate->Wait();
            }
        };
    }
    std::vector<SFailure> Failures() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_failures;
    }

    ScratchFolder m_folder{"varnel-writer"};
    std::mutex m_mutex;
    std::vector<SFailure> m_failures;
};

TEST_F(SnapshotWriterTest, OneThreadWritesInTheOrderHandedOver) {
    NameWatch watch(m_folder.Path());
    CSnapshotWriter writer(1, 0, Recorder());
    // Sizes differ so that a writer taking the quickest first would show.
    const std::vector<std::pair<std::string, cv::Size>> files = {
        {"c.png", {400, 300}}, {"a.png", {8, 8}},     {"e-dep.png", {200, 150}},
        {"b.png", {16, 4}},    {"d.png", {320, 240}}, {"f.png", {1, 1}},
    };
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < files.size(); ++i) {
        writer.Enqueue(In(files[i].first), Noise(files[i].second, i));
        expected.push_back(files[i].first);
    }
    ASSERT_TRUE(writer.Drain(kBound));
    EXPECT_EQ(watch.Appeared(), expected);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_TRUE(Holds(In(files[i].first), Noise(files[i].second, i))) << files[i].first;
    }
    EXPECT_EQ(writer.FailedCount(), 0u);
    EXPECT_TRUE(Failures().empty());
}

TEST_F(SnapshotWriterTest, ManyThreadsWriteEveryFileAndTheLastOfOneNameStays) {
    CSnapshotWriter writer(4, 0, Recorder());
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 12; ++i) {
            const std::string name = "same-" + std::to_string(i % 2) + ".png";
            writer.Enqueue(In(name), Noise({160, 120}, 100 * round + i));
            writer.Enqueue(In("own-" + std::to_string(round) + "-" + std::to_string(i) + ".png"),
                           Noise({40, 30}, i));
        }
        ASSERT_TRUE(writer.Drain(kBound));
        EXPECT_TRUE(Holds(In("same-0.png"), Noise({160, 120}, 100 * round + 10))) << round;
        EXPECT_TRUE(Holds(In("same-1.png"), Noise({160, 120}, 100 * round + 11))) << round;
        for (int i = 0; i < 12; ++i) {
            EXPECT_TRUE(Holds(In("own-" + std::to_string(round) + "-" + std::to_string(i) + ".png"),
                              Noise({40, 30}, i)));
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.Path()), fs::directory_iterator()),
              2 + 3 * 12);
    EXPECT_TRUE(Failures().empty());
}

TEST_F(SnapshotWriterTest, EachFailedFileIsReportedOnceWithItsReason) {
    fs::create_directory(m_folder.Path() / "blocked.png");
    CSnapshotWriter writer(1, 0, Recorder());
    writer.Enqueue(Missing("a.png"), Noise({8, 8}, 1));
    writer.Enqueue(In("good.png"), Noise({8, 8}, 2));
    writer.Enqueue(In("blocked.png"), Noise({8, 8}, 3));
    writer.Enqueue(In("empty.png"), cv::Mat());
    ASSERT_TRUE(writer.Drain(kBound));
    EXPECT_EQ(Failures(), (std::vector<SFailure>{
                              {Missing("a.png"), ENOENT},
                              {In("blocked.png"), EISDIR},
                              {In("empty.png"), EIO},
                          }));
    EXPECT_EQ(writer.FailedCount(), 3u);
    EXPECT_TRUE(Holds(In("good.png"), Noise({8, 8}, 2)));
    EXPECT_FALSE(fs::exists(In("empty.png")));
}

TEST_F(SnapshotWriterTest, AFullWriterRefusesOrWaitsAndADrainIsBounded) {
    Gate gate;
    CSnapshotWriter writer(1, 3, Recorder(&gate));
    // The first file fails and its report holds the one thread: the writer
    // now holds that file until the gate opens.
    ASSERT_TRUE(writer.TryEnqueue(Missing("held.png"), Noise({8, 8}, 1)));
    ASSERT_TRUE(gate.WaitEntered());
    EXPECT_TRUE(writer.TryEnqueue(In("1.png"), Noise({8, 8}, 2)));
    EXPECT_TRUE(writer.TryEnqueue(In("2.png"), Noise({8, 8}, 3)));
    EXPECT_FALSE(writer.TryEnqueue(In("refused.png"), Noise({8, 8}, 9)));
    EXPECT_FALSE(writer.Drain(50ms));
    EXPECT_EQ(writer.PendingPaths(),
              (std::vector<std::string>{Missing("held.png"), In("1.png"), In("2.png")}));

    std::atomic<bool> enqueued{false};
    std::thread waiting([&] {
        writer.Enqueue(In("3.png"), Noise({8, 8}, 4));
        enqueued = true;
    });
    std::this_thread::sleep_for(50ms); // gives a wrong Enqueue the time to pass
    EXPECT_FALSE(enqueued.load()) << "Enqueue did not wait for room";
    gate.Open();
    waiting.join();
    ASSERT_TRUE(writer.Drain(kBound));
    EXPECT_TRUE(writer.PendingPaths().empty());
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(
            Holds(In(std::to_string(i) + ".png"), Noise({8, 8}, static_cast<unsigned>(i + 1))));
    }
    EXPECT_FALSE(fs::exists(In("refused.png")));
    EXPECT_EQ(Failures(), (std::vector<SFailure>{{Missing("held.png"), ENOENT}}));
    // Room again.
    EXPECT_TRUE(writer.TryEnqueue(In("after.png"), Noise({8, 8}, 6)));
    EXPECT_TRUE(writer.Drain(kBound));
}

// A newer file for a path that is still waiting takes the waiting one's
// place: written once, with the newer pixels, and needing no room, even in a
// full writer.
TEST_F(SnapshotWriterTest, ANewerFileReplacesTheWaitingOneOfItsPath) {
    NameWatch watch(m_folder.Path());
    Gate gate;
    CSnapshotWriter writer(1, 3, Recorder(&gate));
    ASSERT_TRUE(writer.TryEnqueue(Missing("held.png"), Noise({8, 8}, 1)));
    ASSERT_TRUE(gate.WaitEntered());
    ASSERT_TRUE(writer.TryEnqueue(In("a.png"), Noise({8, 8}, 2)));
    ASSERT_TRUE(writer.TryEnqueue(In("b.png"), Noise({8, 8}, 3)));
    EXPECT_TRUE(writer.TryEnqueue(In("a.png"), Noise({8, 8}, 4))) << "refused for want of room";
    EXPECT_TRUE(writer.TryEnqueue(In("b.png"), Noise({8, 8}, 5))) << "refused for want of room";
    EXPECT_EQ(writer.PendingPaths(),
              (std::vector<std::string>{Missing("held.png"), In("a.png"), In("b.png")}));
    gate.Open();
    ASSERT_TRUE(writer.Drain(kBound));
    EXPECT_TRUE(Holds(In("a.png"), Noise({8, 8}, 4)));
    EXPECT_TRUE(Holds(In("b.png"), Noise({8, 8}, 5)));
    EXPECT_EQ(watch.Appeared(), (std::vector<std::string>{"a.png", "b.png"}));
}

TEST_F(SnapshotWriterTest, PixelsOverForeignMemoryAreCopiedWhenHandedOver) {
    Gate gate;
    CSnapshotWriter writer(1, 0, Recorder(&gate));
    writer.Enqueue(Missing("held.png"), Noise({8, 8}, 1));
    ASSERT_TRUE(gate.WaitEntered());
    const cv::Mat expected = Noise({30, 20}, 2);
    std::vector<unsigned char> buffer(expected.total() * expected.elemSize());
    std::memcpy(buffer.data(), expected.data, buffer.size());
    writer.Enqueue(In("foreign.png"), cv::Mat(expected.size(), CV_8UC3, buffer.data()));
    // The owner reuses its memory before the file is written.
    std::fill(buffer.begin(), buffer.end(), 0);
    gate.Open();
    ASSERT_TRUE(writer.Drain(kBound));
    EXPECT_TRUE(Holds(In("foreign.png"), expected));
}

TEST_F(SnapshotWriterTest, EndingTheWriterWritesEverythingItHolds) {
    Gate gate;
    std::vector<cv::Mat> pictures;
    {
        CSnapshotWriter writer(1, 0, Recorder(&gate));
        writer.Enqueue(Missing("held.png"), Noise({8, 8}, 1));
        ASSERT_TRUE(gate.WaitEntered());
        for (int i = 0; i < 5; ++i) {
            pictures.push_back(Noise({64, 48}, static_cast<unsigned>(10 + i)));
            writer.Enqueue(In(std::to_string(i) + ".png"), pictures.back());
        }
        gate.Open();
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Holds(In(std::to_string(i) + ".png"), pictures[static_cast<std::size_t>(i)]));
    }
}

} // namespace
