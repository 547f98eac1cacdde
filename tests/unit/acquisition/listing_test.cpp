#include "worker_fixture.h"

#include <gmock/gmock.h>

#include "mv3d_rgbd.h"

#include <regex>

namespace {

using testing::ElementsAre;
using testing::MatchesRegex;

// The console lines between the version and the open, i.e. the camera list.
std::vector<std::string> ListedLines(const std::vector<std::string>& lines) {
    std::vector<std::string> listed;
    for (const std::string& line : lines) {
        if (line.rfind("Index[", 0) == 0 || line.rfind("Unknow Device type", 0) == 0) {
            listed.push_back(line);
        }
    }
    return listed;
}

struct ListingRow {
    const char* name;
    const char* devices;
    std::vector<std::string> patterns; // one regex per listed line, in order
};

void PrintTo(const ListingRow& row, std::ostream* os) {
    *os << row.name;
}

const std::vector<ListingRow> kListingRows = {
    {"Usb", "usb", {R"(Index\[0\]\. SerialNum\[\w+\] UsbProtocol\[\d+\] Name\[[^\]]+\]\.\r\n)"}},
    {"Network",
     "net",
     {R"(Index\[0\]\. SerialNum\[\w+\] IP\[\d+\.\d+\.\d+\.\d+\] Name\[[^\]]+\]\.\r\n)"}},
    // Both type bits: a network camera reached over USB is listed with its address.
    {"BothTypeBits",
     "netusb",
     {R"(Index\[0\]\. SerialNum\[\w+\] IP\[\d+\.\d+\.\d+\.\d+\] Name\[[^\]]+\]\.\r\n)"}},
    {"UnknownType", "unknown", {R"(Unknow Device type 0\n)"}},
    {"TwoCameras",
     "usb,net",
     {R"(Index\[0\]\. SerialNum\[\w+\] UsbProtocol\[\d+\] Name\[[^\]]+\]\.\r\n)",
      R"(Index\[1\]\. SerialNum\[\w+\] IP\[\d+\.\d+\.\d+\.\d+\] Name\[[^\]]+\]\.\r\n)"}},
};

class ListingTest : public WorkerTest, public testing::WithParamInterface<ListingRow> {};

TEST_P(ListingTest, ListsEveryCameraAndOpensTheFirst) {
    const ListingRow& row = GetParam();
    Configure(std::string("devices=") + row.devices);
    Start(0);
    StopAndJoin();
    const std::vector<std::string> listed = ListedLines(ConsoleLines());
    ASSERT_EQ(listed.size(), row.patterns.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_TRUE(std::regex_match(listed[i], std::regex(row.patterns[i]))) << listed[i];
    }
    EXPECT_THAT(CallLog(), testing::Contains(MatchesRegex("OpenDevice .*")));
}

INSTANTIATE_TEST_SUITE_P(Devices, ListingTest, testing::ValuesIn(kListingRows),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(WorkerTest, TwoCamerasHaveDistinctSerialNumbers) {
    Configure("devices=usb,usb");
    Start(0);
    StopAndJoin();
    const std::vector<std::string> listed = ListedLines(ConsoleLines());
    ASSERT_EQ(listed.size(), 2u);
    const std::regex serial(R"(SerialNum\[(\w+)\])");
    std::smatch first;
    std::smatch second;
    ASSERT_TRUE(std::regex_search(listed[0], first, serial));
    ASSERT_TRUE(std::regex_search(listed[1], second, serial));
    EXPECT_NE(first[1], second[1]);
}

// No camera: nothing to list and nothing to open; the library is still released.
TEST_F(WorkerTest, NoCameraMakesNoListOrOpenCall) {
    Configure("devices=");
    Start(1);
    StopAndJoin();
    EXPECT_THAT(ConsoleLines(), ElementsAre("Thread running...\n", "DLL: 1.0.0\n",
                                            "ERR GetDeviceNumber() zero\n", "Thread exit...\n"));
    EXPECT_THAT(CallLog(),
                ElementsAre("Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "Release 0"));
}

// The version fields are unsigned: the largest the library can give is
// printed as given, in the line's own shape, not as -1 through a signed format.
TEST_F(WorkerTest, LargestVersionIsPrintedUnsigned) {
    Configure("devices=;version=4294967295.2147483648.7");
    Start(1);
    StopAndJoin();
    EXPECT_THAT(ConsoleLines(), testing::Contains("DLL: 4294967295.2147483648.7\n"));
}

// Text fields that fill their whole field are printed up to the field's end,
// never past it (ASan would see a read beyond the record).
TEST_F(WorkerTest, UnterminatedFieldsArePrintedUpToTheirEnd) {
    Configure("devices=usb,net;unterminated=1");
    Start(0);
    StopAndJoin();
    const std::vector<std::string> listed = ListedLines(ConsoleLines());
    ASSERT_EQ(listed.size(), 2u);
    const auto fieldOf = [](const std::string& line, const std::string& label) {
        std::smatch match;
        std::regex_search(line, match, std::regex(label + R"(\[([^\]]*)\])"));
        return match.size() > 1 ? match[1].str() : std::string();
    };
    EXPECT_EQ(fieldOf(listed[0], "SerialNum").size(), sizeof(Mv3dDeviceRecord::serialNumber));
    EXPECT_EQ(fieldOf(listed[0], "Name").size(), sizeof(Mv3dDeviceRecord::name));
    EXPECT_EQ(fieldOf(listed[1], "IP").size(), sizeof(Mv3dDeviceRecord::ipAddress));
}

// A library that reports more records than it was given room for: only the
// records that exist are listed, and the first is still opened.
TEST_F(WorkerTest, OverReportingListCallListsOnlyExistingRecords) {
    Configure("devices=usb;listcount=7");
    Start(0);
    StopAndJoin();
    EXPECT_EQ(ListedLines(ConsoleLines()).size(), 1u);
    EXPECT_THAT(CallLog(), testing::Contains("OpenDevice 0"));
}

} // namespace
