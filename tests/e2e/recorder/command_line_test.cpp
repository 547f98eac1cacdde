// The command line and the folder: what the recorder refuses before it
// touches the camera, and --force over an earlier recording.
#include "call_log.h"
#include "recorder_process.h"
#include "recording_check.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace varnel::record_test {
namespace {

// Compared whole, final newline included: after the message on the error output when a line is
// refused, and alone on the normal output for --help. A change to the program's usage text has to
// be made here too.
const std::string kUsage =
    "usage: varnel-record [--frames N | --seconds S] [--depth-scale U] [--force] DIR\n";
const char* const kSmall = "fps=0;depth=160x120;colour=320x240";

// An earlier recording of three frames in `dir`: the names CheckRecording gives
// (empty, with a failure, when the recorder did not end cleanly).
std::vector<std::string> RecordThreeFrames(const std::filesystem::path& dir,
                                           const std::filesystem::path& workingDir) {
    // The folder goes last, after the options, and no call log is asked for, so a log that a test
    // checks later can only come from its own run.
    const RecorderResult run =
        RunRecorder({.args = {"--frames", "3", dir.string()}, .sim = kSmall}, workingDir);
    EXPECT_TRUE(run.status.Clean()) << run.errors;
    // A failed EXPECT does not stop the caller, so callers assert that three names came back
    // before they rely on them.
    return run.status.Clean() ? CheckRecording(dir) : std::vector<std::string>{};
}

struct BadLine {
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<std::string> args; // "DIR" stands for a fresh folder
    // Without the "varnel-record: " prefix and the line end, which the test adds.
    std::string message;
};

// Values are given both as a separate argument and after "=". In SecondsMissing the option stands
// last, so that no argument follows it.
const BadLine kBadLines[] = {
    {"NoFolder", {"--frames", "3"}, "no folder given"},
    {"TwoFolders", {"DIR", "other"}, "more than one folder given"},
    {"UnknownOption", {"--fps", "30", "DIR"}, "unknown option --fps"},
    {"FramesAndSeconds",
     {"--frames", "3", "--seconds", "2", "DIR"},
     "--frames and --seconds cannot be used together"},
    {"ZeroFrames", {"--frames=0", "DIR"}, "--frames needs a whole number above 0, not '0'"},
    {"FramesNotANumber",
     {"--frames", "ten", "DIR"},
     "--frames needs a whole number above 0, not 'ten'"},
    {"NegativeSeconds", {"--seconds=-1", "DIR"}, "--seconds needs a number above 0, not '-1'"},
    {"SecondsMissing", {"DIR", "--seconds"}, "--seconds needs a value"},
    {"ZeroDepthScale",
     {"--depth-scale=0", "DIR"},
     "--depth-scale needs a number of units per metre above 0, not '0'"},
};

class RecorderCommandLine : public testing::TestWithParam<BadLine> {};

TEST_P(RecorderCommandLine, IsRefusedWithTheUsageBeforeTheCamera) {
    test::ScratchFolder scratch("varnel-record-args");
    // A copy, because the row is const and its "DIR" has to be replaced.
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
        // Only an argument that is exactly "DIR" is replaced; the "other" of TwoFolders is passed
        // on as it is.
        if (arg == "DIR") {
            arg = (scratch.Path() / "take").string();
        }
    }
    // Beside "take", not in it, so that a log could not bring that folder into being.
    const auto log = scratch.Path() / "calls.log";
    const RecorderResult run =
        RunRecorder({.args = args, .sim = kSmall, .callLog = log}, scratch.Path());
    // Exit code 2 marks a bad command line; the folder and camera failures below end with 1.
    EXPECT_EQ(run.status, (ExitStatus{true, 2, 0}));
    EXPECT_EQ(run.errors, "varnel-record: " + GetParam().message + "\n" + kUsage);
    EXPECT_FALSE(std::filesystem::exists(log)) << "the camera library was called";
    // The test never creates "take" itself, so finding it would mean the recorder made it before
    // refusing.
    EXPECT_FALSE(std::filesystem::exists(scratch.Path() / "take"));
}

INSTANTIATE_TEST_SUITE_P(Lines, RecorderCommandLine, testing::ValuesIn(kBadLines),
                         [](const testing::TestParamInfo<BadLine>& line) {
                             return std::string(line.param.name);
                         });

TEST(RecorderCommandLineHelp, PrintsTheUsageAndSucceeds) {
    test::ScratchFolder scratch("varnel-record-help");
    const RecorderResult run = RunRecorder({.args = {"--help"}}, scratch.Path());
    EXPECT_TRUE(run.status.Clean());
    EXPECT_EQ(run.output, kUsage);
    EXPECT_EQ(run.errors, "");
}

TEST(RecorderFolder, AFolderUnderAFileIsRefusedBeforeTheCamera) {
    test::ScratchFolder scratch("varnel-record-folder");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the recorder starts.
    std::ofstream(scratch.Path() / "file") << "not a folder";
    // The parent is a regular file, so creating the folder fails with the system's "Not a
    // directory", which ends the expected message.
    const auto dir = scratch.Path() / "file" / "take";
    const auto log = scratch.Path() / "calls.log";
    const RecorderResult run =
        RunRecorder({.args = {dir.string()}, .sim = kSmall, .callLog = log}, scratch.Path());
    EXPECT_EQ(run.status, (ExitStatus{true, 1, 0}));
    EXPECT_EQ(run.errors, "varnel-record: cannot create " + dir.string() + ": Not a directory\n");
    EXPECT_FALSE(std::filesystem::exists(log)) << "the camera library was called";
}

TEST(RecorderFolder, AnEarlierRecordingIsKeptUnlessForced) {
    test::ScratchFolder scratch("varnel-record-force");
    const auto dir = scratch.Path() / "take";
    const std::vector<std::string> first = RecordThreeFrames(dir, scratch.Path());
    ASSERT_EQ(first.size(), 3u);

    // Given to the refused run only: the first recording does use the camera.
    const auto log = scratch.Path() / "calls.log";
    const RecorderResult refused = RunRecorder(
        {.args = {"--frames", "2", dir.string()}, .sim = kSmall, .callLog = log}, scratch.Path());
    EXPECT_EQ(refused.status, (ExitStatus{true, 1, 0}));
    EXPECT_EQ(refused.errors, "varnel-record: " + dir.string() +
                                  " is not empty (--force records into it anyway)\n");
    EXPECT_FALSE(std::filesystem::exists(log)) << "the camera library was called";
    EXPECT_EQ(CheckRecording(dir), first);

    // Two frames instead of three, so the count tells the outcomes apart: 2 when replaced, 3 when
    // left alone, 5 when mixed.
    const RecorderResult forced = RunRecorder(
        {.args = {"--force", "--frames", "2", dir.string()}, .sim = kSmall}, scratch.Path());
    EXPECT_TRUE(forced.status.Clean()) << forced.errors;
    const std::vector<std::string> second = CheckRecording(dir);
    EXPECT_EQ(second.size(), 2u) << "the earlier frames are mixed into the new recording";
    // Names are compared as text: the first new one must sort after the last old one, so the two
    // counted are not leftovers.
    EXPECT_GT(second.front(), first.back());
}

// --force replaces the earlier recording only once the new one has a frame:
// a camera that cannot be opened or started, or that sends nothing, leaves
// the earlier one as it was.
TEST(RecorderFolder, AForcedRecordingThatGetsNoFrameKeepsTheEarlierOne) {
    test::ScratchFolder scratch("varnel-record-force-fails");
    const auto dir = scratch.Path() / "take";
    const std::vector<std::string> first = RecordThreeFrames(dir, scratch.Path());
    ASSERT_EQ(first.size(), 3u);
    std::ifstream description(dir / "description.txt");
    // Stream iterators keep spaces and line ends, so this is the file's exact text.
    const std::string described(std::istreambuf_iterator<char>(description), {});

    // Each setting is put before the common ones, as in "fail=Start;fps=0;...". All four runs use
    // the same folder in turn, so each one starts from what the failed run before it left.
    for (const char* sim : {"devices=", "fail=OpenDevice", "fail=Start", "layout=none"}) {
        // Without --force the run would be refused for the folder not being empty, also with
        // status 1 and the recording kept, and the test would pass without trying the camera.
        const RecorderResult run = RunRecorder({.args = {"--force", "--frames", "2", dir.string()},
                                                .sim = std::string(sim) + ";" + kSmall},
                                               scratch.Path());
        EXPECT_EQ(run.status, (ExitStatus{true, 1, 0})) << sim << "\n" << run.errors;
        EXPECT_EQ(CheckRecording(dir), first) << sim;
        std::ifstream after(dir / "description.txt");
        // Catches a description rewritten for the failed run even where the frames are untouched.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), {}), described) << sim;
    }
}

} // namespace
} // namespace varnel::record_test
