// The frame handler. An entry that the image library refuses (it throws) is
// dropped on its own: the other entries are still served, and the worker gets
// its answer.
//
// The colour conversion of a frame runs ahead, on a helper thread, while the
// entries before it are served: it then overlaps the depth window's 1 ms wait
// for events, in which the interface thread would otherwise only sleep. The
// helper is always done before the handler returns, so it never reads the
// record after the worker has it back. Without a helper thread the entry is
// converted in its turn.
#include "presentation/frame_handler.h"

#include "presentation/colour_view.h"
#include "presentation/conversion_helper.h"
#include "presentation/depth_view.h"
#include "presentation/frame_record.h"
#include "presentation/snapshot.h"
#include "presentation/view_pictures.h"

#include <exception>

namespace {

// The views' pictures, kept from one frame message to the next.
CViewPictures g_viewPictures;

// Made with the first frame that can use it and kept, like the snapshot
// writer, so that no thread is started per frame; null when none could be
// started.
CConversionHelper* g_pConversionHelper = nullptr;
bool g_bConversionHelperTried = false;

CConversionHelper* ConversionHelper() {
    if (!g_bConversionHelperTried) {
        g_bConversionHelperTried = true;
        try {
            g_pConversionHelper = new CConversionHelper;
        } catch (const std::exception&) {
            g_pConversionHelper = nullptr; // no thread to be had
        }
    }
    return g_pConversionHelper;
}

// Finishes the helper's conversion on every way out of the handler, so that
// it never outlives the call.
class CFinishConversion {
public:
    explicit CFinishConversion(CConversionHelper* pHelper) : m_pHelper(pHelper) {}
    ~CFinishConversion() {
        if (m_pHelper != nullptr) {
            try {
                m_pHelper->Finish();
            } catch (...) {
                // the entry is skipped, as any other that throws
            }
        }
    }
    CFinishConversion(const CFinishConversion&) = delete;
    CFinishConversion& operator=(const CFinishConversion&) = delete;

private:
    CConversionHelper* m_pHelper;
};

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
    CConversionHelper* pHelper = ahead < count ? ConversionHelper() : nullptr;
    if (pHelper != nullptr) {
        pHelper->Start(frame.images[ahead], g_viewPictures.m_colourPicture);
    } else {
        ahead = count;
    }
    const CFinishConversion finish(pHelper);
    for (std::uint32_t i = 0; i < count; ++i) {
        try {
            if (i == ahead) {
                ServeColourPicture(pHelper->Finish());
            } else {
                ServeEntry(frame.images[i]);
            }
        } catch (const std::exception&) {
            // cv::Exception and allocation failures: this entry is skipped.
        }
    }
    return 0;
}
