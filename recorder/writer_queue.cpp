// The writer queue; see writer_queue.h.
#include "writer_queue.h"

#include "output_folder.h"

#include "frames/yuyv_to_bgr.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace varnel::record {
namespace {

// Every file queued is written or has failed long before this; it only keeps
// a hung disk from hanging the program for ever.
constexpr std::chrono::minutes kDrainLimit{10};

// Colour is handed over as the camera's YUV 4:2:2 and made B, G, R on the
// writer thread, with the viewer's own conversion (the same bytes as the
// image library's): the fetch thread only copies.
CSnapshotWriter::WriteFunction ConvertingColour(CSnapshotWriter::WriteFunction writeFile) {
    return [writeFile = std::move(writeFile)](const std::string& path, const cv::Mat& picture) {
        if (picture.type() != CV_8UC2) {
            return writeFile(path, picture);
        }
        cv::Mat bgr;
        YuyvToBgr(picture, bgr);
        return writeFile(path, bgr);
    };
}

} // namespace

WriterQueue::WriterQueue(std::filesystem::path folder, unsigned threads, std::size_t capacity,
                         CSnapshotWriter::WriteFunction writeFile)
    : m_folder(std::move(folder)), m_capacity(capacity),
      // Two files a frame; the room is checked a frame at a time, below.
      m_writer(
          threads, 2 * capacity,
          [this](const std::string& path, int error) { OnWriteFailed(path, error); },
          ConvertingColour(std::move(writeFile))) {}

WriterQueue::~WriterQueue() = default;

bool WriterQueue::TryEnqueue(MicrosSinceEpoch time, const cv::Mat& depth, const cv::Mat& yuyv) {
    // Only this thread adds files, so room seen here stays for both of them.
    // Frames already written but waiting behind an earlier one count too: they
    // are on the disk but not yet in the index, and a kill would leave them out.
    if (Backlog() >= m_capacity || Failure()) {
        return false;
    }
    const std::string name = FormatTimestamp(time) + ".png";
    QueuedFrame frame{time, {}, {}};
    // Pictures the writer owns outright: the library reuses its buffers at
    // the next fetch.
    cv::Mat depthCopy, yuyvCopy;
    if (!depth.empty()) {
        depth.copyTo(depthCopy);
        frame.depthPath = (m_folder / kDepthFolder / name).string();
    }
    if (!yuyv.empty()) {
        yuyv.copyTo(yuyvCopy);
        frame.colourPath = (m_folder / kColourFolder / name).string();
    }
    const std::string& first = frame.depthPath.empty() ? frame.colourPath : frame.depthPath;
    if (!m_writer.TryEnqueue(first, frame.depthPath.empty() ? std::move(yuyvCopy)
                                                            : std::move(depthCopy))) {
        return false;
    }
    if (!frame.depthPath.empty() && !frame.colourPath.empty()) {
        // Room for both files was seen above and no other thread adds any, so
        // this does not wait; and a frame is never left half queued.
        m_writer.Enqueue(frame.colourPath, std::move(yuyvCopy));
    }
    m_frames.push_back(std::move(frame));
    return true;
}

void WriterQueue::Finish() {
    // Past the limit the disk has hung; what the writer still holds is not
    // counted as written.
    static_cast<void>(m_writer.Drain(kDrainLimit));
    varnel::MutexLock lock(m_mutex);
    if (m_failedPaths.empty()) {
        return;
    }
    // Half a frame would pair the wrong pictures in a replay.
    std::error_code ignored;
    const auto removeHalf = [&](const QueuedFrame& frame) VARNEL_REQUIRES(m_mutex) {
        const bool depthFailed = m_failedPaths.contains(frame.depthPath);
        const bool colourFailed = m_failedPaths.contains(frame.colourPath);
        if (depthFailed && !frame.colourPath.empty()) {
            std::filesystem::remove(frame.colourPath, ignored);
        }
        if (colourFailed && !frame.depthPath.empty()) {
            std::filesystem::remove(frame.depthPath, ignored);
        }
    };
    std::for_each(m_frames.begin(), m_frames.end(), removeHalf);
    std::for_each(m_failedFrames.begin(), m_failedFrames.end(), removeHalf);
}

std::vector<WrittenFrame> WriterQueue::TakeWritten() {
    std::set<std::string> pending;
    for (std::string& path : m_writer.PendingPaths()) {
        pending.insert(std::move(path));
    }
    std::vector<WrittenFrame> written;
    varnel::MutexLock lock(m_mutex);
    while (!m_frames.empty()) {
        const QueuedFrame& frame = m_frames.front();
        const auto held = [&](const std::string& path) {
            return !path.empty() && pending.contains(path);
        };
        const auto failed = [&](const std::string& path) VARNEL_REQUIRES(m_mutex) {
            return !path.empty() && m_failedPaths.contains(path);
        };
        if (failed(frame.depthPath) || failed(frame.colourPath)) {
            // Finish removes its other file once that is no longer written.
            m_failedFrames.push_back(frame);
        } else if (held(frame.depthPath) || held(frame.colourPath)) {
            break; // later frames wait, so that the index stays in time order
        } else {
            written.push_back({frame.time, !frame.depthPath.empty(), !frame.colourPath.empty()});
        }
        m_frames.pop_front();
    }
    return written;
}

std::optional<WriteFailure> WriterQueue::Failure() const {
    varnel::MutexLock lock(m_mutex);
    return m_failure;
}

void WriterQueue::OnWriteFailed(const std::string& path, int error) {
    varnel::MutexLock lock(m_mutex);
    m_failedPaths.insert(path);
    if (!m_failure) {
        m_failure = WriteFailure{path, error};
    }
}

} // namespace varnel::record
