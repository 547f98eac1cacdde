// replay_source.cpp: recorded sequences; see replay_source.h.
#include "replay_source.h"

#include "yuyv.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace mv3d::sim {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Regular files of `dir` with one of `extensions`, sorted by name.
std::string listFiles(const fs::path& dir, std::initializer_list<const char*> extensions,
                      std::vector<fs::path>& files) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return dir.string() + ": no such folder";
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const std::string ext = lower(it->path().extension().string());
        if (std::any_of(extensions.begin(), extensions.end(),
                        [&ext](const char* e) { return ext == e; }))
            files.push_back(it->path());
    }
    if (ec)
        return dir.string() + ": cannot be read: " + ec.message();
    if (files.empty())
        return dir.string() + ": no image files";
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    return {};
}

std::string describe(const cv::Mat& m) {
    static const char* const depths[] = {"8-bit",  "8-bit signed", "16-bit",       "16-bit signed",
                                         "32-bit", "32-bit float", "64-bit float", "16-bit float"};
    return std::string(depths[m.depth()]) + " " + std::to_string(m.channels()) + "-channel";
}

std::string sizeText(Size s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

cv::Mat readImage(const fs::path& file, int flags) {
    try {
        return cv::imread(file.string(), flags);
    } catch (const cv::Exception&) {
        return {};
    }
}

// Checks one decoded image against the sizes fixed by the first file.
std::string checkSize(const fs::path& file, const cv::Mat& image, const char* kind,
                      Size& expected) {
    const Size size{static_cast<uint32_t>(image.cols), static_cast<uint32_t>(image.rows)};
    if (size.width > kMaxSide || size.height > kMaxSide)
        return file.string() + ": " + kind + " size " + sizeText(size) + " is above 8192 on a side";
    if (expected.width == 0)
        expected = size;
    else if (!(size == expected))
        return file.string() + ": " + kind + " size " + sizeText(size) + " differs from " +
               sizeText(expected) + " of the first " + kind + " file";
    return {};
}

} // namespace

RecordingResult loadRecording(const std::string& folder) {
    RecordingResult result;
    const fs::path root(folder);
    std::vector<fs::path> depthFiles, colourFiles;
    result.error = listFiles(root / "depth", {".png"}, depthFiles);
    if (result.error.empty())
        result.error = listFiles(root / "rgb", {".png", ".jpg", ".jpeg"}, colourFiles);
    if (!result.error.empty())
        return result;
    if (depthFiles.size() != colourFiles.size()) {
        result.error = folder + ": " + std::to_string(depthFiles.size()) + " depth files but " +
                       std::to_string(colourFiles.size()) + " colour files";
        return result;
    }

    auto recording = std::make_shared<Recording>();
    for (std::size_t i = 0; i < depthFiles.size(); ++i) {
        const cv::Mat depth = readImage(depthFiles[i], cv::IMREAD_UNCHANGED);
        if (depth.empty()) {
            result.error = depthFiles[i].string() + ": cannot be read as an image";
            return result;
        }
        if (depth.type() != CV_16UC1) {
            result.error = depthFiles[i].string() + ": depth must be 16-bit one-channel, not " +
                           describe(depth);
            return result;
        }
        result.error = checkSize(depthFiles[i], depth, "depth", recording->depthSize);
        if (!result.error.empty())
            return result;

        const cv::Mat bgr = readImage(colourFiles[i], cv::IMREAD_COLOR);
        if (bgr.empty()) {
            result.error = colourFiles[i].string() + ": cannot be read as an image";
            return result;
        }
        if (bgr.cols % 2 != 0) {
            result.error = colourFiles[i].string() + ": colour width " + std::to_string(bgr.cols) +
                           " is odd; YUV 4:2:2 needs an even width";
            return result;
        }
        result.error = checkSize(colourFiles[i], bgr, "colour", recording->colourSize);
        if (!result.error.empty())
            return result;

        auto& d = recording->depth.emplace_back(depth.total());
        depth.copyTo(cv::Mat(depth.size(), CV_16UC1, d.data()));
        auto& c = recording->yuyv.emplace_back(bgr.total() * 2);
        cv::Mat yuyv(bgr.size(), CV_8UC2, c.data());
        bgrToYuyv(bgr, yuyv);
    }
    result.recording = std::move(recording);
    return result;
}

void ReplaySource::render(uint64_t n, uint16_t* depth, uint8_t* yuyv) {
    const std::size_t i = static_cast<std::size_t>(n % m_recording->depth.size());
    if (depth)
        std::memcpy(depth, m_recording->depth[i].data(), m_recording->depth[i].size() * 2);
    if (yuyv)
        std::memcpy(yuyv, m_recording->yuyv[i].data(), m_recording->yuyv[i].size());
}

} // namespace mv3d::sim
