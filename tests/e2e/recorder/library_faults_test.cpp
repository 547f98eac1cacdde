// Every camera-library call refused in turn: the recorder prints the viewer's
// "ERR ..." line for it, releases what it had acquired and fails; a refusal
// after streaming began still leaves the frames recorded until then.
#include "call_log.h"
#include "recorder_process.h"
#include "recording_check.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <regex>

namespace varnel::record_test {
namespace {

const std::string kDll = "DLL: 1.0.0\n";
// The viewer's line, ended as every line of the recorder's standard error is.
const std::string kCamera =
    "Index[0]. SerialNum[VS00000001] UsbProtocol[300] Name[Varnel Sim RGBD USB 0].\n";
const std::vector<std::string> kUpToStart = {"Initialize 0",      "GetSDKVersion 0",
                                             "GetDeviceNumber 0", "GetDeviceList 0",
                                             "OpenDevice 0",      "Start 0"};

std::vector<std::string> UpToStartThen(std::vector<std::string> rest) {
    std::vector<std::string> calls = kUpToStart;
    calls.insert(calls.end(), rest.begin(), rest.end());
    return calls;
}

struct Fault {
    const char* name;
    std::string sim;
    std::vector<std::string> lines; // "summary N" stands for the summary line with N written
    std::vector<std::string> calls; // the call log, repeats folded
    int framesKept = -1;            // frames of the recording left; -1: no index files
};

// The summary line's fps varies; the rest of it is compared.
std::vector<std::string> Normalised(const std::string& errors) {
    static const std::regex kSummary(
        R"((\d+) frames written, \d+\.\d fps, backlog 0, dropped 0\n)");
    std::vector<std::string> lines;
    for (const std::string& line : RawLines(errors)) {
        std::smatch m;
        lines.push_back(std::regex_match(line, m, kSummary) ? "summary " + m[1].str() : line);
    }
    return lines;
}

const Fault kFaults[] = {
    {"Initialize", "fail=Initialize", {"ERR RGBD_Initialize()\n"}, {"Initialize -1"}},
    {"GetSDKVersion",
     "fail=GetSDKVersion",
     {"ERR RGBD_GetSDKVersion()\n"},
     {"Initialize 0", "GetSDKVersion -1", "Release 0"}},
    {"GetDeviceNumber",
     "fail=GetDeviceNumber:-3",
     {kDll, "ERR GetDeviceNumber() zero\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber -3", "Release 0"}},
    {"NoCamera",
     "devices=",
     {kDll, "ERR GetDeviceNumber() zero\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "Release 0"}},
    {"GetDeviceList",
     "fail=GetDeviceList",
     {kDll, "ERR OpenDevice()\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList -1", "Release 0"}},
    {"OpenDevice",
     "fail=OpenDevice",
     {kDll, kCamera, "ERR OpenDevice()\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0", "OpenDevice -1",
      "Release 0"}},
    {"Start",
     "fail=Start",
     {kDll, kCamera, "ERR Start()\n"},
     {"Initialize 0", "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0", "OpenDevice 0",
      "Start -1", "CloseDevice 0", "Release 0"}},
    // Refused fetches are tried again, as in the viewer, until the camera has
    // been silent for the viewer's fetch timeout of 5 s.
    {"FetchFrame",
     "fail=FetchFrame",
     {kDll, kCamera, "summary 0", "ERR FetchFrame()\n"},
     UpToStartThen({"FetchFrame -1", "Stop 0", "CloseDevice 0", "Release 0"})},
    // The camera gone after two of the three frames: every call on it fails
    // from then on, and the two frames stay recorded.
    {"Unplugged",
     "unplug=2",
     {kDll, kCamera, "summary 2", "ERR FetchFrame()\n", "ERR stop()\n", "ERR CloseDevice()\n"},
     UpToStartThen({"FetchFrame 0", "FetchFrame -6", "Stop -6", "CloseDevice -6", "Release 0"}),
     2},
    {"Stop",
     "fail=Stop",
     {kDll, kCamera, "summary 3", "ERR stop()\n"},
     UpToStartThen({"FetchFrame 0", "Stop -1", "CloseDevice 0", "Release 0"}),
     3},
    {"CloseDevice",
     "fail=CloseDevice",
     {kDll, kCamera, "summary 3", "ERR CloseDevice()\n"},
     UpToStartThen({"FetchFrame 0", "Stop 0", "CloseDevice -1", "Release 0"}),
     3},
    {"Release",
     "fail=Release",
     {kDll, kCamera, "summary 3", "ERR Release()\n"},
     UpToStartThen({"FetchFrame 0", "Stop 0", "CloseDevice 0", "Release -1"}),
     3},
};

class RecorderLibraryFault : public testing::TestWithParam<Fault> {};

TEST_P(RecorderLibraryFault, PrintsTheViewersLineReleasesAndFails) {
    const Fault& fault = GetParam();
    test::ScratchFolder scratch("varnel-record-fault");
    const auto dir = scratch.Path() / "take";
    const auto log = scratch.Path() / "calls.log";
    const RecorderResult run =
        RunRecorder({.args = {"--frames", "3", dir.string()},
                     .sim = fault.sim + ";fps=30;depth=160x120;colour=320x240",
                     .callLog = log},
                    scratch.Path());
    EXPECT_EQ(run.status, (ExitStatus{true, 1, 0})) << run.errors;
    EXPECT_EQ(Normalised(run.errors), fault.lines);
    EXPECT_EQ(test::FoldRepeats(test::ReadCallLog(log)), fault.calls);
    if (fault.framesKept < 0) {
        EXPECT_FALSE(std::filesystem::exists(dir / "rgb.txt"));
    } else {
        EXPECT_EQ(CheckRecording(dir).size(), static_cast<std::size_t>(fault.framesKept));
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, RecorderLibraryFault, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& fault) {
                             return std::string(fault.param.name);
                         });

// A recording that never got a frame with a picture has failed, however it
// was to end: refused fetches for the seconds asked, or frames that hold
// nothing to record, which are silence as much as no frame at all.
struct NoPicture {
    const char* name;
    std::vector<std::string> options;
    std::string sim;
};

const NoPicture kNoPictures[] = {
    {"RefusedFetchesForTheSecondsAsked", {"--seconds", "2"}, "fail=FetchFrame"},
    {"FramesOfAnotherKindOnly", {"--frames", "10"}, "layout=other"},
    {"FramesWithoutEntries", {"--frames", "10"}, "layout=none"},
};

class RecorderWithoutPictures : public testing::TestWithParam<NoPicture> {};

TEST_P(RecorderWithoutPictures, FailsWithTheViewersFetchLineAndLeavesNoRecording) {
    const NoPicture& row = GetParam();
    test::ScratchFolder scratch("varnel-record-nopicture");
    const auto dir = scratch.Path() / "take";
    std::vector<std::string> args = row.options;
    args.push_back(dir.string());
    const RecorderResult run = RunRecorder(
        {.args = args, .sim = row.sim + ";fps=30;depth=160x120;colour=320x240"}, scratch.Path());
    EXPECT_EQ(run.status, (ExitStatus{true, 1, 0})) << run.errors;
    EXPECT_EQ(Normalised(run.errors),
              (std::vector<std::string>{kDll, kCamera, "summary 0", "ERR FetchFrame()\n"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "rgb.txt"));
}

INSTANTIATE_TEST_SUITE_P(Rows, RecorderWithoutPictures, testing::ValuesIn(kNoPictures),
                         [](const testing::TestParamInfo<NoPicture>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
} // namespace varnel::record_test
