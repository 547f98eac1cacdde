// The writer queue; see writer_queue.h.
#include "writer_queue.h"

#include "output_folder.h"

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <system_error>

namespace varnel::record {
namespace {

// Every file queued is written or has failed long before this; it only keeps
// a hung disk from hanging the program for ever.
constexpr std::chrono::minutes kDrainLimit{10};

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace

WriterQueue::WriterQueue(std::filesystem::path folder, unsigned threads, std::size_t capacity,
                         CSnapshotWriter::WriteFunction writeFile)
    : m_folder(std::move(folder)), m_capacity(capacity),
      // Two files a frame; the room is checked a frame at a time, below.
      m_writer(
          threads, 2 * capacity,
          [this](const std::string& path, int error) { OnWriteFailed(path, error); },
          std::move(writeFile)) {}

WriterQueue::~WriterQueue() = default;

bool WriterQueue::TryEnqueue(MicrosSinceEpoch time, const cv::Mat& depth, const cv::Mat& yuyv) {
    // Only this thread adds files, so room seen here stays for both of them.
    if (FramesHeld() >= m_capacity || Failure()) {
        return false;
    }
    const std::string name = FormatTimestamp(time) + ".png";
    QueuedFrame frame{time, {}, {}};
    // Pictures the writer owns outright: the library reuses its buffers at
    // the next fetch.
    cv::Mat depthCopy, bgr;
    if (!depth.empty()) {
        depth.copyTo(depthCopy);
        frame.depthPath = (m_folder / kDepthFolder / name).string();
    }
    if (!yuyv.empty()) {
        cv::cvtColor(yuyv, bgr, cv::COLOR_YUV2BGR_YUY2, 0);
        frame.colourPath = (m_folder / kColourFolder / name).string();
    }
    const std::string& first = frame.depthPath.empty() ? frame.colourPath : frame.depthPath;
    if (!m_writer.TryEnqueue(first,
                             frame.depthPath.empty() ? std::move(bgr) : std::move(depthCopy))) {
        return false;
    }
    if (!frame.depthPath.empty() && !frame.colourPath.empty()) {
        // Room for both files was seen above and no other thread adds any, so
        // this does not wait; and a frame is never left half queued.
        m_writer.Enqueue(frame.colourPath, std::move(bgr));
    }
    m_frames.push_back(std::move(frame));
    return true;
}

void WriterQueue::Finish() {
    m_writer.Drain(kDrainLimit);
    std::lock_guard lock(m_mutex);
    if (m_failedPaths.empty()) {
        return;
    }
    // Half a frame would pair the wrong pictures in a replay.
    std::error_code ignored;
    for (const QueuedFrame& frame : m_frames) {
        const bool depthFailed = m_failedPaths.contains(frame.depthPath);
        const bool colourFailed = m_failedPaths.contains(frame.colourPath);
        if (depthFailed && !frame.colourPath.empty()) {
            std::filesystem::remove(frame.colourPath, ignored);
        }
        if (colourFailed && !frame.depthPath.empty()) {
            std::filesystem::remove(frame.depthPath, ignored);
        }
    }
}

std::size_t WriterQueue::FramesHeld() const {
    std::set<std::string> names;
    for (const std::string& path : m_writer.PendingPaths()) {
        names.insert(FileNameOf(path));
    }
    return names.size();
}

std::size_t WriterQueue::Backlog() const {
    return FramesHeld();
}

std::uint64_t WriterQueue::WrittenCount() const {
    std::set<std::string> unfinished;
    for (const std::string& path : m_writer.PendingPaths()) {
        unfinished.insert(FileNameOf(path));
    }
    {
        std::lock_guard lock(m_mutex);
        for (const std::string& path : m_failedPaths) {
            unfinished.insert(FileNameOf(path));
        }
    }
    return m_frames.size() - unfinished.size();
}

std::optional<WriteFailure> WriterQueue::Failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

std::vector<WrittenFrame> WriterQueue::Written() const {
    std::set<std::string> unfinished;
    for (const std::string& path : m_writer.PendingPaths()) {
        unfinished.insert(path);
    }
    std::lock_guard lock(m_mutex);
    std::vector<WrittenFrame> written;
    for (const QueuedFrame& frame : m_frames) {
        const auto done = [&](const std::string& path) {
            return !unfinished.contains(path) && !m_failedPaths.contains(path);
        };
        const bool depth = !frame.depthPath.empty();
        const bool colour = !frame.colourPath.empty();
        if ((!depth || done(frame.depthPath)) && (!colour || done(frame.colourPath))) {
            written.push_back({frame.time, depth, colour});
        }
    }
    return written;
}

void WriterQueue::OnWriteFailed(const std::string& path, int error) {
    std::lock_guard lock(m_mutex);
    m_failedPaths.insert(path);
    if (!m_failure) {
        m_failure = WriteFailure{path, error};
    }
}

} // namespace varnel::record
