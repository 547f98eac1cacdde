// The background PNG writer. One mutex guards the queue and the paths being
// written (clang's thread-safety analysis checks it); files are encoded and written outside it, and
// the error handler is called outside it too, so a slow handler holds up no caller.
#include "frames/snapshot_writer.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

namespace {

// The writer threads run at the lowest priority of a normal process. Under
// load (another program, or a machine with one core) they then take what the
// threads handing pictures over leave, instead of an equal share of it.
void RunInTheBackground() {
    // Failing to lower it changes nothing else.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
}

} // namespace

CSnapshotWriter::CSnapshotWriter(unsigned nThreads, std::size_t nCapacity, ErrorHandler onError,
                                 WriteFunction writeFile)
    : m_nCapacity(nCapacity), m_onError(std::move(onError)), m_writeFile(std::move(writeFile)) {
    const unsigned nCount = std::max(nThreads, 1u);
    m_threads.reserve(nCount);
    for (unsigned i = 0; i < nCount; ++i) {
        m_threads.emplace_back([this] { Run(); });
    }
}

CSnapshotWriter::~CSnapshotWriter() {
    {
        const varnel::MutexLock lock(m_mutex);
        m_bStopping = true;
    }
    m_cvWork.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

bool CSnapshotWriter::TryEnqueue(std::string path, cv::Mat picture) {
    varnel::MutexLock lock(m_mutex);
    if (!HasRoomFor(path)) {
        return false;
    }
    AddJob(std::move(path), std::move(picture));
    return true;
}

void CSnapshotWriter::Enqueue(std::string path, cv::Mat picture) {
    varnel::MutexLock lock(m_mutex);
    while (!HasRoomFor(path)) {
        lock.Wait(m_cvDone);
    }
    AddJob(std::move(path), std::move(picture));
}

std::deque<CSnapshotWriter::SJob>::iterator CSnapshotWriter::WaitingJob(const std::string& path) {
    auto job = m_jobs.begin();
    while (job != m_jobs.end() && job->path != path) {
        ++job;
    }
    return job;
}

std::deque<CSnapshotWriter::SJob>::iterator CSnapshotWriter::NextFreeJob() {
    auto job = m_jobs.begin();
    while (job != m_jobs.end() && IsPathBeingWritten(job->path)) {
        ++job;
    }
    return job;
}

bool CSnapshotWriter::HasRoomFor(const std::string& path) {
    return m_nCapacity == 0 || HeldCount() < m_nCapacity || WaitingJob(path) != m_jobs.end();
}

void CSnapshotWriter::AddJob(std::string path, cv::Mat picture) {
    // The matrix would otherwise point into memory its owner may free or
    // reuse before the file is written.
    if (picture.u == nullptr && !picture.empty()) {
        picture = picture.clone();
    }
    // Writing the waiting file first would only be overwritten by this one.
    const auto waiting = WaitingJob(path);
    if (waiting != m_jobs.end()) {
        waiting->picture = std::move(picture);
        return;
    }
    m_jobs.push_back(SJob{std::move(path), std::move(picture)});
    m_cvWork.notify_one();
}

bool CSnapshotWriter::Drain(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    varnel::MutexLock lock(m_mutex);
    while (HeldCount() != 0) {
        if (!lock.WaitUntil(m_cvDone, deadline)) {
            return HeldCount() == 0;
        }
    }
    return true;
}

std::vector<std::string> CSnapshotWriter::PendingPaths() const {
    const varnel::MutexLock lock(m_mutex);
    std::vector<std::string> paths = m_writing;
    for (const SJob& job : m_jobs) {
        paths.push_back(job.path);
    }
    return paths;
}

std::size_t CSnapshotWriter::FailedCount() const {
    const varnel::MutexLock lock(m_mutex);
    return m_nFailed;
}

bool CSnapshotWriter::IsPathBeingWritten(const std::string& path) const {
    return std::find(m_writing.begin(), m_writing.end(), path) != m_writing.end();
}

void CSnapshotWriter::Run() {
    RunInTheBackground();
    varnel::MutexLock lock(m_mutex);
    for (;;) {
        // The first job whose path no other thread is writing: a later file of
        // one path must not overtake an earlier one.
        auto next = NextFreeJob();
        while (next == m_jobs.end() && !(m_bStopping && m_jobs.empty())) {
            lock.Wait(m_cvWork);
            next = NextFreeJob();
        }
        if (next == m_jobs.end()) {
            return; // stopping, and nothing is left
        }
        SJob job = std::move(*next);
        m_jobs.erase(next);
        m_writing.push_back(job.path);
        lock.Unlock();

        int nError = 0;
        try {
            nError = m_writeFile(job.path, job.picture);
        } catch (const std::exception&) {
            nError = ENOMEM; // the only thing left to throw is an allocation
        }
        job.picture.release();
        if (nError != 0 && m_onError) {
            const varnel::MutexLock errorLock(m_errorMutex);
            try {
                m_onError(job.path, nError);
            } catch (const std::exception&) {
                // A handler that cannot report must not end the writer.
            }
        }

        lock.Lock();
        m_writing.erase(std::find(m_writing.begin(), m_writing.end(), job.path));
        if (nError != 0) {
            ++m_nFailed;
        }
        // Another thread may be waiting for this path; callers for room or
        // the drain.
        m_cvWork.notify_all();
        m_cvDone.notify_all();
    }
}
