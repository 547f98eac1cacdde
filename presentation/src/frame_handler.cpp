// The frame handler. An entry that the image library refuses (it throws) is
// dropped on its own: the other entries are still served, and the worker gets
// its answer.
#include "presentation/frame_handler.h"

#include "frames/frame_record.h"
#include "presentation/colour_view.h"
#include "presentation/depth_view.h"
#include "presentation/frame_state.h"
#include "presentation/snapshot.h"

#include <exception>

CFrameState& FrameState() {
    static CFrameState s_state;
    return s_state;
}

namespace {

void ServeEntry(const Mv3dImageEntry& entry, CViewPictures& pictures) {
    switch (entry.imageType) {
    case kDepthImageType:
        if (ShowDepthEntry(entry, pictures.m_depthPicture)) {
            WritePendingSnapshot(kSaveDepth, pictures.m_depthPicture);
        }
        break;
    case kColourImageType:
        if (ShowColourEntry(entry, pictures.m_colourPicture)) {
            WritePendingSnapshot(kSaveColour, pictures.m_colourPicture);
        }
        break;
    default:
        break; // point clouds, compressed images: not shown
    }
}

} // namespace

LRESULT HandleFrameMessage(WPARAM wParam, BYTE& bSaveRequested) {
    TakeSaveRequest(bSaveRequested);
    const auto& frame = *reinterpret_cast<const Mv3dFrameRecord*>(wParam);
    const std::uint32_t count = ServedImageCount(frame);
    CViewPictures& pictures = FrameState().m_pictures;
    for (std::uint32_t i = 0; i < count; ++i) {
        try {
            ServeEntry(frame.images[i], pictures);
        } catch (const std::exception&) {
            // cv::Exception and allocation failures: this entry is skipped.
        }
    }
    return 0;
}
