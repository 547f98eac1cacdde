// A frame record placed so that it ends where an inaccessible page begins:
// reading anything past its 584 bytes faults. The record's unread tail is
// shaped like an eleventh depth entry (type, width and height of a 1x1 depth
// image), so a reader that went on past ten entries would next read that
// entry's pixel address, on the guard page.
#pragma once

#include "mv3d_rgbd.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>

class CGuardedFrameRecord {
public:
    CGuardedFrameRecord() {
        m_nPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        m_pMapping =
            mmap(nullptr, 2 * m_nPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m_pMapping == MAP_FAILED) {
            throw std::bad_alloc();
        }
        char* guard = static_cast<char*>(m_pMapping) + m_nPage;
        if (mprotect(guard, m_nPage, PROT_NONE) != 0) {
            throw std::bad_alloc();
        }
        m_pFrame = new (guard - sizeof(Mv3dFrameRecord)) Mv3dFrameRecord{};
        const std::uint32_t tail[4] = {MV3D_IMAGE_DEPTH, 1, 1, 0};
        static_assert(sizeof(tail) ==
                      sizeof(Mv3dFrameRecord) - offsetof(Mv3dFrameRecord, frameNumber));
        std::memcpy(&m_pFrame->frameNumber, tail, sizeof(tail));
    }
    ~CGuardedFrameRecord() { munmap(m_pMapping, 2 * m_nPage); }
    CGuardedFrameRecord(const CGuardedFrameRecord&) = delete;
    CGuardedFrameRecord& operator=(const CGuardedFrameRecord&) = delete;

    Mv3dFrameRecord& Frame() { return *m_pFrame; }

private:
    std::size_t m_nPage = 0;
    void* m_pMapping = nullptr;
    Mv3dFrameRecord* m_pFrame = nullptr;
};
