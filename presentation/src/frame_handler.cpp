// The frame handler. An entry that the image library refuses (it throws) is
// dropped on its own: the other entries are still served, and the worker gets
// its answer.
#include "presentation/frame_handler.h"

#include "frames/frame_record.h"
#include "presentation/colour_view.h"
#include "presentation/depth_view.h"
#include "presentation/snapshot.h"
#include "presentation/view_pictures.h"

#include <exception>

namespace {

// The views' pictures, kept from one frame message to the next.
CViewPictures g_viewPictures;

void ServeEntry(const Mv3dImageEntry& entry) {
    switch (entry.imageType) {
    case kDepthImageType:
        if (ShowDepthEntry(entry, g_viewPictures.m_depthPicture)) {
            WritePendingSnapshot(kSaveDepth, g_viewPictures.m_depthPicture);
        }
        break;
    case kColourImageType:
        if (ShowColourEntry(entry, g_viewPictures.m_colourPicture)) {
            WritePendingSnapshot(kSaveColour, g_viewPictures.m_colourPicture);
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
    for (std::uint32_t i = 0; i < count; ++i) {
        try {
            ServeEntry(frame.images[i]);
        } catch (const std::exception&) {
            // cv::Exception and allocation failures: this entry is skipped.
        }
    }
    return 0;
}
