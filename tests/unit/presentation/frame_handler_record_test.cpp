// The frame handler's reading of the record: however many entries the record
// claims, it reads no entry past the tenth.
#include "presentation/frame_handler.h"

#include "captured_stdout.h"
#include "guarded_frame_record.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

Mv3dImageEntry PointCloudEntry(void* data) {
    Mv3dImageEntry entry{};
    entry.imageType = MV3D_IMAGE_POINT_CLOUD;
    entry.width = 1;
    entry.height = 1;
    entry.data = data;
    return entry;
}

TEST(FrameHandlerRecordTest, ReadsNothingBeyondTheTenthEntry) {
    // Ten entries of a type no view serves: the handler reads each one's type
    // and shows nothing, so no window is needed.
    varnel::test::GuardedFrameRecord record;
    Mv3dFrameRecord& frame = record.Frame();
    std::uint8_t pixels[16] = {};
    frame.imageCount = 12;
    for (Mv3dImageEntry& entry : frame.images) {
        entry = PointCloudEntry(pixels);
    }
    BYTE saveRequested = 0;
    EXPECT_EQ(varnel::test::PrintedBy([&] {
                  EXPECT_EQ(HandleFrameMessage(reinterpret_cast<WPARAM>(&frame), saveRequested), 0);
              }),
              "");
}

} // namespace
