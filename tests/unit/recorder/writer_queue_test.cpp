// The writer queue on its own threads, with real files: whole frames in the
// order they were handed over, and a frame one of whose files fails leaves
// no file behind. Also the room kept for the index files.
#include "index_files.h"
#include "png_settings.h"
#include "writer_queue.h"

#include "bounded_wait.h"
#include "test_folders.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace varnel::record {
namespace {

namespace fs = std::filesystem;

class WriterQueueTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_dir / "rgb");
        fs::create_directories(m_dir / "depth");
    }

    static cv::Mat Depth(int variant) {
        cv::Mat depth(48, 64, CV_16UC1);
        cv::RNG rng(static_cast<std::uint64_t>(variant) + 1); // the same pixels for a variant
        rng.fill(depth, cv::RNG::UNIFORM, variant * 100, variant * 100 + 5000);
        return depth;
    }
    static cv::Mat Yuyv(int variant) {
        cv::Mat yuyv(48, 64, CV_8UC2);
        cv::RNG rng(static_cast<std::uint64_t>(variant) + 1000);
        rng.fill(yuyv, cv::RNG::UNIFORM, 16, 236);
        return yuyv;
    }
    // Hands a frame over, waiting (bounded) while the queue is full and taking
    // the frames written meanwhile into m_taken, as the recorder lists them.
    bool Enqueue(WriterQueue& queue, MicrosSinceEpoch time, const cv::Mat& depth,
                 const cv::Mat& yuyv) {
        return test::PollUntil(
            [&] {
                if (queue.TryEnqueue(time, depth, yuyv)) {
                    return true;
                }
                const std::vector<WrittenFrame> written = queue.TakeWritten();
                m_taken.insert(m_taken.end(), written.begin(), written.end());
                return false;
            },
            test::After(std::chrono::seconds(5)), std::chrono::milliseconds(1));
    }
    std::size_t FilesIn(const char* sub) const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir / sub)) {
            ++n;
        }
        return n;
    }

    std::vector<WrittenFrame> m_taken; // by Enqueue
    test::ScratchFolder m_folder{"varnel-writer-queue"};
    fs::path m_dir = m_folder.Path();
};

constexpr MicrosSinceEpoch kT0 = 1713465600000000;

TEST_F(WriterQueueTest, WritesWholeFramesInTheOrderHandedOver) {
    constexpr int kFrames = 20; // more than the queue holds
    {
        WriterQueue queue(m_dir, 3, 4);
        for (int i = 0; i < kFrames; ++i) {
            ASSERT_TRUE(Enqueue(queue, kT0 + i * 33333, Depth(i), Yuyv(i)));
        }
        queue.Finish();
        EXPECT_FALSE(queue.Failure());
        std::vector<WrittenFrame> written = m_taken;
        for (const WrittenFrame& frame : queue.TakeWritten()) {
            written.push_back(frame);
        }
        EXPECT_EQ(queue.Backlog(), 0u);
        ASSERT_EQ(written.size(), static_cast<std::size_t>(kFrames));
        for (int i = 0; i < kFrames; ++i) {
            EXPECT_EQ(written[i].time, kT0 + i * 33333);
            EXPECT_TRUE(written[i].depth && written[i].colour);
        }
    }
    for (int i = 0; i < kFrames; ++i) {
        const std::string name = FormatTimestamp(kT0 + i * 33333) + ".png";
        const cv::Mat depth = cv::imread((m_dir / "depth" / name).string(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(depth.type(), CV_16UC1) << name;
        EXPECT_EQ(cv::norm(depth, Depth(i), cv::NORM_INF), 0) << name;
        cv::Mat bgr;
        cv::cvtColor(Yuyv(i), bgr, cv::COLOR_YUV2BGR_YUY2);
        const cv::Mat colour = cv::imread((m_dir / "rgb" / name).string(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(colour.type(), CV_8UC3) << name;
        EXPECT_EQ(cv::norm(colour, bgr, cv::NORM_INF), 0) << name;
    }
}

// The fetch thread only copies: the colour reaches the write function as
// B, G, R, made on a writer thread, byte for byte the image library's.
TEST_F(WriterQueueTest, ColourIsConvertedOnTheWriterThreads) {
    struct Converted {
        std::string path;
        std::thread::id thread;
        cv::Mat picture;
    };
    std::mutex mutex;
    std::vector<Converted> colours;
    {
        WriterQueue queue(m_dir, 2, 4, [&](const std::string& path, const cv::Mat& picture) {
            if (fs::path(path).parent_path().filename() == "rgb") {
                std::lock_guard lock(mutex);
                colours.push_back({path, std::this_thread::get_id(), picture.clone()});
            }
            return 0;
        });
        ASSERT_TRUE(Enqueue(queue, kT0, Depth(0), Yuyv(0)));
        ASSERT_TRUE(Enqueue(queue, kT0 + 1, cv::Mat(), Yuyv(1)));
        queue.Finish();
    }
    ASSERT_EQ(colours.size(), 2u);
    // Two writers may finish in either order; the names are in time order.
    std::sort(colours.begin(), colours.end(),
              [](const Converted& a, const Converted& b) { return a.path < b.path; });
    for (std::size_t i = 0; i < colours.size(); ++i) {
        EXPECT_NE(colours[i].thread, std::this_thread::get_id()) << "converted by the caller";
        cv::Mat bgr;
        cv::cvtColor(Yuyv(static_cast<int>(i)), bgr, cv::COLOR_YUV2BGR_YUY2);
        ASSERT_EQ(colours[i].picture.type(), CV_8UC3);
        EXPECT_EQ(cv::norm(colours[i].picture, bgr, cv::NORM_INF), 0) << colours[i].path;
    }
}

TEST_F(WriterQueueTest, AFrameWithAFailedFileLeavesNoFile) {
    fs::remove(m_dir / "rgb"); // every colour file fails; the depth files would be written
    WriterQueue queue(m_dir, 2, 4);
    ASSERT_TRUE(queue.TryEnqueue(kT0, Depth(0), Yuyv(0)));
    ASSERT_TRUE(Enqueue(queue, kT0 + 1, Depth(1), Yuyv(1)));
    queue.Finish();
    ASSERT_TRUE(queue.Failure());
    EXPECT_EQ(queue.Failure()->error, ENOENT);
    EXPECT_EQ(fs::path(queue.Failure()->path).parent_path(), m_dir / "rgb");
    EXPECT_TRUE(queue.TakeWritten().empty());
    EXPECT_EQ(FilesIn("depth"), 0u) << "half a frame left behind";
    EXPECT_FALSE(queue.TryEnqueue(kT0 + 2, Depth(2), Yuyv(2))) << "taken after a failure";
}

TEST_F(WriterQueueTest, AFrameOfOneKindIsWholeWithItsOneFile) {
    WriterQueue queue(m_dir, 2, 4);
    ASSERT_TRUE(queue.TryEnqueue(kT0, Depth(0), cv::Mat()));
    ASSERT_TRUE(Enqueue(queue, kT0 + 1, cv::Mat(), Yuyv(1)));
    queue.Finish();
    const std::vector<WrittenFrame> written = queue.TakeWritten();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(written[0].depth && !written[0].colour);
    EXPECT_TRUE(!written[1].depth && written[1].colour);
    EXPECT_EQ(FilesIn("depth"), 1u);
    EXPECT_EQ(FilesIn("rgb"), 1u);
}

// While frames are being written, only those whose files are all on disk
// are handed out, in order: the index lists no frame that a kill would leave
// without its files.
TEST_F(WriterQueueTest, OnlyFramesWhoseFilesAreWrittenAreHandedOut) {
    WriterQueue queue(m_dir, 2, 8);
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(Enqueue(queue, kT0 + i, Depth(i), Yuyv(i)));
    }
    std::vector<WrittenFrame> taken;
    ASSERT_TRUE(test::PollUntil(
        [&] {
            for (const WrittenFrame& frame : queue.TakeWritten()) {
                const std::string name = FormatTimestamp(frame.time) + ".png";
                EXPECT_TRUE(fs::exists(m_dir / "depth" / name)) << name;
                EXPECT_TRUE(fs::exists(m_dir / "rgb" / name)) << name;
                taken.push_back(frame);
            }
            return taken.size() == 6;
        },
        test::After(std::chrono::seconds(10)), std::chrono::microseconds(200)));
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].time, kT0 + static_cast<MicrosSinceEpoch>(i)) << "out of order";
    }
    queue.Finish();
    EXPECT_TRUE(queue.TakeWritten().empty()) << "handed out twice";
}

// A frame whose file is slow to write holds back the frames after it from
// the index; those count against the room until they are taken, so that a
// kill never leaves more than `capacity` whole frames out of the index.
TEST_F(WriterQueueTest, FramesWrittenBehindASlowOneStillTakeRoom) {
    std::promise<void> gate;
    const std::shared_future<void> opened = gate.get_future().share();
    const std::string slowDepth = "/depth/" + FormatTimestamp(kT0) + ".png";
    WriterQueue queue(m_dir, 2, 3, [&](const std::string& path, const cv::Mat& picture) {
        if (path.ends_with(slowDepth)) {
            static_cast<void>(opened.wait_for(std::chrono::seconds(10)));
        }
        return WriteRecordingPng(path, picture);
    });
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(queue.TryEnqueue(kT0 + i, Depth(i), Yuyv(i))) << "frame " << i;
    }
    const std::string last = FormatTimestamp(kT0 + 2) + ".png";
    ASSERT_TRUE(test::PollUntil(
        [&] { return fs::exists(m_dir / "depth" / last) && fs::exists(m_dir / "rgb" / last); },
        test::After(std::chrono::seconds(10)), std::chrono::milliseconds(1)))
        << "the frames after the slow one were not written";
    EXPECT_TRUE(queue.TakeWritten().empty()) << "a frame handed out before an earlier one";
    EXPECT_FALSE(queue.TryEnqueue(kT0 + 3, Depth(3), Yuyv(3)))
        << "a fourth frame taken while three are not yet in the index";
    EXPECT_EQ(queue.Backlog(), 3u)
        << "the progress line's backlog leaves out frames that take room";

    gate.set_value();
    queue.Finish();
    EXPECT_EQ(queue.TakeWritten().size(), 3u);
    EXPECT_TRUE(queue.TryEnqueue(kT0 + 4, Depth(4), Yuyv(4))) << "no room once they were taken";
    queue.Finish();
}

TEST_F(WriterQueueTest, IndexRoomIsAllocatedPastTheEndsAndTheLinesAppended) {
    IndexFiles index;
    ASSERT_EQ(index.Create(m_dir), "");
    ASSERT_EQ(index.Reserve(12), 0);
    struct stat info {};
    ASSERT_EQ(stat((m_dir / "associations.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 0) << "the room is past the end";
    EXPECT_GE(static_cast<std::uint64_t>(info.st_blocks) * 512, 12u * 91)
        << "the room is allocated, not just announced";
    ASSERT_EQ(index.Reserve(5000), 0);
    ASSERT_EQ(stat((m_dir / "associations.txt").c_str(), &info), 0);
    EXPECT_GE(static_cast<std::uint64_t>(info.st_blocks) * 512, 5000u * 91);

    ASSERT_EQ(index.Append({kT0, true, true}), 0);
    ASSERT_EQ(index.Append({kT0 + 1, true, false}), 0);
    EXPECT_EQ(index.Count(), 2u);
    const auto read = [this](const char* name) {
        std::ifstream in(m_dir / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string t0 = FormatTimestamp(kT0), t1 = FormatTimestamp(kT0 + 1);
    const std::string header =
        "# file: '" + m_dir.filename().string() + "'\n# timestamp filename\n";
    EXPECT_EQ(read("rgb.txt"), "# color images\n" + header + t0 + " rgb/" + t0 + ".png\n");
    EXPECT_EQ(read("depth.txt"), "# depth maps\n" + header + t0 + " depth/" + t0 + ".png\n" + t1 +
                                     " depth/" + t1 + ".png\n");
    EXPECT_EQ(read("associations.txt"),
              t0 + " rgb/" + t0 + ".png " + t0 + " depth/" + t0 + ".png\n");
}

} // namespace
} // namespace varnel::record
