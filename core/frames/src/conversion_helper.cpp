// The conversion helper; see conversion_helper.h.
#include "frames/conversion_helper.h"

#include <system_error>

void SRowRun::RunHere() const {
    for (std::size_t nRow = 0; nRow < nRows; ++nRow) {
        kernel(pSrc + nRow * nSrcStep, pDst + nRow * nDstStep, nPairs);
    }
}

CConversionHelper* CConversionHelper::Instance() {
    // Initialised once even if several threads call first; a failed start stays nullptr, with no
    // second try.
    static CConversionHelper* const s_pHelper = [] {
        auto* pHelper = new CConversionHelper;
        try {
            pHelper->m_thread = std::thread([pHelper] { pHelper->Serve(); });
        } catch (const std::system_error&) {
            delete pHelper;
            return static_cast<CConversionHelper*>(nullptr);
        }
        pHelper->m_thread.detach();
        return pHelper;
    }();
    return s_pHelper;
}

void CConversionHelper::Run(const SRowRun& run) {
    // Halves by rows, or within the one row of a continuous picture.
    SRowRun first = run;
    SRowRun second = run;
    // 5 rows split into 2 and 3; one row of 7 pairs splits into 3 and 4, the helper taking the
    // larger part.
    if (run.nRows > 1) {
        first.nRows = run.nRows / 2;
        second.nRows = run.nRows - first.nRows;
        second.pSrc += first.nRows * run.nSrcStep;
        second.pDst += first.nRows * run.nDstStep;
    } else {
        first.nPairs = run.nPairs / 2;
        second.nPairs = run.nPairs - first.nPairs;
        second.pSrc += first.nPairs * run.nSrcPairBytes;
        second.pDst += first.nPairs * run.nDstPairBytes;
    }
    {
        varnel::MutexLock lock(m_mutex);
        if (m_bClaimed) {
            // Unlocked first so that this conversion does not keep the helper from reporting its
            // share done.
            lock.Unlock();
            run.RunHere();
            return;
        }
        m_bClaimed = true;
        m_bPending = true;
        m_share = second;
    }
    m_cvWork.notify_one();
    first.RunHere();
    varnel::MutexLock lock(m_mutex);
    // The helper may finish before this wait begins, so the flag decides, not the signal.
    while (m_bPending) {
        lock.Wait(m_cvDone);
    }
    // Held until now so that no other caller could overwrite m_share or wait on m_cvDone, which is
    // why one notify is enough.
    m_bClaimed = false;
}

void CConversionHelper::Serve() {
    varnel::MutexLock lock(m_mutex);
    for (;;) {
        while (!m_bPending) {
            lock.Wait(m_cvWork);
        }
        // Copied under the lock so that the kernel can run without it.
        const SRowRun share = m_share;
        lock.Unlock();
        share.RunHere();
        lock.Lock();
        m_bPending = false;
        m_cvDone.notify_one();
    }
}
