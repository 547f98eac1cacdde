// Fuzzing target: the frame handler on arbitrary frame records.
//
// Every pixel address points to a block of exactly the size its entry claims
// (width x height x bytes per pixel), or is null with any claimed size. The
// block is either a heap block, whose both sides the address sanitizer
// watches in our code, or one followed by an inaccessible page, which also
// stops a read past its end inside the image library. A byte of the input asks for a snapshot; the
// probe point comes from the input too, inside the image, outside it or negative.
//
// Input: flags (bit 0: save request), probe x and y (int32), image count
// (uint32), then per entry: kind (bits 0-1: depth, colour, point cloud, any
// type; bit 2: null pixel address; bit 3: block before a guard page), the type when it is "any",
// width and height (uint32 each with a null address, one byte each, up to 64, with a buffer), for
// other types one byte of buffer size, then the pixels.
#include "fuzz_input.h"
#include "guarded_block.h"

#include "mv3d_rgbd.h"
#include "presentation/depth_view.h"
#include "presentation/frame_handler.h"
#include "presentation/snapshot.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr std::uint32_t kMaxSide = 64;

std::size_t BytesPerPixel(std::uint32_t type) {
    return type == MV3D_IMAGE_DEPTH || type == MV3D_IMAGE_YUV422 ? 2 : 1;
}

std::uint32_t EntryType(std::uint8_t kind, FuzzInput& input) {
    switch (kind & 3u) {
    case 0:
        return MV3D_IMAGE_DEPTH;
    case 1:
        return MV3D_IMAGE_YUV422;
    case 2:
        return MV3D_IMAGE_POINT_CLOUD;
    default:
        return input.Value<std::uint32_t>();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The image windows need the toolkit's application object, on a platform
    // that needs no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_LOGGING_RULES", "default.warning=false;qt.*.warning=false", 1);
    // Lives as long as the process: the toolkit's own statics are gone by the
    // time a static destructor could delete it.
    static QApplication* application = new QApplication(*argc, *argv);
    QApplication::setQuitOnLastWindowClosed(false);
    (void)application;

    // Snapshots land in the current directory: give them a scratch one.
    const char* tmp = std::getenv("TMPDIR");
    std::string dir =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/varnel-fuzz-frame.XXXXXX";
    if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) {
        std::perror("fuzz_frame_handler: scratch directory");
        std::abort();
    }
    // One readout line per depth image: the console would only slow the run.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint8_t flags = input.Byte();
    BYTE saveRequested = (flags & 1u) != 0 ? 1 : 0;
    const auto probeX = input.Value<std::int32_t>();
    const auto probeY = input.Value<std::int32_t>();
    g_probePoint = cv::Point(probeX, probeY);

    Mv3dFrameRecord frame{};
    frame.imageCount = input.Value<std::uint32_t>();
    std::unique_ptr<std::uint8_t[]> heapBlocks[MV3D_MAX_IMAGES];
    std::unique_ptr<varnel::test::GuardedBlock> guardedBlocks[MV3D_MAX_IMAGES];
    for (std::size_t i = 0; i < MV3D_MAX_IMAGES && input.Remaining() != 0; ++i) {
        Mv3dImageEntry& entry = frame.images[i];
        const std::uint8_t kind = input.Byte();
        entry.imageType = EntryType(kind, input);
        if ((kind & 4u) != 0) {
            entry.width = input.Value<std::uint32_t>();
            entry.height = input.Value<std::uint32_t>();
            continue;
        }
        entry.width = input.Byte() % (kMaxSide + 1);
        entry.height = input.Byte() % (kMaxSide + 1);
        std::size_t bytes =
            std::size_t{entry.width} * entry.height * BytesPerPixel(entry.imageType);
        if (entry.imageType != MV3D_IMAGE_DEPTH && entry.imageType != MV3D_IMAGE_YUV422) {
            bytes = input.Byte();
        }
        std::uint8_t* pixels = nullptr;
        if ((kind & 8u) != 0) {
            guardedBlocks[i] = std::make_unique<varnel::test::GuardedBlock>(bytes);
            pixels = guardedBlocks[i]->Data();
        } else {
            // new[] of 0 bytes still gives an address, and no byte may be read there.
            heapBlocks[i].reset(new std::uint8_t[bytes]);
            pixels = heapBlocks[i].get();
        }
        input.Fill(pixels, bytes);
        entry.data = pixels;
        entry.dataLength = static_cast<std::uint32_t>(bytes);
    }

    const LRESULT result = HandleFrameMessage(reinterpret_cast<WPARAM>(&frame), saveRequested);
    if (result != 0 || saveRequested != 0) {
        std::fprintf(stderr, "frame handler: result %ld, save flag %d after the call\n",
                     static_cast<long>(result), int{saveRequested});
        std::abort();
    }
    // Each input's snapshots are written before the next input, and so before
    // the engine's exit() destroys the image library's statics under the
    // writer, which would crash it.
    if (!FinishSnapshots()) {
        std::abort();
    }
    return 0;
}
