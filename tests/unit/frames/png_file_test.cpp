// PNG files written whole or not at all: the bytes cv::imwrite would write,
// replacing an earlier file; on every kind of refusal (missing or read-only
// folder, a folder in the way, a disk that fills up part-way) nothing new
// under the name and no temporary file left behind; two writers racing for
// one name leave one whole file.
#include "frames/png_file.h"

#include "test_folders.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using varnel::test::NearlyFullDisk;
using varnel::test::ReadOnlyFolder;
using varnel::test::ScratchFolder;

// A file that cannot be opened reads as no bytes rather than as an error, so two missing files
// would compare equal. The caller therefore asserts that the reference was written before
// comparing.
std::vector<char> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Hidden names are listed too, so a temporary file left behind shows up whatever it is called. The
// iterator gives no particular order, hence the sort before names are compared with a fixed list.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The same variant gives the same pixels again. The upper bound of a uniform fill is exclusive, so
// 65536 and 256 cover the full range of 16-bit and 8-bit channels. Sizes are width first: {97, 61}
// is 61 rows of 97 pixels.
cv::Mat Noise(cv::Size size, int type, std::uint64_t variant) {
    cv::Mat picture(size, type);
    cv::RNG(variant).fill(picture, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
    return picture;
}

// A recording that cannot be read comes back as an empty matrix, which the caller must check for.
cv::Mat Recorded(const char* file, int flags) {
    return cv::imread(std::string(VARNEL_RGBD_DATA) + "/redwood/" + file, flags);
}

::testing::AssertionResult HoldsExactly(const fs::path& file, const cv::Mat& expected) {
    // Reading unchanged keeps the depth and channel count; the default flags would turn a 16-bit
    // or one-channel file into 8-bit B G R and fail the type check.
    const cv::Mat actual = cv::imread(file.string(), cv::IMREAD_UNCHANGED);
    if (actual.empty()) {
        return ::testing::AssertionFailure() << file << " does not decode";
    }
    // Size and type are compared first because cv::norm throws when they differ. The infinity norm
    // is the largest single difference, so zero means that every value is equal.
    if (actual.size() != expected.size() || actual.type() != expected.type() ||
        cv::norm(actual, expected, cv::NORM_INF) != 0) {
        return ::testing::AssertionFailure() << file << " holds another picture";
    }
    return ::testing::AssertionSuccess();
}

TEST(PngFileTest, WritesTheBytesImwriteWritesAndReplacesAnEarlierFile) {
    struct Case {
        const char* what;
        cv::Mat picture;
    };
    const Case cases[] = {
        {"recorded colour", Recorded("rgb/00000.jpg", cv::IMREAD_COLOR)},
        {"recorded depth, 16 bits", Recorded("depth/00000.png", cv::IMREAD_UNCHANGED)},
        {"noise, B G R", Noise({97, 61}, CV_8UC3, 1)},
        {"noise, one channel", Noise({64, 3}, CV_8UC1, 2)},
        {"noise, four channels", Noise({5, 7}, CV_8UC4, 3)},
        {"a region of a larger picture", Noise({300, 200}, CV_8UC3, 4)(cv::Rect(13, 17, 101, 55))},
        {"one pixel", Noise({1, 1}, CV_8UC3, 5)},
    };
    // One folder serves all the cases, so from the second case on the target already exists and
    // each write is also a replacement.
    const ScratchFolder folder;
    for (const Case& c : cases) {
        ASSERT_FALSE(c.picture.empty()) << c.what;
        const fs::path reference = folder.Path() / "reference.png";
        const fs::path target = folder.Path() / "snapshot.png";
        ASSERT_TRUE(cv::imwrite(reference.string(), c.picture)) << c.what;
        EXPECT_EQ(WritePngFile(target.string(), c.picture), 0) << c.what;
        EXPECT_EQ(Bytes(target), Bytes(reference)) << c.what;
        EXPECT_TRUE(HoldsExactly(target, c.picture)) << c.what;
        // Nothing else is left in the folder, the temporary file included.
        EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"reference.png", "snapshot.png"}))
            << c.what;
    }
}

TEST(PngFileTest, ARelativeNameLandsInTheCurrentFolder) {
    const ScratchFolder folder;
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before anything is
    // checked. The write is an EXPECT for the same reason: a failed ASSERT would return early and
    // leave later tests in the scratch folder.
    fs::current_path(folder.Path());
    const cv::Mat picture = Noise({20, 10}, CV_8UC3, 6);
    EXPECT_EQ(WritePngFile("240307-090502.png", picture), 0);
    fs::current_path(before);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"240307-090502.png"});
    EXPECT_TRUE(HoldsExactly(folder.Path() / "240307-090502.png", picture));
}

TEST(PngFileTest, ARefusedWriteLeavesTheNameAsItWasAndNoTemporaryFile) {
    const cv::Mat earlier = Noise({40, 30}, CV_8UC3, 7);
    const cv::Mat picture = Noise({40, 30}, CV_8UC3, 8);
    const ScratchFolder folder;
    const ReadOnlyFolder readOnly;
    // A file cannot be renamed onto a folder, so this name refuses the write at its target.
    fs::create_directory(folder.Path() / "blocked.png");
    ASSERT_EQ(WritePngFile((folder.Path() / "earlier.png").string(), earlier), 0);
    struct Case {
        const char* what;
        fs::path path;
        cv::Mat picture;
        int error;
    };
    // The last two cases fail in encoding, where no system call supplies a reason, and EIO is
    // expected. They aim at the earlier file to show that a failed encoding leaves it alone.
    const Case cases[] = {
        {"missing folder", folder.Path() / "missing" / "x.png", picture, ENOENT},
        {"read-only folder", readOnly.Path() / "x.png", picture, readOnly.RefusalError()},
        {"a folder under the name", folder.Path() / "blocked.png", picture, EISDIR},
        {"a picture that cannot be encoded", folder.Path() / "earlier.png", cv::Mat(), EIO},
        {"two channels, which PNG cannot hold", folder.Path() / "earlier.png",
         Noise({4, 4}, CV_8UC2, 9), EIO},
    };
    for (const Case& c : cases) {
        const int error = WritePngFile(c.path.string(), c.picture);
        EXPECT_EQ(error, c.error) << c.what << ": " << std::strerror(error);
        // One list holds for every case: no refusal may add or remove a name, and the missing
        // folder must not be created on the way.
        EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"blocked.png", "earlier.png"}))
            << c.what;
        EXPECT_TRUE(fs::is_empty(folder.Path() / "blocked.png")) << c.what;
        EXPECT_TRUE(HoldsExactly(folder.Path() / "earlier.png", earlier)) << c.what;
    }
}

TEST(PngFileTest, ADiskThatFillsOnTheLastPageLeavesNoPartialFile) {
    // Noise does not compress: the file is a little larger than the pixels.
    const cv::Mat picture = Noise({100, 60}, CV_8UC3, 10);
    std::vector<unsigned char> encoded;
    ASSERT_TRUE(cv::imencode(".png", picture, encoded));
    // The room is the largest whole number of 4096-byte pages smaller than the file. A file of
    // 18100 bytes gets 16384. Without the -1, a file of exactly 16384 bytes would get 16384 and
    // fit; with it, it gets 12288.
    const std::size_t room = (encoded.size() - 1) / 4096 * 4096;
    // A file of one page or less would leave no room at all, not even for the small picture.
    ASSERT_GT(room, 0u);
    const cv::Mat small = Noise({8, 8}, CV_8UC3, 11);

    const NearlyFullDisk disk(room);
    const fs::path target = disk.Path() / "snapshot.png";
    // The disk's folder may hold names of its own, so the expected list is built from what is
    // there now.
    const std::vector<std::string> before = Names(disk.Path());
    // A small file fits, and stays when its replacement does not.
    ASSERT_EQ(WritePngFile(target.string(), small), 0);
    const int error = WritePngFile(target.string(), picture);
    EXPECT_EQ(error, disk.FullError())
        << std::strerror(error) << (disk.Mounted() ? " (tmpfs)" : "");
    std::vector<std::string> expected = before;
    expected.push_back("snapshot.png");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(disk.Path()), expected);
    // The failed replacement must leave the small picture readable under the name, not merely keep
    // the name.
    EXPECT_TRUE(HoldsExactly(target, small));
}

TEST(PngFileTest, TwoWritersRacingForOneNameLeaveOneWholeFile) {
    const cv::Mat first = Noise({320, 240}, CV_8UC3, 12);
    const cv::Mat second = Noise({320, 240}, CV_8UC3, 13);
    const ScratchFolder folder;
    const fs::path target = folder.Path() / "240307-090502.png";
    // How the two writers interleave varies from round to round. From the second round on, they
    // also race to replace an existing file.
    for (int round = 0; round < 10; ++round) {
        // Neither value starts as success, so a result that was never stored cannot pass for one.
        int firstError = -1;
        int secondError = -1;
        // Each thread stores only its own result, and the join comes before either is read, so the
        // two variables need no lock.
        std::thread other([&] { secondError = WritePngFile(target.string(), second); });
        firstError = WritePngFile(target.string(), first);
        other.join();
        ASSERT_EQ(firstError, 0);
        ASSERT_EQ(secondError, 0);
        ASSERT_EQ(Names(folder.Path()), std::vector<std::string>{"240307-090502.png"});
        // Either writer may finish last, so both pictures are acceptable, but a file mixing the
        // two matches neither.
        EXPECT_TRUE(HoldsExactly(target, first) || HoldsExactly(target, second))
            << "round " << round << ": the file is neither picture whole";
    }
}

} // namespace
