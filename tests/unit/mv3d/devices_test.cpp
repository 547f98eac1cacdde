// The library's bring-up and the camera list: version, device records read at
// their byte offsets, the room the list call is given, and faulty-library modes.
#include "sim_fixture.h"

#include <algorithm>
#include <set>

namespace mv3d_test {
namespace {

// These tests bring the library up under a chosen scenario, then read the version and camera
// records from raw bytes, so a shifted field shows up even if the header's names still compile.
// The offsets follow from the widths used below: the name's 112 bytes from 32 end at 144, and the
// serial number's 32 end at 176. Each test configures before Initialize, and the list tests paint
// or zero spare records to catch writes past the room given.
constexpr std::size_t kName = 32, kSerial = 144, kType = 176, kUsb = 188, kIp = 192;

using DevicesTest = SimTest;

TEST_F(DevicesTest, VersionIsOneZeroZeroUnlessConfigured) {
    ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
    // Starting from nines proves that the two zeros expected below were written by the call.
    Mv3dVersion v{9, 9, 9};
    ASSERT_EQ(MV3D_RGBD_GetSDKVersion(&v), MV3D_OK);
    EXPECT_EQ(FieldAt<uint32_t>(&v, 0), 1u);
    EXPECT_EQ(FieldAt<uint32_t>(&v, 4), 0u);
    EXPECT_EQ(FieldAt<uint32_t>(&v, 8), 0u);
    ASSERT_EQ(MV3D_RGBD_Release(), MV3D_OK);

    // The last part is the largest 32-bit unsigned value, so parsing or storing it as a signed int
    // would show.
    Configure("version=3.14.4294967295");
    ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
    ASSERT_EQ(MV3D_RGBD_GetSDKVersion(&v), MV3D_OK);
    EXPECT_EQ(v.major, 3u);
    EXPECT_EQ(v.minor, 14u);
    EXPECT_EQ(v.revision, 4294967295u);
}

struct DeviceCase {
    const char* devices;
    std::vector<uint32_t> types; // expected device type of each record, in order
};

// Googletest finds this by argument-dependent lookup; without it a failing case would be printed
// as raw bytes.
void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << "devices=" << c.devices;
}

class DeviceKinds : public SimTest, public testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceKinds, EachKindIsListedWithItsTypeAddressAndProtocol) {
    Configure(std::string("devices=") + GetParam().devices);
    ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
    // The 99 makes the case without cameras meaningful: the call has to write the zero itself.
    uint32_t count = 99;
    ASSERT_EQ(MV3D_RGBD_GetDeviceNumber(3, &count), MV3D_OK);
    ASSERT_EQ(count, GetParam().types.size());
    // One zeroed record more than needed serves as the guard compared at the end, and gives the
    // list a real address even when there are no cameras.
    std::vector<Mv3dDeviceRecord> list(count + 1);
    ASSERT_EQ(MV3D_RGBD_GetDeviceList(3, list.data(), count, &count), MV3D_OK);
    ASSERT_EQ(count, GetParam().types.size());

    // Sets drop duplicates, so their sizes equal the count only when all the values differ.
    std::set<std::string> names, serials;
    for (uint32_t i = 0; i < count; ++i) {
        const void* r = &list[i];
        // The type is a set of bits, so the two checks below are independent: netusb is 3 and
        // needs both an address and a USB protocol, while unknown is 0 and must have neither.
        const uint32_t type = FieldAt<uint32_t>(r, kType);
        EXPECT_EQ(type, GetParam().types[i]) << "record " << i;
        names.insert(TextAt(r, kName, 112));
        serials.insert(TextAt(r, kSerial, 32));
        EXPECT_FALSE(TextAt(r, kName, 112).empty());
        EXPECT_FALSE(TextAt(r, kSerial, 32).empty());
        const std::string ip = TextAt(r, kIp, 16);
        if (type & MV3D_DEVICE_NETWORK) {
            EXPECT_EQ(std::count(ip.begin(), ip.end(), '.'), 3) << ip;
        } else {
            EXPECT_EQ(ip, "");
        }
        if (type & MV3D_DEVICE_USB) {
            EXPECT_EQ(FieldAt<uint32_t>(r, kUsb), 300u);
        } else {
            EXPECT_EQ(FieldAt<uint32_t>(r, kUsb), 0u);
        }
    }
    EXPECT_EQ(names.size(), count) << "names are distinct";
    EXPECT_EQ(serials.size(), count) << "serial numbers are distinct";
    // Nothing is written beyond the room given.
    const Mv3dDeviceRecord zero{};
    EXPECT_EQ(std::memcmp(&list[count], &zero, sizeof zero), 0);
}

// The last case lists usb twice, which tests that two cameras of the same kind still get different
// names and serial numbers. Test names may not hold commas, hence the pass through TestName.
INSTANTIATE_TEST_SUITE_P(Devices, DeviceKinds,
                         testing::Values(DeviceCase{"usb", {2}}, DeviceCase{"net", {1}},
                                         DeviceCase{"netusb", {3}}, DeviceCase{"unknown", {0}},
                                         DeviceCase{"", {}},
                                         DeviceCase{"net,usb,netusb,unknown,usb", {1, 2, 3, 0, 2}}),
                         [](const auto& param) { return TestName(param.param.devices); });

TEST_F(DevicesTest, MaskSelectsNetworkOrUsbCamerasAndUnknownOnesAnswerEveryMask) {
    Configure("devices=net,usb,netusb,unknown");
    ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
    // Each pair is a mask and the count it should give. Mask 1 finds net, netusb and unknown, so
    // 3; mask 0 shares no bit with any type and finds only the unknown camera, so 1.
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 3}, {2, 3}, {3, 4}, {0, 1}};
    for (auto [mask, expected] : cases) {
        uint32_t count = 0;
        ASSERT_EQ(MV3D_RGBD_GetDeviceNumber(mask, &count), MV3D_OK);
        EXPECT_EQ(count, expected) << "mask " << mask;
    }
}

TEST_F(DevicesTest, ListFillsAtMostItsRoom) {
    Configure("devices=usb,net,netusb");
    ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
    std::vector<Mv3dDeviceRecord> list(3);
    // A non-zero pattern is used so that even zeros written into the third record would be
    // noticed.
    std::memset(list.data(), 0xA5, sizeof(Mv3dDeviceRecord) * 3);
    uint32_t count = 0;
    ASSERT_EQ(MV3D_RGBD_GetDeviceList(3, list.data(), 2, &count), MV3D_OK);
    // With room given, the count is the number of records filled, not the three cameras present.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(FieldAt<uint32_t>(&list[1], kType), 1u);
    const auto* guard = reinterpret_cast<const unsigned char*>(&list[2]);
    EXPECT_TRUE(std::all_of(guard, guard + sizeof(Mv3dDeviceRecord),
                            [](unsigned char c) { return c == 0xA5; }));

    // With no room a null list is allowed, and the count drops to 0 although cameras exist.
    ASSERT_EQ(MV3D_RGBD_GetDeviceList(3, nullptr, 0, &count), MV3D_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(DevicesTest, ListCountIsReportedWhateverTheRoomButNothingIsWrittenPastIt) {
    Configure("listcount=7");
    ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
    std::vector<Mv3dDeviceRecord> list(2);
    // Only the second record is painted, since the call has room for just the first.
    std::memset(&list[1], 0x5A, sizeof(Mv3dDeviceRecord));
    uint32_t count = 0;
    ASSERT_EQ(MV3D_RGBD_GetDeviceList(3, list.data(), 1, &count), MV3D_OK);
    // The reported 7 exceeds the room of 1, so a client that loops up to the count without also
    // checking its room would read past its list.
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(FieldAt<uint32_t>(&list[0], kType), 2u);
    EXPECT_EQ(FieldAt<unsigned char>(&list[1], 0), 0x5A);
    EXPECT_EQ(FieldAt<unsigned char>(&list[1], 271), 0x5A);
    uint32_t number = 0;
    ASSERT_EQ(MV3D_RGBD_GetDeviceNumber(3, &number), MV3D_OK);
    EXPECT_EQ(number, 1u) << "the count call still tells the truth";
}

TEST_F(DevicesTest, UnterminatedFillsEveryTextFieldAndTheRecordStillOpens) {
    Configure("unterminated=1;devices=net,usb");
    ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
    std::vector<Mv3dDeviceRecord> list(2);
    uint32_t count = 2;
    ASSERT_EQ(MV3D_RGBD_GetDeviceList(3, list.data(), 2, &count), MV3D_OK);
    for (const auto& r : list) {
        const std::pair<std::size_t, std::size_t> fields[] = {
            {kName, 112}, {kSerial, 32}, {kIp, 16}};
        for (auto [offset, width] : fields) {
            const char* p = reinterpret_cast<const char*>(&r) + offset;
            // No zero byte within the width means that reading the field as a C string would run
            // on into the next one, so readers must stop at the width.
            EXPECT_EQ(std::memchr(p, 0, width), nullptr) << "field at " << offset;
        }
    }
    // The compared prefix is exactly 11 characters; the other five of the field are left
    // unchecked.
    EXPECT_EQ(TextAt(&list[0], kIp, 16).substr(0, 11), "192.168.10.");
    Mv3dHandle handle = nullptr;
    // The serial number in this record fills all 32 bytes, so the lookup has to work without a
    // terminator.
    ASSERT_EQ(MV3D_RGBD_OpenDevice(&handle, &list[1]), MV3D_OK);
    EXPECT_EQ(MV3D_RGBD_CloseDevice(&handle), MV3D_OK);
}

TEST_F(DevicesTest, OpenFindsTheCameraBySerialNumberAndRefusesOthers) {
    Configure("devices=usb,net");
    ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
    std::vector<Mv3dDeviceRecord> list(2);
    uint32_t count = 2;
    ASSERT_EQ(MV3D_RGBD_GetDeviceList(3, list.data(), 2, &count), MV3D_OK);
    Mv3dHandle a = nullptr, b = nullptr, again = nullptr;
    ASSERT_EQ(MV3D_RGBD_OpenDevice(&a, &list[0]), MV3D_OK);
    ASSERT_EQ(MV3D_RGBD_OpenDevice(&b, &list[1]), MV3D_OK);
    EXPECT_NE(a, b);
    // A second open of the same record fails on state, not as an unknown camera, and the first
    // handle stays usable: it is closed successfully below.
    EXPECT_EQ(MV3D_RGBD_OpenDevice(&again, &list[0]), MV3D_E_STATE) << "already open";
    // A zeroed record matches neither camera, which gives the other error, no device.
    Mv3dDeviceRecord none{};
    EXPECT_EQ(MV3D_RGBD_OpenDevice(&again, &none), MV3D_E_NO_DEVICE);
    EXPECT_EQ(MV3D_RGBD_CloseDevice(&a), MV3D_OK);
    // Close takes the handle's address so that it can clear the caller's copy.
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(MV3D_RGBD_CloseDevice(&b), MV3D_OK);
}

} // namespace
} // namespace mv3d_test
