// A background PNG writer: pictures handed over are encoded and written by
// the writer's own threads (WritePngFile: whole files or none), so the caller
// never waits for a file. Any thread may hand pictures over.
#pragma once

#include "frames/png_file.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSnapshotWriter {
public:
    // Told of each file that could not be written: its path and the errno
    // value (WritePngFile). Called on a writer thread, one call at a time.
    using ErrorHandler = std::function<void(const std::string& path, int nError)>;
    // Writes one picture as the file at path; returns 0 or the errno value of
    // the failure, as WritePngFile does. Called on the writer threads, several
    // at once with more than one thread (never two for one path).
    using WriteFunction = std::function<int(const std::string& path, const cv::Mat& picture)>;

    // Starts nThreads writer threads (at least one), which run at a lower
    // priority (niceness + 10) so that they yield the processor to the
    // threads that hand pictures over. With one thread, files
    // are written in the order they were handed over; with more, several are
    // written at once, but files of one path still one after the other, in
    // order, so the last one handed over is the one that stays. nCapacity is
    // the most files held (waiting or being written); 0: no limit. writeFile
    // writes each file.
    explicit CSnapshotWriter(unsigned nThreads = 1, std::size_t nCapacity = 0,
                             ErrorHandler onError = {}, WriteFunction writeFile = WritePngFile);
    // Writes everything still held, then ends the threads. Drain first for a
    // bounded wait.
    ~CSnapshotWriter();
    CSnapshotWriter(const CSnapshotWriter&) = delete;
    CSnapshotWriter& operator=(const CSnapshotWriter&) = delete;

    // Hands a picture over to be written as a PNG file at path, unless the
    // writer already holds nCapacity files: then refuses at once and returns
    // false. The writer shares picture's pixels: the caller must not change
    // them afterwards (hand over a clone of memory that is reused). A matrix
    // over memory it does not own is copied.
    bool TryEnqueue(std::string path, cv::Mat picture);
    // The same, but waits for room instead of refusing.
    void Enqueue(std::string path, cv::Mat picture);

    // Waits until every file handed over has been written or reported to the
    // error handler (whose calls have returned), at most timeout. Returns
    // whether that happened, so false means files are still held.
    bool Drain(std::chrono::milliseconds timeout);

    // Paths of the files still held: those being written, then those
    // waiting, in the order they were handed over.
    std::vector<std::string> PendingPaths() const;
    // Files that could not be written since the writer was made.
    std::size_t FailedCount() const;

private:
    struct SJob {
        std::string path;
        cv::Mat picture;
    };

    void AddJob(std::unique_lock<std::mutex>& lock, std::string path, cv::Mat picture);
    void Run();
    bool IsPathBeingWritten(const std::string& path) const;
    std::size_t HeldCount() const { return m_jobs.size() + m_writing.size(); }

    const std::size_t m_nCapacity;
    const ErrorHandler m_onError;
    const WriteFunction m_writeFile;

    mutable std::mutex m_mutex;
    std::condition_variable m_cvWork; // a job can be taken, or the writer stops
    std::condition_variable m_cvDone; // a job has ended: room, or drained
    std::deque<SJob> m_jobs;
    std::vector<std::string> m_writing; // paths being written now
    std::size_t m_nFailed = 0;
    bool m_bStopping = false;
    std::mutex m_errorMutex; // one error handler call at a time
    std::vector<std::thread> m_threads;
};
