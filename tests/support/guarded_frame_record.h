// A frame record placed so that it ends where an inaccessible page begins: reading anything
// past its 584 bytes faults. The record's unread tail is shaped like an eleventh depth entry
// (type, width and height of a 1x1 depth image), so a reader that went on past ten entries
// would next read that entry's pixel address, on the guard page.
#pragma once

#include "guarded_block.h"

#include "mv3d_rgbd.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace varnel::test {

class GuardedFrameRecord {
public:
    GuardedFrameRecord() : m_frame(new (m_block.Data()) Mv3dFrameRecord{}) {
        const std::uint32_t tail[4] = {MV3D_IMAGE_DEPTH, 1, 1, 0};
        static_assert(sizeof(tail) ==
                      sizeof(Mv3dFrameRecord) - offsetof(Mv3dFrameRecord, frameNumber));
        std::memcpy(&m_frame->frameNumber, tail, sizeof(tail));
    }

    Mv3dFrameRecord& Frame() { return *m_frame; }

private:
    GuardedBlock m_block{sizeof(Mv3dFrameRecord)};
    Mv3dFrameRecord* m_frame;
};

} // namespace varnel::test
