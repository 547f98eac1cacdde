// What the fetch loop records into: the writer queue, the index files kept
// true as frames are completed, and the description. Nothing in the folder
// changes until Begin, which gets the first frame worth keeping.
#pragma once

#include "description.h"
#include "index_files.h"
#include "writer_queue.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace varnel::record {

class Recording {
public:
    // `description`: what is known before the first frame (program, start,
    // camera, depth unit). Writers and queue room as in WriterQueue.
    Recording(std::filesystem::path folder, Description description, unsigned threads,
              std::size_t capacity, CSnapshotWriter::WriteFunction writeFile = WriteRecordingPng);

    // Removes the recording the folder held (if any), makes the index files
    // and the description for streams of these sizes. Returns one line
    // saying what failed, or empty.
    [[nodiscard]] std::string Begin(PictureSize depth, PictureSize colour);
    bool Begun() const { return m_begun; }

    // Hands a frame to the writers (WriterQueue::TryEnqueue).
    bool TryEnqueue(MicrosSinceEpoch time, const cv::Mat& depth, const cv::Mat& yuyv);

    // Lists the frames completed since the last call, keeps the index files'
    // room ahead of the frames queued, and now and then rewrites the
    // description with the counts given. Returns 0 or the errno value of a
    // failed index write (ENOSPC: no room left for the index files).
    [[nodiscard]] int Update(std::uint64_t droppedByRecorder, std::uint64_t droppedByCamera,
                             std::chrono::steady_clock::time_point now);

    // Writes out the queue, lists what was completed, puts the index files
    // on the disk and writes the final description. Returns one line saying
    // what failed, or empty. (A failed picture is WriterQueue::Failure.)
    [[nodiscard]] std::string Finish(std::uint64_t droppedByRecorder,
                                     std::uint64_t droppedByCamera);

    std::uint64_t Written() const { return m_index.Count(); }
    std::size_t Backlog() const { return m_queue.Backlog(); }
    std::optional<WriteFailure> Failure() const { return m_queue.Failure(); }

private:
    int ListWritten();
    int WriteDescription(std::uint64_t droppedByRecorder, std::uint64_t droppedByCamera,
                         bool ended);

    const std::filesystem::path m_folder;
    const std::size_t m_capacity;
    Description m_description;
    bool m_begun = false;
    std::uint64_t m_queued = 0;
    std::chrono::steady_clock::time_point m_described{};
    IndexFiles m_index;
    DescriptionFile m_descriptionFile;
    WriterQueue m_queue; // last: its threads end before the files are closed
};

} // namespace varnel::record
