// A block of memory whose last byte is followed by an inaccessible page, so that a read past
// its end stops the process even from code the address sanitizer does not see (the image
// library, the C library's printf). The block's start is as far into its first page as its
// size puts it, which keeps the start aligned to the largest power of two dividing the size.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace varnel::test {

class GuardedBlock {
public:
    // Throws std::bad_alloc when the pages cannot be mapped or guarded.
    explicit GuardedBlock(std::size_t bytes) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t dataPages = (bytes + page - 1) / page;
        m_mappedBytes = (dataPages + 1) * page;
        void* map = mmap(nullptr, m_mappedBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) {
            throw std::bad_alloc();
        }
        m_map = static_cast<std::uint8_t*>(map);
        std::uint8_t* guard = m_map + dataPages * page;
        if (mprotect(guard, page, PROT_NONE) != 0) {
            munmap(m_map, m_mappedBytes);
            throw std::bad_alloc();
        }
        m_data = guard - bytes;
    }
    ~GuardedBlock() { munmap(m_map, m_mappedBytes); }
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    std::uint8_t* Data() const { return m_data; }

private:
    std::uint8_t* m_map = nullptr;
    std::size_t m_mappedBytes = 0;
    std::uint8_t* m_data = nullptr;
};

} // namespace varnel::test
