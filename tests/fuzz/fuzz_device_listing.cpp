// Fuzzing target: the worker's camera listing on arbitrary device records and
// counts.
//
// The list is a heap block of exactly the records the listing is told exist,
// so the address sanitizer stops at any read past the last record or, through
// the text fields, past a record's end; the records' bytes are arbitrary, text
// fields without their terminating zero included.
//
// Input: flags (bit 0: no list at all), the count the library reported
// (uint32), the room (one byte, up to 8 records), then the records' bytes.
#include "fuzz_input.h"

#include "device_listing.h"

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
    CFuzzInput input(data, size);
    const std::uint8_t flags = input.Byte();
    const auto nReported = input.Value<std::uint32_t>();
    const std::uint32_t nRoom = input.Byte() % (kMaxRoom + 1);

    std::unique_ptr<Mv3dDeviceRecord[]> pList;
    if ((flags & 1u) == 0) {
        pList.reset(new Mv3dDeviceRecord[nRoom]);
        input.Fill(pList.get(), sizeof(Mv3dDeviceRecord) * nRoom);
    }
    PrintDeviceList(pList.get(), nReported, nRoom);
    return 0;
}
