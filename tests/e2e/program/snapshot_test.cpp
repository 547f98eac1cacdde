// Snapshots at the edges of the program's life: a close right after "Save Bmp" still writes
// both files before the program ends, so does a display lost under a backlog on a slow disk,
// and a kill while a large snapshot is being written leaves no partial file under a
// snapshot's name.
#include "scenario.h"
#include "slow_disk.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/inotify.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>

namespace varnel::e2e {
namespace {

using namespace text;

const std::vector<std::string> kStreamed = {kStarting, kThreadRunning, kDll, kUsbCamera,
                                            kStop,     kThreadExit,    kBye};

// A recording of large natural pictures: a real frame scaled up to 7680 x 4320 colour and
// 1280 x 720 depth. Its colour snapshot takes the writer longer than the program takes to
// end after a close request, so a program that did not wait for its writer would lose it.
class LargeRecording {
public:
    LargeRecording() {
        const std::filesystem::path from = std::filesystem::path(VARNEL_RGBD_DATA) / "redwood";
        std::filesystem::create_directories(m_dir.Path() / "rgb");
        std::filesystem::create_directories(m_dir.Path() / "depth");
        cv::Mat colour;
        cv::resize(cv::imread((from / "rgb" / "00000.jpg").string()), colour, {7680, 4320});
        cv::imwrite((m_dir.Path() / "rgb" / "00000.jpg").string(), colour);
        cv::Mat depth;
        cv::resize(cv::imread((from / "depth" / "00000.png").string(), cv::IMREAD_UNCHANGED), depth,
                   {1280, 720}, 0, 0, cv::INTER_NEAREST);
        cv::imwrite((m_dir.Path() / "depth" / "00000.png").string(), depth);
    }
    std::string Sim() const { return "fps=5;source=" + m_dir.Path().string(); }

private:
    test::ScratchFolder m_dir{"varnel-e2e-large"};
};

// Made once for the executable, removed at its end.
const LargeRecording& Large() {
    static const LargeRecording recording;
    return recording;
}

// Temporary files beside the snapshots: hidden, ending in ".tmp".
bool IsTemporary(const std::string& name) {
    return name.starts_with(".") && name.ends_with(".tmp");
}

// Every name in the folder, hidden ones included.
std::vector<std::string> AllNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Snapshots, CloseRightAfterSaveStillWritesBothFiles) {
    const Scenario row{.name = "CloseRightAfterSave", .sim = Large().Sim()};
    Session session(row);
    ASSERT_TRUE(session.WaitForDialog(After(20s))) << session.Transcript();
    Program& program = session.RunningProgram();
    ASSERT_TRUE(program.WaitForReadouts(3, After(20s))) << session.Transcript();

    const std::string earliest = BaseNameAt(std::chrono::system_clock::now());
    ASSERT_TRUE(session.ClickSaveButton());
    ASSERT_TRUE(session.RequestDialogClose());
    const auto status = program.WaitForExit(After(30s));
    const std::string latest = BaseNameAt(std::chrono::system_clock::now());
    ASSERT_TRUE(status) << "still running\n" << session.Transcript();
    EXPECT_EQ(*status, (ExitStatus{.exited = true, .code = 0, .signal = 0}));
    EXPECT_EQ(WithoutReadouts(program.Lines()), kStreamed) << session.Transcript();
    EXPECT_EQ(program.Errors(), "");

    // Both files, whole, of one request, and nothing else.
    const std::vector<std::string> names = AllNames(session.WorkingDirectory());
    ASSERT_EQ(names.size(), 2u) << session.Transcript();
    static const std::regex kColourName(R"((\d{6}-\d{6})\.png)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(names[1], m, kColourName)) << names[1];
    const std::string base = m[1].str();
    EXPECT_EQ(names[0], base + "-dep.png");
    EXPECT_LE(earliest, base);
    EXPECT_GE(latest, base);
    const auto snapshot = WaitForSnapshot(session.WorkingDirectory(), After(1s));
    ASSERT_TRUE(snapshot) << "the files are not whole PNG files";
    EXPECT_EQ(snapshot->colour.size(), session.ColourSize());
    EXPECT_EQ(snapshot->depth.size(), session.DepthSize());
}

std::vector<std::string> ErrorLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Six saves a second apart on a disk whose every fsync is held 2 s, and the display killed
// while they are being written: more than 10 s of writing is left, so the program says so,
// writes every file whole under its name, and only then ends, with status 1.
TEST(Snapshots, LostDisplayStillWritesEverySnapshotAskedFor) {
    constexpr int kSaves = 6;
    const Scenario row{.name = "LostDisplayWhileWriting",
                       .sim = "fps=30;depth=160x120;colour=320x240",
                       .ownDisplay = true};
    Session session(row);
    const std::string display = std::getenv("DISPLAY");
    ASSERT_TRUE(session.WaitForDialog(After(20s))) << session.Transcript();
    Program& program = session.RunningProgram();
    ASSERT_TRUE(program.WaitForReadouts(3, After(20s))) << session.Transcript();
    const SlowDisk disk(program.Pid(), 2000ms);
    for (int save = 0; save < kSaves; ++save) {
        // Each save just after a second begins: two in one second would be one pair.
        const std::string second = BaseNameAt(std::chrono::system_clock::now());
        PollUntil([&] { return BaseNameAt(std::chrono::system_clock::now()) != second; }, After(2s),
                  5ms);
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(session.ClickSaveButton());
        ASSERT_TRUE(program.WaitForReadouts(3, After(10s), program.LineCount()))
            << session.Transcript();
    }
    session.Perform(step::KillDisplay{});
    const auto status = program.WaitForExit(After(60s));
    ASSERT_TRUE(status) << "still running 60 s after the display went\n" << session.Transcript();
    EXPECT_EQ(*status, (ExitStatus{.exited = true, .code = 1, .signal = 0}));

    const std::vector<std::string> errors = ErrorLines(program.Errors());
    static const std::regex kNotice(R"(varnel: still writing snapshots: \d+ left)");
    ASSERT_EQ(errors.size(), 2u) << session.Transcript();
    EXPECT_EQ(errors[0], "varnel: lost the connection to display " + display);
    EXPECT_TRUE(std::regex_match(errors[1], kNotice)) << errors[1];

    // Every pair, whole, and nothing left under a temporary name.
    const std::vector<std::string> names = AllNames(session.WorkingDirectory());
    static const std::regex kColourName(R"(\d{6}-\d{6}\.png)");
    int pairs = 0;
    for (const std::string& name : names) {
        EXPECT_FALSE(IsTemporary(name)) << name << " was left being written";
        EXPECT_TRUE(IsPng(session.WorkingDirectory() / name)) << name << " is not whole";
        if (std::regex_match(name, kColourName)) {
            ++pairs;
            const std::string depth = name.substr(0, name.size() - 4) + "-dep.png";
            EXPECT_TRUE(std::binary_search(names.begin(), names.end(), depth)) << depth;
        }
    }
    EXPECT_EQ(pairs, kSaves) << session.Transcript();
    EXPECT_EQ(names.size(), 2u * kSaves) << session.Transcript();
}

// One program, one save, and a kill at the first sight of the colour file's temporary name.
// Returns whether the kill landed while that file was being written (its temporary file is
// left behind); either way, every file under a snapshot's name must be a whole PNG file.
bool KillDuringASave() {
    const Scenario row{.name = "KillDuringSave", .sim = Large().Sim()};
    Session session(row);
    if (!session.WaitForDialog(After(20s)) ||
        !session.RunningProgram().WaitForReadouts(3, After(20s))) {
        ADD_FAILURE() << "the program did not stream\n" << session.Transcript();
        return false;
    }
    Program& program = session.RunningProgram();
    const std::filesystem::path folder = session.WorkingDirectory();

    const int watch = inotify_init1(IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    inotify_add_watch(watch, folder.c_str(), IN_CREATE);
    EXPECT_TRUE(session.ClickSaveButton());
    std::string temporary;
    const Deadline deadline = After(20s);
    while (temporary.empty() && !Expired(deadline)) {
        pollfd ready{watch, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        alignas(inotify_event) char buffer[4096];
        const ssize_t n = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len > 0 ? event->name : "";
            if (IsTemporary(name) && name.find("-dep.png") == std::string::npos) {
                program.Signal(SIGKILL);
                temporary = name;
                break;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    close(watch);
    if (temporary.empty()) {
        ADD_FAILURE() << "the colour snapshot was never begun\n" << session.Transcript();
        return false;
    }
    const auto status = program.WaitForExit(After(10s));
    EXPECT_TRUE(status && status->signal == SIGKILL);

    // Whatever reached a snapshot's name is a whole PNG file.
    for (const std::string& name : AllNames(folder)) {
        if (!IsTemporary(name)) {
            EXPECT_TRUE(IsPng(folder / name)) << name << " is not a whole PNG file";
        }
    }
    const std::string colourName = temporary.substr(1, temporary.find(".png") + 3);
    const bool landed = std::filesystem::exists(folder / temporary);
    if (landed) {
        EXPECT_FALSE(std::filesystem::exists(folder / colourName))
            << "the colour file reached its name while it was still being written";
    }
    return landed;
}

TEST(Snapshots, KillDuringALargeSaveLeavesNoPartialFileUnderItsName) {
    // A test held up by a loaded machine may see the name only once the file has been
    // written; such a round shows nothing about a kill, so up to three are run.
    bool landed = false;
    for (int round = 0; round < 3 && !landed && !HasFailure(); ++round) {
        landed = KillDuringASave();
    }
    EXPECT_TRUE(landed) << "no kill landed while the colour file was being written";
}

} // namespace
} // namespace varnel::e2e
