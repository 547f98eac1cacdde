// Fuzzing target: the worker's camera listing on arbitrary device records and
// counts.
//
// The list is a block of exactly the records the listing is told exist, on the
// heap (the address sanitizer watches both its sides) or followed by an
// inaccessible page (which also stops the C library's printf reading past the
// last record through a text field); the records' bytes are arbitrary, text
// fields without their terminating zero included.
//
// Input: flags (bit 0: no list at all; bit 1: list before a guard page), the count the library
// reported (uint32), the room (one byte, up to 8 records), then the records' bytes.
#include "fuzz_input.h"
#include "guarded_block.h"

#include "camera/device_listing.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr std::uint32_t kMaxRoom = 8;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // The listing prints; only what it reads matters here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint8_t flags = input.Byte();
    const auto reported = input.Value<std::uint32_t>();
    const std::uint32_t room = input.Byte() % (kMaxRoom + 1);

    const std::size_t bytes = sizeof(Mv3dDeviceRecord) * room;
    std::unique_ptr<Mv3dDeviceRecord[]> heapList;
    std::unique_ptr<varnel::test::GuardedBlock> guardedList;
    Mv3dDeviceRecord* list = nullptr;
    if ((flags & 1u) == 0 && (flags & 2u) != 0) {
        // Records are 272 bytes, a multiple of 16: the block's start keeps
        // the records' alignment.
        guardedList = std::make_unique<varnel::test::GuardedBlock>(bytes);
        list = reinterpret_cast<Mv3dDeviceRecord*>(guardedList->Data());
    } else if ((flags & 1u) == 0) {
        heapList.reset(new Mv3dDeviceRecord[room]);
        list = heapList.get();
    }
    if (list != nullptr) {
        input.Fill(list, bytes);
    }
    PrintDeviceList(list, reported, room);
    return 0;
}
