// MV3D_SIM as the library reads it: malformed items are refused with one line
// naming them, well-formed ones are taken, blanks and empty items are ignored.
#include "sim_fixture.h"

namespace mv3d_test {
namespace {

// The tests set a scenario string with Configure and then call Initialize, which is the point
// where the string is parsed, so that order matters. Two parameterised suites run one string per
// process state: the first expects a refusal that leaves the library uninitialised, the second
// expects plain acceptance. The remaining tests check how a refused item is printed and that a
// later Initialize picks up a changed string.
class MalformedConfig : public SimTest, public testing::WithParamInterface<const char*> {};

TEST_P(MalformedConfig, InitializeFailsAndNamesTheItem) {
    const std::string item = GetParam();
    // The bad item sits between two good ones, so only it can cause the refusal. For
    // "devices=usb,,net" the valid devices item that follows must not hide the earlier error.
    Configure("fps=10;" + item + ";devices=usb");
    const auto log = LogFile();
    testing::internal::CaptureStderr();
    EXPECT_EQ(MV3D_RGBD_Initialize(), MV3D_E_CONFIG);
    const std::string err = testing::internal::GetCapturedStderr();
    // The quotes are part of the search: for the item "fps", a message that merely mentions fps
    // somewhere would not match.
    EXPECT_NE(err.find("'" + item + "'"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(varnel::test::ReadCallLogLines(log), std::vector<std::string>{"Initialize -7"});
    uint32_t count = 0;
    // A refused Initialize must not leave the library half up, so the next call still reports the
    // wrong state.
    EXPECT_EQ(MV3D_RGBD_GetDeviceNumber(3, &count), MV3D_E_STATE);
}

// Many values sit just outside a limit whose inner side is in the well-formed list: fps=1001
// against 1000, 8193 against 8192, an odd colour width of 641 against 2.
INSTANTIATE_TEST_SUITE_P(
    Items, MalformedConfig,
    testing::Values("fps", "=5", "colour", "speed=3", "devices=usb,,net", "devices=firewire",
                    "fail=Open", "fail=MV3D_RGBD_Start", "fail=Start:", "fail=Start:0",
                    "fail=Start:x", "fail=", "delay=Start", "delay=Start:-1", "delay=Fetch:5",
                    "frames=-1", "frames=", "frames=1.5", "frames=+3", "unplug=-2", "fps=-1",
                    "fps=abc", "fps=nan", "fps=inf", "fps=1001", "fps=1e-300", "fps=0.001",
                    "fps=1e300", "fps=-0.0001", "depth=0x480", "depth=640x0", "depth=8193x10",
                    "depth=10x8193", "depth=640", "depth=-640x480", "colour=641x480", "colour=axb",
                    "layout=", "layout=depth,ir",
                    "layout=depth,depth,depth,depth,depth,depth,depth,depth,depth,depth,depth",
                    "unterminated=2", "unterminated=yes", "listcount=-1", "version=1.2",
                    "version=1.2.3.4", "version=1.-2.3", "version=a.b.c", "source="));

TEST_F(SimTest, ControlBytesInABadItemStayOnOneLine) {
    Configure("fps=1\n2\x01");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MV3D_RGBD_Initialize(), MV3D_E_CONFIG);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The newline and the 0x01 byte each become one question mark, which keeps the message on a
    // single line.
    EXPECT_NE(err.find("'fps=1?2?'"), std::string::npos) << err;
}

class WellFormedConfig : public SimTest, public testing::WithParamInterface<const char*> {};

TEST_P(WellFormedConfig, InitializeTakesIt) {
    Configure(GetParam());
    EXPECT_EQ(MV3D_RGBD_Initialize(), MV3D_OK) << GetParam();
}

// An empty value is fine for devices, meaning no cameras, though frames, layout and source refuse
// one. A repeated key is accepted too; which value wins is not checked here.
INSTANTIATE_TEST_SUITE_P(Items, WellFormedConfig,
                         testing::Values("", ";;", " fps = 15 ; devices = net , usb ;",
                                         "devices=", "fps=0", "fps=12.5", "fps=1000", "fps=0.01",
                                         "depth=8192x8192;colour=2x1", "colour=1280X720",
                                         "fail=Start,FetchFrame:-5,Release:7",
                                         "delay=FetchFrame:0,Stop:10", "frames=0",
                                         "unplug=4294967295", "layout=none", "unterminated=0",
                                         "listcount=0", "version=0.0.0", "fps=5;fps=6"));

TEST_F(SimTest, ConfigurationIsReadAgainAtEachInitialize) {
    Configure("devices=usb,usb,usb");
    ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
    uint32_t count = 0;
    ASSERT_EQ(MV3D_RGBD_GetDeviceNumber(3, &count), MV3D_OK);
    EXPECT_EQ(count, 3u);
    ASSERT_EQ(MV3D_RGBD_Release(), MV3D_OK);
    Configure("devices=net");
    ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
    ASSERT_EQ(MV3D_RGBD_GetDeviceNumber(3, &count), MV3D_OK);
    // One camera, not three, shows that the second Initialize dropped the first scenario.
    EXPECT_EQ(count, 1u);
}

} // namespace
} // namespace mv3d_test
