// The writer queue: frames leave the fetch loop as copies for the background
// PNG writer (CSnapshotWriter, the viewer's snapshot writer), whose threads
// encode and write them, so that the camera is fetched at its own rate
// whatever the disk and the encoder do. This keeps the frame whole: both of
// its files are queued or neither, and a frame one of whose files could not
// be written leaves no file behind.
#pragma once

#include "frame_time.h"
#include "frames/snapshot_writer.h"
#include "png_settings.h"
#include "sync/annotated_mutex.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace varnel::record {

// A frame whose files are all complete.
struct WrittenFrame {
    MicrosSinceEpoch time = 0;
    bool depth = false;  // depth/<time>.png exists
    bool colour = false; // rgb/<time>.png exists
};

struct WriteFailure {
    std::string path;
    int error = 0; // errno value
};

class WriterQueue {
public:
    // At most `capacity` frames not yet taken (queued, being written, or
    // written and waiting behind an earlier frame), written by `threads`
    // writer threads into `folder`'s rgb/ and depth/ folders, each file by
    // writeFile.
    WriterQueue(std::filesystem::path folder, unsigned threads, std::size_t capacity,
                CSnapshotWriter::WriteFunction writeFile = WriteRecordingPng);
    ~WriterQueue();
    WriterQueue(const WriterQueue&) = delete;
    WriterQueue& operator=(const WriterQueue&) = delete;

    // Fetch thread only (the one thread that hands frames over). Takes a
    // frame: a CV_16UC1 depth image and a CV_8UC2 YUV 4:2:2 colour image,
    // either of which may be empty, both over the library's memory. Never
    // waits for a writer: when `capacity` frames are not yet taken, or a write
    // has failed, it takes nothing and returns false, and the caller drops
    // the frame. Otherwise copies both and queues them; a writer thread
    // converts the colour to B, G, R (the viewer's conversion) before it
    // encodes it.
    [[nodiscard]] bool TryEnqueue(MicrosSinceEpoch time, const cv::Mat& depth, const cv::Mat& yuyv);

    // Waits until every queued file has been written or has failed, then
    // removes what is left of frames with a failed file. Fetch thread only.
    void Finish();

    // The frames whose files have all been written since the last call, in
    // the order they were queued, up to the first frame still being written
    // (after Finish: all of them); frames with a failed file are left out.
    // Fetch thread only.
    std::vector<WrittenFrame> TakeWritten();

    // Frames not yet taken by TakeWritten: queued, being written, or written
    // behind an earlier frame. At `capacity` the next frame is dropped.
    // Fetch thread only.
    std::size_t Backlog() const { return m_frames.size(); }
    // The first write that failed, if any. Any thread.
    std::optional<WriteFailure> Failure() const;

private:
    struct QueuedFrame {
        MicrosSinceEpoch time = 0;
        std::string depthPath; // empty when the frame has no depth image
        std::string colourPath;
    };

    void OnWriteFailed(const std::string& path, int error);

    const std::filesystem::path m_folder;
    const std::size_t m_capacity;
    std::deque<QueuedFrame> m_frames;        // not yet taken; fetch thread only
    std::vector<QueuedFrame> m_failedFrames; // fetch thread only

    mutable varnel::Mutex m_mutex; // guards the two below, written on writer threads
    std::optional<WriteFailure> m_failure VARNEL_GUARDED_BY(m_mutex);
    std::set<std::string> m_failedPaths VARNEL_GUARDED_BY(m_mutex);

    CSnapshotWriter m_writer; // last: its threads end before the members they use
};

} // namespace varnel::record
