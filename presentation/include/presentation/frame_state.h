// What the frame path keeps from one frame message to the next, besides the
// probe point (g_probePoint) and the kinds still to be saved (g_pendingSaves):
// the views' pictures, the name of the save request those kinds belong to, and
// the snapshot writer. The frame handler owns the one the program uses.
// Interface thread only.
#pragma once

#include "frames/snapshot_writer.h"
#include "presentation/view_pictures.h"

#include <string>

struct CFrameState {
    CViewPictures m_pictures;
    // The base name of the request that made the pending kinds pending.
    std::string m_snapshotBaseName;
    // One thread, so files appear in request order. Made by the first snapshot
    // and kept for the life of the process (a thread made per request would
    // cost the frame that takes it more than the copy does). It is never
    // destroyed: at the end its thread is idle once FinishSnapshots has drained
    // it, or, when the program gave up on it, must not hold the end up.
    CSnapshotWriter* m_pSnapshotWriter = nullptr;
    // Whether the request being written was refused for want of room: its
    // other kind is refused too, so that no file is left without its partner.
    bool m_bSnapshotRequestRefused = false;
};

// The frame handler's state, made at its first use.
CFrameState& FrameState();
