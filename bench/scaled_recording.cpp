// varnel_scaled_recording DATA_DIR OUT_DIR DEPTH_SIZE COLOUR_SIZE
//
// Natural content at a camera's sizes for the recorder's figures: the first
// depth and colour pair of each recording under DATA_DIR (tum, sun, redwood)
// becomes one frame of a recording in OUT_DIR, in the layout the simulated
// camera replays (depth/NNNN.png, rgb/NNNN.jpg). Each picture is cut to the
// target's shape around its centre, then scaled: depth by nearest neighbour,
// so that it stays 16-bit raw values and no depth is made up between a
// reading and a pixel without one; colour bilinearly, and stored as a
// high-quality JPEG, which the camera's producer decodes faster than a PNG.
// Sizes are WIDTHxHEIGHT. Exit status 0, or 1 with one line on failure.
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::array kScenes = {"tum", "sun", "redwood"};
constexpr int kJpegQuality = 95;

std::optional<cv::Size> ParseSize(const std::string& text) {
    int width = 0;
    int height = 0;
    char x = 0;
    char rest = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || x != 'x' ||
        width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return cv::Size(width, height);
}

// The first file of `dir` in name order.
std::optional<fs::path> FirstFile(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) {
            files.push_back(it->path());
        }
    }
    if (files.empty()) {
        return std::nullopt;
    }
    return *std::min_element(files.begin(), files.end());
}

// The largest region of `picture` with the shape of `target`, around its centre.
cv::Mat CentreCut(const cv::Mat& picture, cv::Size target) {
    const double want = static_cast<double>(target.width) / target.height;
    const double have = static_cast<double>(picture.cols) / picture.rows;
    cv::Rect region(0, 0, picture.cols, picture.rows);
    if (have > want) {
        region.width = static_cast<int>(picture.rows * want + 0.5);
        region.x = (picture.cols - region.width) / 2;
    } else if (have < want) {
        region.height = static_cast<int>(picture.cols / want + 0.5);
        region.y = (picture.rows - region.height) / 2;
    }
    return picture(region);
}

cv::Mat Scaled(const cv::Mat& picture, cv::Size target, int interpolation) {
    cv::Mat scaled;
    cv::resize(CentreCut(picture, target), scaled, target, 0, 0, interpolation);
    return scaled;
}

int Fail(const std::string& line) {
    std::fprintf(stderr, "varnel_scaled_recording: %s\n", line.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        return Fail("usage: varnel_scaled_recording DATA_DIR OUT_DIR DEPTH_SIZE COLOUR_SIZE");
    }
    const fs::path data(argv[1]);
    const fs::path out(argv[2]);
    const std::optional<cv::Size> depthSize = ParseSize(argv[3]);
    const std::optional<cv::Size> colourSize = ParseSize(argv[4]);
    if (!depthSize || !colourSize) {
        return Fail("sizes are WIDTHxHEIGHT, not " + std::string(argv[3]) + " " + argv[4]);
    }
    std::error_code ec;
    fs::create_directories(out / "depth", ec);
    fs::create_directories(out / "rgb", ec);
    if (ec) {
        return Fail(out.string() + ": " + ec.message());
    }
    int frame = 0;
    for (const char* scene : kScenes) {
        const std::optional<fs::path> depthFile = FirstFile(data / scene / "depth");
        const std::optional<fs::path> colourFile = FirstFile(data / scene / "rgb");
        if (!depthFile || !colourFile) {
            return Fail((data / scene).string() + ": no depth and colour files");
        }
        const cv::Mat depth = cv::imread(depthFile->string(), cv::IMREAD_UNCHANGED);
        const cv::Mat colour = cv::imread(colourFile->string(), cv::IMREAD_COLOR);
        if (depth.type() != CV_16UC1 || colour.empty()) {
            return Fail((data / scene).string() + ": not a 16-bit depth and a colour picture");
        }
        char name[16];
        std::snprintf(name, sizeof name, "%04d", frame++);
        const fs::path depthOut = out / "depth" / (std::string(name) + ".png");
        const fs::path colourOut = out / "rgb" / (std::string(name) + ".jpg");
        if (!cv::imwrite(depthOut.string(), Scaled(depth, *depthSize, cv::INTER_NEAREST)) ||
            !cv::imwrite(colourOut.string(), Scaled(colour, *colourSize, cv::INTER_LINEAR),
                         {cv::IMWRITE_JPEG_QUALITY, kJpegQuality})) {
            return Fail(out.string() + ": cannot be written");
        }
    }
    return 0;
}
