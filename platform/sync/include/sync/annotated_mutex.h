// A mutex and its scoped lock that clang's thread-safety analysis can follow
// (-Wthread-safety): state declared VARNEL_GUARDED_BY(m) may be touched only
// while m is held, and functions say which locks they need or must not hold.
// Under other compilers the attributes are empty and these are std::mutex and
// a lock guard. Waits on a std::condition_variable go through the lock.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define VARNEL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VARNEL_THREAD_ANNOTATION(x)
#endif

#define VARNEL_CAPABILITY(name) VARNEL_THREAD_ANNOTATION(capability(name))
#define VARNEL_SCOPED_CAPABILITY VARNEL_THREAD_ANNOTATION(scoped_lockable)
#define VARNEL_GUARDED_BY(m) VARNEL_THREAD_ANNOTATION(guarded_by(m))
#define VARNEL_PT_GUARDED_BY(m) VARNEL_THREAD_ANNOTATION(pt_guarded_by(m))
#define VARNEL_REQUIRES(...) VARNEL_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define VARNEL_EXCLUDES(...) VARNEL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define VARNEL_ACQUIRE(...) VARNEL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define VARNEL_RELEASE(...) VARNEL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace varnel {

class VARNEL_CAPABILITY("mutex") Mutex {
public:
    void lock() VARNEL_ACQUIRE() { m_mutex.lock(); }
    void unlock() VARNEL_RELEASE() { m_mutex.unlock(); }

private:
    friend class MutexLock;
    std::mutex m_mutex;
};

// Holds the mutex from construction to destruction, except while it waits, or
// between Unlock and Lock.
class VARNEL_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) VARNEL_ACQUIRE(mutex) : m_lock(mutex.m_mutex) {}
    ~MutexLock() VARNEL_RELEASE() {}
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void Lock() VARNEL_ACQUIRE() { m_lock.lock(); }
    void Unlock() VARNEL_RELEASE() { m_lock.unlock(); }

    // One wait: the mutex is released while waiting and held again on return.
    // Callers test their condition in a loop (wake-ups may be spurious).
    void Wait(std::condition_variable& cv) { cv.wait(m_lock); }

private:
    std::unique_lock<std::mutex> m_lock;
};

} // namespace varnel
