// description.txt against what the camera sent and what was written: the
// camera, each stream's size, the depth unit, the frames written, those the
// recorder dropped and those the camera dropped (gaps in its frame numbers,
// seen here in the files' times: the simulated camera stamps frame n with its
// due time, n / fps after the start, and the files' times keep the stamps'
// advance).
#include "recorder_process.h"
#include "recording_check.h"
#include "test_folders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>

namespace varnel::record_test {
namespace {

std::map<std::string, std::string> ReadDescription(const std::filesystem::path& file) {
    std::map<std::string, std::string> fields;
    std::ifstream in(file);
    std::string line;
    EXPECT_TRUE(std::getline(in, line) && line.starts_with("# ")) << "no comment line first";
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) {
            ADD_FAILURE() << "not 'key: value': '" << line << "'";
            continue;
        }
        EXPECT_TRUE(fields.emplace(line.substr(0, colon), line.substr(colon + 2)).second) << line;
    }
    return fields;
}

double Seconds(const std::string& stamp) {
    return std::stod(stamp);
}

// Frames the camera numbered between two written ones that were not fetched.
unsigned long long GapsBetween(const std::vector<std::string>& stamps, double fps) {
    unsigned long long gaps = 0;
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        gaps += static_cast<unsigned long long>(
                    std::llround((Seconds(stamps[i]) - Seconds(stamps[i - 1])) * fps)) -
                1;
    }
    return gaps;
}

struct DescribedRun {
    const char* name;
    std::vector<std::string> options;
    std::string sim;
    std::vector<std::pair<std::string, std::string>> environment = {};
    std::map<std::string, std::string> fields = {}; // fields with a fixed value
    double fps = 0;                                 // > 0: camera gaps counted from the times
    bool recorderDrops = false;                     // the recorder must drop frames
};

void PrintTo(const DescribedRun& row, std::ostream* out) {
    *out << row.name;
}

const DescribedRun kRuns[] = {
    // Fetches slower than the camera: it loses a frame or two before each.
    {.name = "CameraGaps",
     .options = {"--frames", "12"},
     .sim = "fps=10;delay=FetchFrame:250;depth=160x120;colour=320x240",
     .fields = {{"depth_size", "160x120"},
                {"colour_size", "320x240"},
                {"depth_units_per_metre", "1000"},
                {"frames_written", "12"},
                {"frames_dropped_by_recorder", "0"}},
     .fps = 10},
    // Writers far too slow for the camera (about 7 frames a second from four
    // threads, even where the camera itself is slowed by a sanitizer): the
    // recorder drops frames.
    {.name = "RecorderDrops",
     .options = {"--seconds", "2", "--depth-scale", "5000"},
     .sim = "fps=30;depth=320x240;colour=480x360",
     .environment = {{"VARNEL_RECORD_WRITE_DELAY_MS", "300"}},
     .fields = {{"depth_size", "320x240"},
                {"colour_size", "480x360"},
                {"depth_units_per_metre", "5000"}},
     .recorderDrops = true},
    {.name = "DepthOnly",
     .options = {"--frames", "3"},
     .sim = "fps=30;layout=depth;depth=160x120",
     .fields = {{"depth_size", "160x120"}, {"colour_size", "none"}, {"frames_written", "3"}}},
};

class RecorderDescription : public testing::TestWithParam<DescribedRun> {};

TEST_P(RecorderDescription, SaysWhatTheRecordingHolds) {
    const DescribedRun& row = GetParam();
    test::ScratchFolder scratch("varnel-record-described");
    const auto dir = scratch.Path() / "take";
    std::vector<std::string> args = row.options;
    args.push_back(dir.string());
    const auto before = std::chrono::system_clock::now();
    const RecorderResult run = RunRecorder({.program = RecorderWithSeams(),
                                            .args = args,
                                            .sim = row.sim,
                                            .environment = row.environment},
                                           scratch.Path());
    const auto after = std::chrono::system_clock::now();
    ASSERT_TRUE(run.status.Clean()) << run.status << "\n" << run.errors;
    const auto summary = FindSummary(run.errors);
    ASSERT_TRUE(summary) << run.errors;

    std::map<std::string, std::string> fields = ReadDescription(dir / "description.txt");
    EXPECT_EQ(fields["state"], "ended");
    EXPECT_TRUE(std::regex_match(fields["program"], std::regex(R"(varnel-record \d+(\.\d+)+)")))
        << fields["program"];
    EXPECT_EQ(fields["camera_model"], "Varnel Sim RGBD USB 0");
    EXPECT_EQ(fields["camera_serial"], "VS00000001");
    EXPECT_EQ(fields["registered"], "no");
    const double started = Seconds(fields["started_timestamp"]);
    EXPECT_GE(started, std::chrono::duration<double>(before.time_since_epoch()).count() - 0.001);
    EXPECT_LE(started, std::chrono::duration<double>(after.time_since_epoch()).count());
    EXPECT_TRUE(std::regex_match(fields["started"],
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)")))
        << fields["started"];
    for (const auto& [key, value] : row.fields) {
        EXPECT_EQ(fields[key], value) << key;
    }

    std::vector<std::string> stamps;
    if (fields["colour_size"] == "none") {
        EXPECT_FALSE(std::filesystem::is_empty(dir / "depth"));
        stamps.resize(FilesIn(dir / "depth").size());
    } else {
        stamps = CheckRecording(dir);
    }
    EXPECT_EQ(fields["frames_written"], std::to_string(stamps.size()));
    EXPECT_EQ(fields["frames_written"], std::to_string(summary->written));
    EXPECT_EQ(fields["frames_dropped_by_recorder"], std::to_string(summary->dropped));
    if (row.recorderDrops) {
        EXPECT_GT(summary->dropped, 0u);
    }
    if (row.fps > 0) {
        const unsigned long long gaps = GapsBetween(stamps, row.fps);
        EXPECT_GT(gaps, 0u) << "the camera dropped nothing: the row shows nothing";
        EXPECT_EQ(fields["frames_dropped_by_camera"], std::to_string(gaps));
    }
    EXPECT_EQ(fields.size(), 13u) << "a field more or less than the README lists";
}

INSTANTIATE_TEST_SUITE_P(Runs, RecorderDescription, testing::ValuesIn(kRuns),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace varnel::record_test
