// The background PNG writer. One mutex guards the queue and the paths being
// written; files are encoded and written outside it, and the error handler is
// called outside it too, so a slow handler holds up no caller.
#include "frames/snapshot_writer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

namespace {

// How much lower the writer threads run than a normal thread. Under load
// (another program, or a machine with one core) they then take what the
// threads handing pictures over leave, instead of an equal share of it.
constexpr int kBackgroundNiceness = 10;
constexpr int kLeastPriorityNice = 19;

void RunInTheBackground() {
    const auto tid = static_cast<id_t>(gettid());
    errno = 0;
    const int nNice = getpriority(PRIO_PROCESS, tid);
    if (errno == 0) {
        // Linux keeps niceness per thread; failing to lower it changes nothing else.
        setpriority(PRIO_PROCESS, tid, std::min(nNice + kBackgroundNiceness, kLeastPriorityNice));
    }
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
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_cvWork.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

bool CSnapshotWriter::TryEnqueue(std::string path, cv::Mat picture) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_nCapacity != 0 && HeldCount() >= m_nCapacity) {
        return false;
    }
    AddJob(lock, std::move(path), std::move(picture));
    return true;
}

void CSnapshotWriter::Enqueue(std::string path, cv::Mat picture) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cvDone.wait(lock, [this] { return m_nCapacity == 0 || HeldCount() < m_nCapacity; });
    AddJob(lock, std::move(path), std::move(picture));
}

void CSnapshotWriter::AddJob(std::unique_lock<std::mutex>& lock, std::string path,
                             cv::Mat picture) {
    // The matrix would otherwise point into memory its owner may free or
    // reuse before the file is written.
    if (picture.u == nullptr && !picture.empty()) {
        picture = picture.clone();
    }
    m_jobs.push_back(SJob{std::move(path), std::move(picture)});
    lock.unlock();
    m_cvWork.notify_one();
}

bool CSnapshotWriter::Drain(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cvDone.wait_for(lock, timeout, [this] { return HeldCount() == 0; });
}

std::vector<std::string> CSnapshotWriter::PendingPaths() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> paths = m_writing;
    for (const SJob& job : m_jobs) {
        paths.push_back(job.path);
    }
    return paths;
}

std::size_t CSnapshotWriter::FailedCount() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_nFailed;
}

bool CSnapshotWriter::IsPathBeingWritten(const std::string& path) const {
    return std::find(m_writing.begin(), m_writing.end(), path) != m_writing.end();
}

void CSnapshotWriter::Run() {
    RunInTheBackground();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The first job whose path no other thread is writing: a later file of
        // one path must not overtake an earlier one.
        auto next = m_jobs.end();
        m_cvWork.wait(lock, [&] {
            next = std::find_if(m_jobs.begin(), m_jobs.end(),
                                [this](const SJob& job) { return !IsPathBeingWritten(job.path); });
            return next != m_jobs.end() || (m_bStopping && m_jobs.empty());
        });
        if (next == m_jobs.end()) {
            return; // stopping, and nothing is left
        }
        SJob job = std::move(*next);
        m_jobs.erase(next);
        m_writing.push_back(job.path);
        lock.unlock();

        int nError = 0;
        try {
            nError = m_writeFile(job.path, job.picture);
        } catch (const std::exception&) {
            nError = ENOMEM; // the only thing left to throw is an allocation
        }
        job.picture.release();
        if (nError != 0 && m_onError) {
            const std::lock_guard<std::mutex> errorLock(m_errorMutex);
            try {
                m_onError(job.path, nError);
            } catch (const std::exception&) {
                // A handler that cannot report must not end the writer.
            }
        }

        lock.lock();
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
