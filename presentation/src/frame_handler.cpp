// The frame handler. An entry that the image library refuses (it throws) is
// dropped on its own: the other entries are still served, and the worker gets
// its answer.
//
// The colour conversion of a frame runs ahead, on a helper thread, while the
// entries before it are served: it then overlaps the depth window's 1 ms wait
// for events, in which the interface thread would otherwise only sleep. The
// helper is always done before the handler returns, so it never reads the
// record after the worker has it back.
#include "presentation/frame_handler.h"

#include "presentation/colour_view.h"
#include "presentation/depth_view.h"
#include "presentation/frame_record.h"
#include "presentation/snapshot.h"
#include "presentation/view_pictures.h"

#include <exception>
#include <functional>
#include <future>
#include <system_error>

namespace {

// The views' pictures, kept from one frame message to the next.
CViewPictures g_viewPictures;

// The first colour entry, if another entry comes before it (else count):
// only then is there a wait for its conversion to overlap.
std::uint32_t ColourEntryToConvertAhead(const Mv3dFrameRecord& frame, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (frame.images[i].imageType == kColourImageType) {
            return i > 0 ? i : count;
        }
    }
    return count;
}

void ServeColourPicture(bool bConverted) {
    if (bConverted) {
        ShowColourPicture(g_viewPictures.m_colourPicture);
        WritePendingSnapshot(kSaveColour, g_viewPictures.m_colourPicture);
    }
}

void ServeEntry(const Mv3dImageEntry& entry) {
    switch (entry.imageType) {
    case kDepthImageType:
        if (ShowDepthEntry(entry, g_viewPictures.m_depthPicture)) {
            WritePendingSnapshot(kSaveDepth, g_viewPictures.m_depthPicture);
        }
        break;
    case kColourImageType:
        ServeColourPicture(ConvertColourEntry(entry, g_viewPictures.m_colourPicture));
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
    std::uint32_t ahead = ColourEntryToConvertAhead(frame, count);
    // Waits for the helper when it goes out of scope, whatever the path out.
    std::future<bool> converted;
    if (ahead < count) {
        try {
            converted =
                std::async(std::launch::async, ConvertColourEntry, std::cref(frame.images[ahead]),
                           std::ref(g_viewPictures.m_colourPicture));
        } catch (const std::system_error&) {
            ahead = count; // no thread to be had: converted in its turn
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        try {
            if (i == ahead) {
                ServeColourPicture(converted.get());
            } else {
                ServeEntry(frame.images[i]);
            }
        } catch (const std::exception&) {
            // cv::Exception and allocation failures: this entry is skipped.
        }
    }
    return 0;
}
