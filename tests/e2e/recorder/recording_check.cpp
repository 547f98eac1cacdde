/*
 * Checks a recording folder on disk and reads recordings back through the camera library.
 * CheckRecording demands that index files, pictures and folder contents agree exactly, while
 * CheckKilledRecording allows the small differences a SIGKILL can leave; both read rgb.txt and
 * depth.txt through CheckIndex and return frame stamps. Mismatches are recorded as test failures,
 * not thrown, so a returned list does not prove that the folder passed. FetchFrames and Replayable
 * start the library inside the test process and release it before they return.
 */
#include "recording_check.h"

#include "mv3d_rgbd.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>

namespace varnel::record_test {
namespace {

namespace fs = std::filesystem;

// A missing file reads as no lines, just like an empty one.
std::vector<std::string> ReadLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Holds every entry directly inside, folders too, which is how CheckRecording finds "rgb" and
// "depth" at the top level.
std::set<std::string> NamesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::path& file : FilesIn(dir)) {
        names.insert(file.filename().string());
    }
    return names;
}

// One of rgb.txt or depth.txt: the header, then the stamps in order.
std::vector<std::string> CheckIndex(const fs::path& dir, const std::string& file,
                                    const std::string& what, const std::string& folder) {
    const std::vector<std::string> lines = ReadLines(dir / file);
    std::vector<std::string> stamps;
    // A missing file ends here too. Exactly three lines is a valid index without frames.
    if (lines.size() < 3) {
        ADD_FAILURE() << file << " has no header: " << lines.size() << " lines";
        return stamps;
    }
    EXPECT_EQ(lines[0], "# " + what) << file;
    EXPECT_EQ(lines[1], "# file: '" + dir.filename().string() + "'") << file;
    EXPECT_EQ(lines[2], "# timestamp filename") << file;
    const std::regex kLine(R"((\d{10}\.\d{6}) )" + folder + R"(/(\d{10}\.\d{6})\.png)");
    for (std::size_t i = 3; i < lines.size(); ++i) {
        std::smatch m;
        // The pattern lets the two stamps differ, so they are compared separately. A bad line adds
        // no stamp, and the caller's later comparisons then see one frame fewer.
        if (!std::regex_match(lines[i], m, kLine) || m[1] != m[2]) {
            ADD_FAILURE() << file << " line " << i + 1 << ": '" << lines[i] << "'";
            continue;
        }
        // Same width, so text order is time order.
        if (!stamps.empty()) {
            // Strictly less, so a stamp listed twice fails as well.
            EXPECT_LT(stamps.back(), m[1].str()) << file << " line " << i + 1 << " out of order";
        }
        stamps.push_back(m[1]);
    }
    return stamps;
}

int Initialise(const std::string& sim) {
    // The settings pass through this process's own environment, so no other thread may use it
    // meanwhile. Clearing the log name keeps these calls out of any log it names.
    setenv("MV3D_SIM", sim.c_str(), 1);
    unsetenv("MV3D_SIM_LOG");
    const int status = MV3D_RGBD_Initialize();
    unsetenv("MV3D_SIM");
    return status;
}

} // namespace

std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code forms make a missing folder an empty list instead of an exception, so a test
    // can poll for a folder the recorder has yet to create.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> CheckRecording(const fs::path& dir) {
    const std::vector<std::string> rgb = CheckIndex(dir, "rgb.txt", "color images", "rgb");
    const std::vector<std::string> depth = CheckIndex(dir, "depth.txt", "depth maps", "depth");
    EXPECT_EQ(rgb, depth) << "rgb.txt and depth.txt list different frames";

    std::set<std::string> listed;
    for (const std::string& stamp : rgb) {
        listed.insert(stamp + ".png");
    }
    // Equality works both ways: a listed frame without its picture fails, and so does a picture
    // left behind by a frame that was not completed.
    EXPECT_EQ(NamesIn(dir / "rgb"), listed) << "rgb/ against rgb.txt";
    EXPECT_EQ(NamesIn(dir / "depth"), listed) << "depth/ against depth.txt";

    std::vector<std::string> expectedPairs;
    for (const std::string& t : rgb) {
        expectedPairs.push_back(t + " rgb/" + t + ".png " + t + " depth/" + t + ".png");
    }
    EXPECT_EQ(ReadLines(dir / "associations.txt"), expectedPairs);

    std::set<std::string> top = NamesIn(dir);
    EXPECT_EQ(top, (std::set<std::string>{"associations.txt", "depth", "depth.txt",
                                          "description.txt", "rgb", "rgb.txt"}))
        << "temporary or reserve files left in " << dir;

    for (const std::string& t : rgb) {
        const cv::Mat d = cv::imread((dir / "depth" / (t + ".png")).string(), cv::IMREAD_UNCHANGED);
        // imread gives an empty Mat for a file it cannot read, and its type is CV_8UC1, so the
        // type check catches that too. IMREAD_UNCHANGED matters because the default would turn
        // 16-bit depth into 8-bit colour.
        EXPECT_EQ(d.type(), CV_16UC1) << "depth/" << t << ".png";
        const cv::Mat c = cv::imread((dir / "rgb" / (t + ".png")).string(), cv::IMREAD_UNCHANGED);
        EXPECT_EQ(c.type(), CV_8UC3) << "rgb/" << t << ".png";
    }
    return rgb;
}

std::vector<std::string> CheckKilledRecording(const fs::path& dir) {
    const std::vector<std::string> rgb = CheckIndex(dir, "rgb.txt", "color images", "rgb");
    const std::vector<std::string> depth = CheckIndex(dir, "depth.txt", "depth maps", "depth");
    std::vector<std::string> paired;
    const std::regex kPair(
        R"((\d{10}\.\d{6}) rgb/(\d{10}\.\d{6})\.png (\d{10}\.\d{6}) depth/(\d{10}\.\d{6})\.png)");
    for (const std::string& line : ReadLines(dir / "associations.txt")) {
        std::smatch m;
        if (!std::regex_match(line, m, kPair) || m[1] != m[2] || m[1] != m[3] || m[1] != m[4]) {
            ADD_FAILURE() << "associations.txt: '" << line << "'";
            continue;
        }
        paired.push_back(m[1]);
    }
    // Each file is the frames paired, or those and the next one.
    for (const std::vector<std::string>* listed : {&rgb, &depth}) {
        // With 7 pairs, each index may hold 7 or 8 lines. A pair missing from either index fails,
        // so a frame's pair must be written after its two index lines.
        EXPECT_TRUE(listed->size() == paired.size() || listed->size() == paired.size() + 1)
            << listed->size() << " lines against " << paired.size() << " pairs";
        // The check above does not stop the function, so the minimum keeps the range inside a list
        // shorter than the pairs; the unequal lengths then compare as false.
        EXPECT_TRUE(std::equal(
            paired.begin(), paired.end(), listed->begin(),
            listed->begin() + static_cast<std::ptrdiff_t>(std::min(paired.size(), listed->size()))))
            << "the index files list different frames";
    }
    // The union, because the last frame may be in only one index, and even then both its pictures
    // must be whole.
    std::set<std::string> listed(rgb.begin(), rgb.end());
    listed.insert(depth.begin(), depth.end());
    for (const std::string& t : listed) {
        const cv::Mat d = cv::imread((dir / "depth" / (t + ".png")).string(), cv::IMREAD_UNCHANGED);
        EXPECT_EQ(d.type(), CV_16UC1) << "listed, but depth/" << t << ".png is not whole";
        const cv::Mat c = cv::imread((dir / "rgb" / (t + ".png")).string(), cv::IMREAD_UNCHANGED);
        EXPECT_EQ(c.type(), CV_8UC3) << "listed, but rgb/" << t << ".png is not whole";
    }
    // Frames whose two files are in place but that are not listed: those the
    // writers had finished while an earlier one was still being written, or
    // whose lines the kill came before. The writer queue holds 12.
    const std::set<std::string> colourNames = NamesIn(dir / "rgb");
    std::size_t unlisted = 0;
    for (const std::string& name : NamesIn(dir / "depth")) {
        // Cuts off ".png". For a name under four characters the length wraps and the name stays
        // whole, to be rejected by ends_with below.
        const std::string t = name.substr(0, name.size() - 4);
        if (name.ends_with(".png") && colourNames.contains(name) && !listed.contains(t)) {
            ++unlisted;
            // The set is sorted, so rbegin is the latest listed stamp; the empty test must come
            // first.
            EXPECT_TRUE(listed.empty() || t > *listed.rbegin())
                << t << " is whole, earlier than the last listed frame, and not listed";
        }
    }
    EXPECT_LE(unlisted, 12u);
    // Only paired frames are returned, without an extra index line, and the kill test expects the
    // replay to stream these.
    return paired;
}

CameraFrames FetchFrames(const std::string& sim, std::size_t count) {
    CameraFrames frames;
    // ASSERT macros return from the enclosing function, which must be void. The lambda lets a
    // failed step leave early while the release below still runs, so the result may hold fewer
    // than `count` frames.
    [&] {
        ASSERT_EQ(Initialise(sim), MV3D_OK) << sim;
        std::uint32_t n = 0;
        ASSERT_EQ(MV3D_RGBD_GetDeviceNumber(3, &n), MV3D_OK);
        ASSERT_GE(n, 1u);
        std::vector<Mv3dDeviceRecord> list(n);
        ASSERT_EQ(MV3D_RGBD_GetDeviceList(3, list.data(), n, &n), MV3D_OK);
        Mv3dHandle handle = nullptr;
        ASSERT_EQ(MV3D_RGBD_OpenDevice(&handle, list.data()), MV3D_OK);
        ASSERT_EQ(MV3D_RGBD_Start(handle), MV3D_OK);
        Mv3dFrameRecord frame{};
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(MV3D_RGBD_FetchFrame(handle, &frame, 5000), MV3D_OK);
            ASSERT_EQ(frame.imageCount, 2u);
            const Mv3dImageEntry& d = frame.images[0];
            const Mv3dImageEntry& c = frame.images[1];
            ASSERT_EQ(d.imageType, MV3D_IMAGE_DEPTH);
            ASSERT_EQ(c.imageType, MV3D_IMAGE_YUV422);
            // The Mat only wraps the library's pixels. The clone owns its copy, which stays valid
            // after the next fetch and the release.
            frames.depth.push_back(
                cv::Mat(static_cast<int>(d.height), static_cast<int>(d.width), CV_16UC1, d.data)
                    .clone());
            // Two bytes a pixel, so a 320x240 picture takes 153600 bytes.
            frames.yuyv.push_back(
                cv::Mat(static_cast<int>(c.height), static_cast<int>(c.width), CV_8UC2, c.data)
                    .clone());
        }
        EXPECT_EQ(MV3D_RGBD_Stop(handle), MV3D_OK);
        EXPECT_EQ(MV3D_RGBD_CloseDevice(&handle), MV3D_OK);
    }();
    MV3D_RGBD_Release();
    return frames;
}

bool Replayable(const fs::path& dir) {
    // Only initialisation is tried and no frame is fetched, so this says nothing about the
    // pictures themselves.
    const bool up = Initialise("source=" + dir.string() + ";fps=0") == MV3D_OK;
    if (up) {
        MV3D_RGBD_Release();
    }
    return up;
}

} // namespace varnel::record_test
