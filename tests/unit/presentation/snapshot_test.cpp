// Snapshot base names from a fixed clock, the taking of the save request, and
// what a refused snapshot leaves: no file, and one line on stderr naming it.
#include "presentation/snapshot.h"

#include "bounded_wait.h"
#include "clock_time.h"
#include "test_folders.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Milliseconds are set so that a name shows they are left out.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    return ClockTime(year, month, day, hour, minute, second, 999);
}

TEST(SnapshotBaseNameTest, GivesTwoDigitFieldsAndOneHyphen) {
    struct Case {
        SYSTEMTIME time;
        const char* name;
    };
    const Case cases[] = {
        {Time(2024, 3, 7, 9, 5, 2), "240307-090502"},
        {Time(2000, 1, 1, 0, 0, 0), "000101-000000"},
        {Time(2031, 12, 31, 23, 59, 59), "311231-235959"},
        {Time(2099, 10, 10, 10, 10, 10), "991010-101010"},
        {Time(2100, 1, 2, 3, 4, 5), "1000102-030405"},
        {Time(2123, 1, 2, 3, 4, 5), "1230102-030405"},
        {Time(1999, 12, 31, 23, 59, 58), "991231-235958"},
        {Time(1987, 6, 5, 4, 3, 2), "870605-040302"},
        {Time(1900, 6, 5, 4, 3, 2), "000605-040302"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatSnapshotBaseName(c.time), c.name) << "year " << c.time.wYear;
    }
}

class SaveRequestTest : public testing::Test {
protected:
    void SetUp() override {
        win32::SetLocalTimeSource([] { return Time(2024, 3, 7, 9, 5, 2); });
    }
    void TearDown() override {
        win32::SetLocalTimeSource({});
        g_pendingSaves = 0;
    }
};

TEST_F(SaveRequestTest, TakingARequestClearsItAndMakesBothKindsPending) {
    for (BYTE pendingBefore : {0, 1, 2, 3}) {
        g_pendingSaves = pendingBefore;
        BYTE saveRequested = 1;
        TakeSaveRequest(saveRequested);
        EXPECT_EQ(saveRequested, 0);
        EXPECT_EQ(g_pendingSaves, kSaveColour | kSaveDepth);
    }
}

TEST_F(SaveRequestTest, NoRequestLeavesPendingKindsAlone) {
    for (BYTE pendingBefore : {0, 1, 2, 3}) {
        g_pendingSaves = pendingBefore;
        BYTE saveRequested = 0;
        TakeSaveRequest(saveRequested);
        EXPECT_EQ(saveRequested, 0);
        EXPECT_EQ(g_pendingSaves, pendingBefore);
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string Refusal(const std::string& name, int error) {
    return "varnel: cannot write snapshot " + name + ": " + std::strerror(error);
}

// The snapshots of one request written into a folder of the test's choosing,
// as the program writes them into its working directory.
class RefusedSnapshotTest : public SaveRequestTest {
protected:
    void TearDown() override {
        std::filesystem::current_path(m_oldDir);
        SaveRequestTest::TearDown();
    }

    // Takes a request and hands over the kinds, in this order, from a folder;
    // returns what went to stderr until every file was dealt with.
    std::string Save(const std::filesystem::path& folder, const std::vector<BYTE>& kinds) {
        std::filesystem::current_path(folder);
        testing::internal::CaptureStderr();
        BYTE saveRequested = 1;
        TakeSaveRequest(saveRequested);
        for (BYTE kind : kinds) {
            WritePendingSnapshot(kind, m_picture);
        }
        const bool finished = FinishSnapshots();
        std::filesystem::current_path(m_oldDir);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(finished);
        return errors;
    }

    const std::filesystem::path m_oldDir = std::filesystem::current_path();
    // Noise does not compress: its file needs more than a page.
    static cv::Mat Noise(int rows, int cols) {
        cv::Mat picture(rows, cols, CV_8UC3);
        cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
        return picture;
    }
    const cv::Mat m_picture = Noise(60, 80);
    // A colour picture that keeps the writer busy while more saves come in.
    const cv::Mat m_large = Noise(720, 1280);
};

TEST_F(RefusedSnapshotTest, AFullDiskLeavesNoFileAndOneLine) {
    const varnel::test::NearlyFullDisk disk(0);
    std::vector<std::string> namesBefore;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Path())) {
        namesBefore.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(Lines(Save(disk.Path(), {kSaveDepth})),
              std::vector<std::string>{Refusal("240307-090502-dep.png", disk.FullError())});
    std::vector<std::string> namesAfter;
    for (const auto& entry : std::filesystem::directory_iterator(disk.Path())) {
        namesAfter.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(namesAfter, namesBefore);
}

TEST_F(RefusedSnapshotTest, EachRefusedFileGetsOneLineInRequestOrder) {
    const varnel::test::ReadOnlyFolder readOnly;
    const varnel::test::ScratchFolder blocked;
    std::filesystem::create_directory(blocked.Path() / "240307-090502.png");
    std::filesystem::create_directory(blocked.Path() / "240307-090502-dep.png");
    EXPECT_EQ(Lines(Save(readOnly.Path(), {kSaveDepth, kSaveColour})),
              (std::vector<std::string>{Refusal("240307-090502-dep.png", readOnly.RefusalError()),
                                        Refusal("240307-090502.png", readOnly.RefusalError())}));
    EXPECT_EQ(Lines(Save(blocked.Path(), {kSaveColour, kSaveDepth})),
              (std::vector<std::string>{Refusal("240307-090502.png", EISDIR),
                                        Refusal("240307-090502-dep.png", EISDIR)}));
    EXPECT_TRUE(std::filesystem::is_empty(blocked.Path() / "240307-090502.png"));

    // The next request in a folder that takes files writes them, silently.
    const varnel::test::ScratchFolder good;
    EXPECT_EQ(Save(good.Path(), {kSaveColour, kSaveDepth}), "");
    for (const char* name : {"240307-090502.png", "240307-090502-dep.png"}) {
        const cv::Mat written = cv::imread((good.Path() / name).string(), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(written.empty()) << name;
        EXPECT_EQ(cv::norm(written, m_picture, cv::NORM_INF), 0) << name;
    }
}

TEST_F(RefusedSnapshotTest, AFullWriterRefusesWhatItHasNoRoomForAndSaysSo) {
    // Each picture takes the writer far longer to encode than the handing
    // over takes to copy it, so the writer is soon full.
    const varnel::test::ScratchFolder folder;
    constexpr int kRequests = static_cast<int>(kSnapshotQueueCapacity) + 4;
    std::vector<std::string> names;
    std::filesystem::current_path(folder.Path());
    testing::internal::CaptureStderr();
    for (int i = 0; i < kRequests; ++i) {
        win32::SetLocalTimeSource([i] { return Time(2024, 3, 7, 9, 5, static_cast<WORD>(i)); });
        BYTE saveRequested = 1;
        TakeSaveRequest(saveRequested);
        WritePendingSnapshot(kSaveColour, m_large);
        names.push_back(cv::format("240307-0905%02d.png", i));
    }
    const bool finished = FinishSnapshots();
    std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(finished);
    // A slow machine may take long enough over the files held to say so.
    std::erase_if(lines, [](const std::string& line) {
        return line.rfind("varnel: still writing snapshots: ", 0) == 0;
    });

    // Whatever the writer held room for is written; the first requests always fit.
    std::size_t written = 0;
    for (int i = 0; i < kRequests; ++i) {
        const bool exists = std::filesystem::exists(folder.Path() / names[i]);
        written += exists ? 1 : 0;
        if (i < static_cast<int>(kSnapshotQueueCapacity)) {
            EXPECT_TRUE(exists) << names[i];
        }
        const bool refused =
            std::find(lines.begin(), lines.end(), Refusal(names[i], ENOBUFS)) != lines.end();
        EXPECT_NE(exists, refused) << names[i] << " neither written nor refused, or both";
    }
    EXPECT_GE(lines.size(), 1u) << "the writer never filled up";
    EXPECT_EQ(written + lines.size(), static_cast<std::size_t>(kRequests));
}

// Room is counted in saves, not files: under a backlog a save is written or
// refused whole, never a depth file without its colour partner. The first
// save's colour picture keeps the writer busy once its depth file is on disk,
// so the writer holds an odd number of files while the others are handed over.
TEST_F(RefusedSnapshotTest, AFullWriterRefusesWholeSavesAndLeavesNoFileAlone) {
    const varnel::test::ScratchFolder folder;
    constexpr int kRequests = static_cast<int>(kSnapshotQueueCapacity) + 4;
    std::filesystem::current_path(folder.Path());
    testing::internal::CaptureStderr();
    for (int i = 0; i < kRequests; ++i) {
        win32::SetLocalTimeSource([i] { return Time(2024, 3, 7, 9, 5, static_cast<WORD>(i)); });
        BYTE saveRequested = 1;
        TakeSaveRequest(saveRequested);
        // As the frame handler does: depth first, then colour.
        WritePendingSnapshot(kSaveDepth, m_picture);
        WritePendingSnapshot(kSaveColour, i == 0 ? m_large : m_picture);
        if (i == 0) {
            EXPECT_TRUE(varnel::test::PollUntil(
                [&] { return std::filesystem::exists(folder.Path() / "240307-090500-dep.png"); },
                varnel::test::After(std::chrono::seconds(20)), std::chrono::milliseconds(1)));
        }
    }
    const bool finished = FinishSnapshots();
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(finished);

    int refusedCount = 0;
    for (int i = 0; i < kRequests; ++i) {
        const std::string colour = cv::format("240307-0905%02d.png", i);
        const std::string depth = cv::format("240307-0905%02d-dep.png", i);
        const bool colourWritten = std::filesystem::exists(folder.Path() / colour);
        const bool depthWritten = std::filesystem::exists(folder.Path() / depth);
        EXPECT_EQ(colourWritten, depthWritten) << "a file of save " << i << " without its partner";
        if (i < static_cast<int>(kSnapshotQueueCapacity)) {
            EXPECT_TRUE(colourWritten && depthWritten)
                << "save " << i << " fits and was not written";
        }
        const auto refused = [&lines](const std::string& name) {
            return std::find(lines.begin(), lines.end(), Refusal(name, ENOBUFS)) != lines.end();
        };
        EXPECT_NE(colourWritten, refused(colour)) << colour;
        EXPECT_NE(depthWritten, refused(depth)) << depth;
        refusedCount += refused(colour) ? 1 : 0;
    }
    EXPECT_GE(refusedCount, 1) << "the writer never filled up";
}

// A second save in the same second, while the first one's files still wait,
// takes their place: it is not refused by a full writer, and the files hold
// the newer pictures.
TEST_F(RefusedSnapshotTest, ASaveOfANameStillWaitingReplacesItsFiles) {
    const varnel::test::ScratchFolder folder;
    const cv::Mat newer = m_picture.clone() + cv::Scalar::all(1);
    std::filesystem::current_path(folder.Path());
    testing::internal::CaptureStderr();
    const auto save = [](int second, const cv::Mat& depth, const cv::Mat& colour) {
        win32::SetLocalTimeSource(
            [second] { return Time(2024, 3, 7, 9, 5, static_cast<WORD>(second)); });
        BYTE saveRequested = 1;
        TakeSaveRequest(saveRequested);
        WritePendingSnapshot(kSaveDepth, depth);
        WritePendingSnapshot(kSaveColour, colour);
    };
    // The first save's colour picture keeps the writer busy; the others wait.
    for (int i = 0; i < static_cast<int>(kSnapshotQueueCapacity); ++i) {
        save(i, m_picture, i == 0 ? m_large : m_picture);
    }
    save(3, newer, newer);
    const bool finished = FinishSnapshots();
    std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(finished);
    std::erase_if(lines, [](const std::string& line) {
        return line.rfind("varnel: still writing snapshots: ", 0) == 0; // a slow machine
    });
    EXPECT_TRUE(lines.empty()) << lines.front();
    for (const char* name : {"240307-090503.png", "240307-090503-dep.png"}) {
        const cv::Mat written = cv::imread((folder.Path() / name).string(), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(written.empty()) << name;
        EXPECT_EQ(cv::norm(written, newer, cv::NORM_INF), 0) << name << " holds the older picture";
    }
}

TEST_F(RefusedSnapshotTest, TheEndWaitsBoundedAndSaysWhatIsLeft) {
    // Far more than the two milliseconds the end is given here to write it.
    const varnel::test::ScratchFolder folder;
    const cv::Mat large = Noise(2160, 3840);
    std::filesystem::current_path(folder.Path());
    BYTE saveRequested = 1;
    TakeSaveRequest(saveRequested);
    WritePendingSnapshot(kSaveColour, large);
    testing::internal::CaptureStderr();
    const bool finished = FinishSnapshots(1, 2);
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(finished);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "varnel: still writing snapshots: 1 left");
    EXPECT_TRUE(std::regex_match(
        lines[1], std::regex("varnel: gave up after [0-9]+ s on snapshots not written: "
                             "240307-090502\\.png")))
        << lines[1];
    // Given its time, the writer finishes it.
    EXPECT_TRUE(FinishSnapshots());
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "240307-090502.png"));
}

} // namespace
