// A background PNG writer: pictures handed over are encoded and written by
// the writer's own threads (WritePngFile: whole files or none), so the caller
// never waits for a file. Any thread may hand pictures over.
#pragma once

#include "frames/png_file.h"
#include "sync/annotated_mutex.h"

#include <opencv2/core.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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

    // Starts nThreads writer threads (at least one), which run at the lowest
    // thread priority (THREAD_PRIORITY_LOWEST) so that they yield the
    // processor to the threads that hand pictures over. With one thread, files
    // are written in the order they were handed over; with more, several are
    // written at once, but files of one path still one after the other, in
    // order, so the last one handed over is the one that stays. nCapacity is
    // the most files held (waiting or being written); 0: no limit. A file
    // handed over for a path that is still waiting replaces the waiting one
    // in its place, and so needs no room. writeFile writes each file.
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
    [[nodiscard]] bool TryEnqueue(std::string path, cv::Mat picture);
    // The same, but waits for room instead of refusing.
    void Enqueue(std::string path, cv::Mat picture);

    // Waits until every file handed over has been written or reported to the
    // error handler (whose calls have returned), at most timeout. Returns
    // whether that happened, so false means files are still held.
    [[nodiscard]] bool Drain(std::chrono::milliseconds timeout);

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

    // Hands the job over; the caller has checked for room unless it replaces.
    void AddJob(std::string path, cv::Mat picture) VARNEL_REQUIRES(m_mutex);
    // The waiting job for path, or the end of the queue.
    std::deque<SJob>::iterator WaitingJob(const std::string& path) VARNEL_REQUIRES(m_mutex);
    // The first waiting job whose path no thread is writing, or the end.
    std::deque<SJob>::iterator NextFreeJob() VARNEL_REQUIRES(m_mutex);
    bool HasRoomFor(const std::string& path) VARNEL_REQUIRES(m_mutex);
    void Run() VARNEL_EXCLUDES(m_mutex);
    bool IsPathBeingWritten(const std::string& path) const VARNEL_REQUIRES(m_mutex);
    std::size_t HeldCount() const VARNEL_REQUIRES(m_mutex) {
        return m_jobs.size() + m_writing.size();
    }

    const std::size_t m_nCapacity;
    const ErrorHandler m_onError;
    const WriteFunction m_writeFile;

    mutable varnel::Mutex m_mutex;
    std::condition_variable m_cvWork; // a job can be taken, or the writer stops
    std::condition_variable m_cvDone; // a job has ended: room, or drained
    std::deque<SJob> m_jobs VARNEL_GUARDED_BY(m_mutex);
    std::vector<std::string> m_writing VARNEL_GUARDED_BY(m_mutex); // paths being written now
    std::size_t m_nFailed VARNEL_GUARDED_BY(m_mutex) = 0;
    bool m_bStopping VARNEL_GUARDED_BY(m_mutex) = false;
    varnel::Mutex m_errorMutex; // one error handler call at a time
    std::vector<std::thread> m_threads;
};
