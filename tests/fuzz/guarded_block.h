// A block of memory whose last byte is followed by an inaccessible page, so
// that a read past its end stops the process even from code the address
// sanitizer does not see (the image library, the C library's printf). The
// block's start is as far into its first page as its size puts it, which
// keeps the start aligned to the largest power of two dividing the size.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

class CGuardedBlock {
public:
    explicit CGuardedBlock(std::size_t nBytes) {
        const auto nPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t nDataPages = (nBytes + nPage - 1) / nPage;
        m_nMapped = (nDataPages + 1) * nPage;
        void* pMap =
            mmap(nullptr, m_nMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pMap == MAP_FAILED) {
            std::abort();
        }
        m_pMap = static_cast<std::uint8_t*>(pMap);
        std::uint8_t* pGuard = m_pMap + nDataPages * nPage;
        if (mprotect(pGuard, nPage, PROT_NONE) != 0) {
            std::abort();
        }
        m_pData = pGuard - nBytes;
    }
    ~CGuardedBlock() { munmap(m_pMap, m_nMapped); }
    CGuardedBlock(const CGuardedBlock&) = delete;
    CGuardedBlock& operator=(const CGuardedBlock&) = delete;

    std::uint8_t* Data() const { return m_pData; }

private:
    std::uint8_t* m_pMap = nullptr;
    std::size_t m_nMapped = 0;
    std::uint8_t* m_pData = nullptr;
};
