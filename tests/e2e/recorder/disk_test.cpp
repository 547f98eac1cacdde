// A disk that fills up during the recording: the recorder stops with one line
// naming the file and the reason, keeps every frame completed before (with
// index files listing exactly those), releases the camera and fails.
#include "call_log.h"
#include "recorder_process.h"
#include "recording_check.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <sys/mount.h>
#include <utility>
#include <vector>

namespace varnel::record_test {
namespace {

// A small file system of its own, where this process may mount one.
class TinyDisk {
public:
    TinyDisk(const std::filesystem::path& at, const char* size) : m_path(at) {
        std::filesystem::create_directories(at);
        const std::string options = std::string("size=") + size + ",mode=0755";
        m_mounted = mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~TinyDisk() {
        if (m_mounted) {
            umount2(m_path.c_str(), MNT_DETACH);
        }
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;
    bool Mounted() const { return m_mounted; }

private:
    std::filesystem::path m_path;
    bool m_mounted = false;
};

// What every way of running out of room must leave behind.
void CheckStoppedWhole(const RecorderResult& run, const std::filesystem::path& dir,
                       const std::filesystem::path& log) {
    EXPECT_EQ(run.status, (ExitStatus{true, 1, 0})) << run.errors;
    const std::vector<std::string> lines = RawLines(run.errors);
    ASSERT_FALSE(lines.empty());
    const std::regex kStopped(
        "varnel-record: cannot write " + dir.string() +
        R"(/(rgb|depth)/\d{10}\.\d{6}\.png: No space left on device; stopped, the frames written before it are kept\n)");
    EXPECT_TRUE(std::regex_match(lines.back(), kStopped)) << lines.back();
    const auto summary = FindSummary(run.errors);
    ASSERT_TRUE(summary) << run.errors;

    const std::vector<std::string> stamps = CheckRecording(dir);
    EXPECT_EQ(summary->written, stamps.size());
    EXPECT_EQ(test::FoldRepeats(test::ReadCallLog(log)), kWholeSession);
    if (!stamps.empty()) {
        EXPECT_TRUE(Replayable(dir));
    }
}

TEST(RecorderDisk, AFullDiskStopsTheRecordingAndKeepsWhatIsWritten) {
    test::ScratchFolder scratch("varnel-record-disk");
    const auto mountPoint = scratch.Path() / "disk";
    const TinyDisk disk(mountPoint, "3m");
    const auto dir = mountPoint / "take";
    const auto log = scratch.Path() / "calls.log";
    RecorderLaunch launch{
        .args = {dir.string()}, .sim = "fps=0;depth=320x240;colour=640x480", .callLog = log};
    if (!disk.Mounted()) {
        // No right to mount here: the same failure from the writer, after a
        // few frames, in the tests' build of the program.
        std::printf("cannot mount a tmpfs here; the PNG writer fails instead\n");
        launch.program = RecorderWithSeams();
        launch.environment = {{"VARNEL_RECORD_FAIL_AFTER", "20"}};
    }
    const RecorderResult run = RunRecorder(launch, scratch.Path());
    CheckStoppedWhole(run, dir, log);
    EXPECT_GT(CheckRecording(dir).size(), 0u);
}

// A writer that fails part-way, in the tests' build of the program, at moments
// a real disk can pick too.
struct WriterFailure {
    const char* name;
    std::vector<std::string> options = {}; // before the folder
    std::string sim;
    std::vector<std::pair<std::string, std::string>> environment;
    std::size_t maxFrames; // the most frames that can be whole on disk
};

void PrintTo(const WriterFailure& row, std::ostream* out) {
    *out << row.name;
}

const WriterFailure kWriterFailures[] = {
    // An odd number of pictures written before the failure: some frame has one
    // file on disk and not the other, and that file must go.
    {.name = "AFrameHalfWrittenLeavesNoFile",
     .sim = "fps=30;depth=160x120;colour=320x240",
     .environment = {{"VARNEL_RECORD_FAIL_AFTER", "5"}},
     .maxFrames = 2},
    // All frames asked for are queued before the first write fails: the failure
    // still ends the program with its line and status.
    {.name = "AFailureWhileTheQueueIsWrittenOutStillFails",
     .options = {"--frames", "3"},
     .sim = "fps=0;depth=160x120;colour=320x240",
     .environment = {{"VARNEL_RECORD_FAIL_AFTER", "4"}, {"VARNEL_RECORD_WRITE_DELAY_MS", "100"}},
     .maxFrames = 2},
};

class RecorderWriterFailure : public testing::TestWithParam<WriterFailure> {};

TEST_P(RecorderWriterFailure, StopsTheRecordingAndKeepsWhatIsWritten) {
    const WriterFailure& row = GetParam();
    test::ScratchFolder scratch("varnel-record-fails");
    const auto dir = scratch.Path() / "take";
    const auto log = scratch.Path() / "calls.log";
    std::vector<std::string> args = row.options;
    args.push_back(dir.string());
    const RecorderResult run = RunRecorder({.program = RecorderWithSeams(),
                                            .args = args,
                                            .sim = row.sim,
                                            .callLog = log,
                                            .environment = row.environment},
                                           scratch.Path());
    CheckStoppedWhole(run, dir, log);
    EXPECT_LE(CheckRecording(dir).size(), row.maxFrames);
}

INSTANTIATE_TEST_SUITE_P(Rows, RecorderWriterFailure, testing::ValuesIn(kWriterFailures),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace varnel::record_test
