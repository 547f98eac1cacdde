// A second thread for the colour conversion of large pictures: while the
// interface thread converts one half of a picture, this thread converts the
// other, so that the picture is ready in about half the time. Each half is
// the same row kernel over its own rows, so the picture is the same byte for
// byte.
#pragma once

#include "sync/annotated_mutex.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <thread>

// A run of a row kernel over rows of pixel pairs: nRows rows of nPairs pairs,
// each row nSrcStep bytes after the last at pSrc and nDstStep at pDst.
struct SRowRun {
    using RowKernel = void (*)(const std::uint8_t* pSrc, std::uint8_t* pDst, std::size_t nPairs);

    RowKernel kernel = nullptr;
    const std::uint8_t* pSrc = nullptr;
    std::uint8_t* pDst = nullptr;
    std::size_t nRows = 0;
    std::size_t nPairs = 0;
    std::size_t nSrcStep = 0;
    std::size_t nDstStep = 0;
    std::size_t nSrcPairBytes = 0; // bytes of one pair at pSrc
    std::size_t nDstPairBytes = 0; // bytes of one pair at pDst

    void RunHere() const;
};

class CConversionHelper {
public:
    // The process's helper, started on first use and never ended, so that a
    // thread that ends the process while it converts finds it whole; nullptr
    // when no thread could be started.
    static CConversionHelper* Instance();

    CConversionHelper(const CConversionHelper&) = delete;
    CConversionHelper& operator=(const CConversionHelper&) = delete;

    // Runs the whole of run, its second half on the helper thread and its
    // first half on the calling thread, and returns when both are done. While
    // the helper serves another caller, the calling thread runs it all.
    void Run(const SRowRun& run) VARNEL_EXCLUDES(m_mutex);

private:
    CConversionHelper() = default;
    void Serve() VARNEL_EXCLUDES(m_mutex);

    varnel::Mutex m_mutex;
    std::condition_variable m_cvWork;                   // a share was handed over
    std::condition_variable m_cvDone;                   // the share handed over is done
    bool m_bClaimed VARNEL_GUARDED_BY(m_mutex) = false; // a caller is using the helper
    bool m_bPending VARNEL_GUARDED_BY(m_mutex) = false; // m_share is not yet done
    SRowRun m_share VARNEL_GUARDED_BY(m_mutex);
    std::thread m_thread;
};
