// Replay of recorded sequences: files paired in name order and looped, sizes
// from the files' headers, colour handed out as YUV 4:2:2, folders that cannot
// be used, files that turn out broken while streaming, and a long recording
// that streams from a fixed set of buffers and a file or two open at a time.
#include "sim_fixture.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <png.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>

namespace mv3d_test {
namespace {

namespace fs = std::filesystem;

// A PNG file of nothing but its signature and a well-formed IHDR chunk that
// declares the given picture: anything that tried to decode it would fail.
void WritePngHeader(const fs::path& file, uint32_t width, uint32_t height, uint8_t bitDepth,
                    uint8_t colourType) {
    std::string chunk = "IHDR";
    for (uint32_t v : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            chunk += static_cast<char>((v >> shift) & 0xff);
        }
    }
    chunk += {static_cast<char>(bitDepth), static_cast<char>(colourType), 0, 0, 0};
    uint32_t crc = 0xffffffffu; // CRC-32 of type and data, as PNG defines it
    for (unsigned char c : chunk) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    crc ^= 0xffffffffu;
    std::ofstream out(file, std::ios::binary);
    out << "\x89PNG\r\n\x1a\n" << std::string("\0\0\0\x0d", 4) << chunk;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out << static_cast<char>((crc >> shift) & 0xff);
    }
}

// `picture` (16-bit grey or 8-bit BGR) as an interlaced (Adam7) PNG file,
// which OpenCV's writer never makes.
void WriteInterlacedPng(const fs::path& file, const cv::Mat& picture) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr) << file;
    // Made before the jump point, so that an error's jump skips no destructor.
    std::vector<png_bytep> rows;
    for (int y = 0; y < picture.rows; ++y) {
        rows.push_back(const_cast<png_bytep>(picture.ptr<png_byte>(y)));
    }
    const bool grey = picture.type() == CV_16UC1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(picture.cols),
                     static_cast<png_uint_32>(picture.rows), grey ? 16 : 8,
                     grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        if (grey) {
            png_set_swap(png);
        } else {
            png_set_bgr(png);
        }
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
    } else {
        ADD_FAILURE() << "libpng could not write " << file;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Cuts a file to its first `bytes`: its header stays whole, its pixels are gone.
void Truncate(const fs::path& file, std::size_t bytes) {
    std::string head(bytes, '\0');
    std::ifstream(file, std::ios::binary).read(head.data(), static_cast<std::streamsize>(bytes));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << head;
}

int OpenFiles() {
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

class ReplayTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        fs::create_directories(m_dir / "depth");
        fs::create_directories(m_dir / "rgb");
    }
    // Depth frame `value` is filled with that value; its colour has a matching
    // pattern of solid blocks so that the conversion can be checked.
    void WritePair(const std::string& name, uint16_t value, cv::Size size = {64, 48}) {
        cv::imwrite((m_dir / "depth" / (name + ".png")).string(),
                    cv::Mat(size, CV_16UC1, cv::Scalar(value)));
        cv::imwrite((m_dir / "rgb" / (name + ".png")).string(), ColourFor(value, size));
    }
    static cv::Mat ColourFor(uint16_t value, cv::Size size) {
        cv::Mat bgr(size, CV_8UC3, cv::Scalar(20, 200, 90));
        bgr(cv::Rect(0, 0, size.width / 2, size.height)) = cv::Scalar(value * 40 % 256, 30, 220);
        return bgr;
    }
    void ConfigureReplay(const std::string& extra = "") {
        Configure("fps=0;source=" + m_dir.string() + extra);
    }
    // The fetched 64x48 frame is the pair WritePair made for `value`: its depth
    // holds the value, and its colour, decoded the way a viewer decodes Y0 U Y1 V,
    // comes back as the picture written.
    void ExpectFrameOf(uint16_t value) {
        const cv::Mat depth(48, 64, CV_16UC1, m_frame.images[0].data);
        EXPECT_EQ(cv::countNonZero(depth != value), 0) << "frame " << m_frame.frameNumber;
        cv::Mat bgr;
        cv::cvtColor(cv::Mat(48, 64, CV_8UC2, m_frame.images[1].data), bgr, cv::COLOR_YUV2BGR_YUY2);
        EXPECT_LE(cv::norm(bgr, ColourFor(value, {64, 48}), cv::NORM_INF), 4)
            << "frame " << m_frame.frameNumber;
    }
};

TEST_F(ReplayTest, FramesFollowSortedNamesAndLoop) {
    WritePair("0002", 3000);
    WritePair("0000", 1000);
    WritePair("0001", 2000);
    ConfigureReplay(";depth=640x480;colour=1280x720"); // the files' sizes win
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    const uint16_t expected[] = {1000, 2000, 3000, 1000, 2000, 3000, 1000};
    for (uint16_t value : expected) {
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 1000), MV3D_OK);
        ASSERT_EQ(m_frame.imageCount, 2u);
        EXPECT_EQ(m_frame.images[0].width, 64u);
        EXPECT_EQ(m_frame.images[0].height, 48u);
        EXPECT_EQ(m_frame.images[1].width, 64u);
        ExpectFrameOf(value);
    }
}

// A recording cut short leaves files its index does not list, and a folder
// of the benchmark's kind pairs files whose names differ: associations.txt
// decides the pairs and their order, and unlisted files are not replayed.
TEST_F(ReplayTest, AssociationsDecideThePairsAndUnlistedFilesAreLeftOut) {
    WritePair("0001", 1000);
    WritePair("0002", 2000);
    WritePair("0003", 3000);
    // A depth file whose colour never came (the name order would pair it
    // with the next colour file), and a colour file of another name.
    cv::imwrite((m_dir / "depth" / "0000.png").string(), cv::Mat(48, 64, CV_16UC1, cv::Scalar(9)));
    fs::rename(m_dir / "rgb" / "0002.png", m_dir / "rgb" / "0002x.png");
    std::ofstream(m_dir / "associations.txt") << "# pairs\n"
                                                 "2 rgb/0002x.png 2 depth/0002.png\n"
                                                 "1 rgb/0001.png 1 depth/0001.png\r\n"
                                                 "3 rgb/0003.png 3 depth/0003.png\n";
    ConfigureReplay();
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    for (uint16_t value : {2000, 1000, 3000, 2000}) {
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 1000), MV3D_OK);
        ExpectFrameOf(value);
    }
}

TEST_F(ReplayTest, DepthAndColourMayDifferInSizeAndColourMayBeJpeg) {
    cv::imwrite((m_dir / "depth" / "a.png").string(), cv::Mat(24, 32, CV_16UC1, cv::Scalar(7)));
    cv::imwrite((m_dir / "rgb" / "a.jpg").string(),
                cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 0, 255)));
    ConfigureReplay(";layout=colour,depth,other");
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 1000), MV3D_OK);
    ASSERT_EQ(m_frame.imageCount, 3u);
    EXPECT_EQ(m_frame.images[0].width, 64u);
    EXPECT_EQ(m_frame.images[1].width, 32u);
    EXPECT_EQ(m_frame.images[2].width, 32u);
    EXPECT_EQ(m_frame.images[2].imageType, MV3D_IMAGE_POINT_CLOUD);
}

// Interlacing is a valid way to store a PNG: such a recording comes up and
// plays its pixels, not a skipped frame.
TEST_F(ReplayTest, InterlacedPngFilesPlayTheirPixels) {
    cv::Mat depth(48, 64, CV_16UC1);
    cv::randu(depth, 0, 65535);
    WriteInterlacedPng(m_dir / "depth" / "a.png", depth);
    WriteInterlacedPng(m_dir / "rgb" / "a.png", ColourFor(3, {64, 48}));
    ConfigureReplay();
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    const int fetched = MV3D_RGBD_FetchFrame(m_handle, &m_frame, 2000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(fetched, MV3D_OK);
    const cv::Mat played(48, 64, CV_16UC1, m_frame.images[0].data);
    EXPECT_EQ(cv::countNonZero(played != depth), 0);
    cv::Mat bgr;
    cv::cvtColor(cv::Mat(48, 64, CV_8UC2, m_frame.images[1].data), bgr, cv::COLOR_YUV2BGR_YUY2);
    EXPECT_LE(cv::norm(bgr, ColourFor(3, {64, 48}), cv::NORM_INF), 4);
}

TEST_F(ReplayTest, RedwoodRecordingPlaysItsFiveFramesInALoop) {
    Configure(std::string("fps=0;source=") + VARNEL_RGBD_DATA + "/redwood");
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    const cv::Mat file0 = cv::imread(std::string(VARNEL_RGBD_DATA) + "/redwood/depth/00000.png",
                                     cv::IMREAD_UNCHANGED);
    const cv::Mat file1 = cv::imread(std::string(VARNEL_RGBD_DATA) + "/redwood/depth/00001.png",
                                     cv::IMREAD_UNCHANGED);
    ASSERT_EQ(file0.type(), CV_16UC1);
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 1000), MV3D_OK);
        ASSERT_EQ(m_frame.images[0].width, 640u);
        ASSERT_EQ(m_frame.images[0].height, 480u);
        ASSERT_EQ(m_frame.images[1].width, 640u);
        const cv::Mat depth(480, 640, CV_16UC1, m_frame.images[0].data);
        const cv::Mat& expected = (i % 5 == 0) ? file0 : file1;
        if (i % 5 <= 1) {
            EXPECT_EQ(cv::countNonZero(depth != expected), 0) << "frame " << i;
        }
    }
}

struct BadFolder {
    const char* name;
    const char* mentions; // what the error line names
    void (*make)(const fs::path& dir);
};

void Pair(const fs::path& dir, const std::string& name, cv::Mat depth, cv::Mat colour) {
    cv::imwrite((dir / "depth" / (name + ".png")).string(), depth);
    cv::imwrite((dir / "rgb" / (name + ".png")).string(), colour);
}

const cv::Mat kDepth(8, 8, CV_16UC1, cv::Scalar(500));
const cv::Mat kColour(8, 8, CV_8UC3, cv::Scalar(1, 2, 3));

const BadFolder kBadFolders[] = {
    {"NoDepthFolder", "depth", [](const fs::path& dir) { fs::remove_all(dir / "depth"); }},
    {"EmptyDepthFolder", "depth", [](const fs::path&) {}},
    {"NoColourFiles", "rgb",
     [](const fs::path& dir) { cv::imwrite((dir / "depth" / "a.png").string(), kDepth); }},
    {"UnreadableFile", "a.png",
     [](const fs::path& dir) {
         std::ofstream(dir / "depth" / "a.png") << "not a picture";
         cv::imwrite((dir / "rgb" / "a.png").string(), kColour);
     }},
    {"EightBitDepth", "a.png",
     [](const fs::path& dir) { Pair(dir, "a", cv::Mat(8, 8, CV_8UC1, cv::Scalar(9)), kColour); }},
    {"ThreeChannelDepth", "a.png",
     [](const fs::path& dir) { Pair(dir, "a", cv::Mat(8, 8, CV_16UC3, cv::Scalar(9)), kColour); }},
    {"DepthSizeChanges", "b.png",
     [](const fs::path& dir) {
         Pair(dir, "a", kDepth, kColour);
         Pair(dir, "b", cv::Mat(8, 10, CV_16UC1, cv::Scalar(1)), kColour);
     }},
    {"ColourSizeChanges", "b.png",
     [](const fs::path& dir) {
         Pair(dir, "a", kDepth, kColour);
         Pair(dir, "b", kDepth, cv::Mat(6, 8, CV_8UC3, cv::Scalar(1)));
     }},
    {"OddColourWidth", "odd",
     [](const fs::path& dir) { Pair(dir, "a", kDepth, cv::Mat(8, 7, CV_8UC3, cv::Scalar(1))); }},
    // Refused by what the header declares, before a byte of pixels is read.
    {"HugeDeclaredDepth", "30000x30000 is above 8192",
     [](const fs::path& dir) {
         WritePngHeader(dir / "depth" / "a.png", 30000, 30000, 16, 0);
         cv::imwrite((dir / "rgb" / "a.png").string(), kColour);
     }},
    {"HugeDeclaredColour", "40000x8 is above 8192",
     [](const fs::path& dir) {
         cv::imwrite((dir / "depth" / "a.png").string(), kDepth);
         WritePngHeader(dir / "rgb" / "a.png", 40000, 8, 8, 2);
     }},
    // A file name is quoted with its control bytes shown as '?': an escape
    // sequence does not reach the terminal, a newline does not split the line.
    {"ControlBytesInAName", "'",
     [](const fs::path& dir) {
         std::ofstream(dir / "depth" / "a\n\x1b[2J.png") << "not a picture";
         cv::imwrite((dir / "rgb" / "a.png").string(), kColour);
     }},
    {"UnpairedFiles", "2 depth files but 1 colour",
     [](const fs::path& dir) {
         Pair(dir, "a", kDepth, kColour);
         cv::imwrite((dir / "depth" / "b.png").string(), kDepth);
     }},
    // A recording killed before its first frame was whole.
    {"AssociationsWithoutPairs", "associations.txt: no pairs",
     [](const fs::path& dir) {
         Pair(dir, "a", kDepth, kColour);
         std::ofstream(dir / "associations.txt") << "# nothing yet\n";
     }},
    {"AssociationsLineCutShort", "associations.txt:2: not",
     [](const fs::path& dir) {
         Pair(dir, "a", kDepth, kColour);
         std::ofstream(dir / "associations.txt") << "# pairs\n1 rgb/a.png 1\n";
     }},
    {"AssociationsListMissingFile", "b.png': cannot be read",
     [](const fs::path& dir) {
         Pair(dir, "a", kDepth, kColour);
         std::ofstream(dir / "associations.txt") << "1 rgb/a.png 1 depth/b.png\n";
     }},
};

void PrintTo(const BadFolder& folder, std::ostream* os) {
    *os << folder.name;
}

class BadReplay : public ReplayTest, public testing::WithParamInterface<BadFolder> {};

TEST_P(BadReplay, InitializeFailsWithOneLineNamingTheCause) {
    GetParam().make(m_dir);
    ConfigureReplay();
    testing::internal::CaptureStderr();
    EXPECT_EQ(MV3D_RGBD_Initialize(), MV3D_E_CONFIG);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(GetParam().mentions), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_TRUE(std::all_of(err.begin(), err.end() - 1, [](unsigned char c) {
        return c >= 0x20 && c != 0x7f;
    })) << err;
    uint32_t count = 0;
    EXPECT_EQ(MV3D_RGBD_GetDeviceNumber(3, &count), MV3D_E_STATE) << "the library stays down";
}

INSTANTIATE_TEST_SUITE_P(Folders, BadReplay, testing::ValuesIn(kBadFolders),
                         [](const auto& param) { return std::string(param.param.name); });

// A source of any length gives a short line: the name is cut as an item of
// MV3D_SIM is.
TEST_F(ReplayTest, LongSourceNameIsCutInItsErrorLine) {
    Configure("source=/no/such/" + std::string(10000, 'x'));
    testing::internal::CaptureStderr();
    EXPECT_EQ(MV3D_RGBD_Initialize(), MV3D_E_CONFIG);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LT(err.size(), 1000u) << err.substr(0, 300);
    EXPECT_NE(err.find("MV3D_SIM: source='/no/such/xxx"), std::string::npos) << err.substr(0, 300);
    EXPECT_NE(err.find("...'"), std::string::npos) << err.substr(0, 300);
}

// A file found broken while streaming is named on one printable line too.
TEST_F(ReplayTest, BrokenFileWithControlBytesInItsNameIsQuoted) {
    WritePair("a", 1);
    WritePair("b", 2);
    fs::rename(m_dir / "depth" / "b.png", m_dir / "depth" / "b\n\x1b[31m.png");
    Truncate(m_dir / "depth" / "b\n\x1b[31m.png", 40);
    ConfigureReplay();
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 5000), MV3D_OK);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("b??[31m.png'"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
}

// A file whose header is whole but whose pixels are cut off: the library comes
// up (it reads headers only), and the stream skips that file's frames, which
// shows as a gap in the frame numbers, with one line naming it.
TEST_F(ReplayTest, FileBrokenMidRecordingIsSkippedWithOneLine) {
    for (uint16_t i = 0; i < 10; ++i) {
        WritePair("000" + std::to_string(i), static_cast<uint16_t>(100 + i));
    }
    Truncate(m_dir / "depth" / "0005.png", 40);
    ConfigureReplay();
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    std::vector<uint32_t> numbers;
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 5000), MV3D_OK);
        numbers.push_back(m_frame.frameNumber);
        const cv::Mat depth(48, 64, CV_16UC1, m_frame.images[0].data);
        EXPECT_EQ(cv::countNonZero(depth != 100 + m_frame.frameNumber % 10), 0)
            << "frame " << m_frame.frameNumber;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::vector<uint32_t> expected = {0,  1,  2,  3,  4,  6,  7,  8,  9,  10, 11, 12, 13,
                                            14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27};
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("0005.png"), std::string::npos) << err;
}

TEST_F(ReplayTest, RecordingOfBrokenFilesOnlySendsNothing) {
    WritePair("a", 1);
    WritePair("b", 2);
    Truncate(m_dir / "depth" / "a.png", 40);
    Truncate(m_dir / "rgb" / "b.png", 40);
    ConfigureReplay();
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    EXPECT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 300), MV3D_E_TIMEOUT);
    ASSERT_EQ(MV3D_RGBD_Stop(m_handle), MV3D_OK);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("a.png"), std::string::npos) << err;
    EXPECT_NE(err.find("b.png"), std::string::npos) << err;
}

// A recording far longer than anything a stream keeps: it comes up from its
// headers, and plays through and round again from the same three buffers
// with no more than a file or two open at a time.
TEST_F(ReplayTest, LongRecordingStreamsFromAFixedSetOfBuffers) {
    constexpr int kFrames = 1200;
    char name[16];
    for (int i = 0; i < kFrames; ++i) {
        std::snprintf(name, sizeof name, "%05d", i);
        WritePair(name, static_cast<uint16_t>(i + 1), {16, 12});
    }
    ConfigureReplay();
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(MV3D_RGBD_Initialize(), MV3D_OK);
    // Generous: reading 2400 headers takes a small fraction of this.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    ASSERT_EQ(MV3D_RGBD_Release(), MV3D_OK);

    const int filesBefore = OpenFiles();
    ASSERT_NO_FATAL_FAILURE(StartFirst());
    std::set<const void*> buffers;
    int mostFiles = 0;
    for (int n = 0; n < kFrames + 100; ++n) {
        ASSERT_EQ(MV3D_RGBD_FetchFrame(m_handle, &m_frame, 5000), MV3D_OK);
        ASSERT_EQ(m_frame.frameNumber, static_cast<uint32_t>(n));
        const auto* depth = static_cast<const uint16_t*>(m_frame.images[0].data);
        ASSERT_EQ(depth[0], n % kFrames + 1) << "frame " << n;
        buffers.insert(depth);
        if (n % 50 == 0) {
            mostFiles = std::max(mostFiles, OpenFiles());
        }
    }
    EXPECT_LE(buffers.size(), 3u);
    EXPECT_LE(mostFiles, filesBefore + 3);
}

} // namespace
} // namespace mv3d_test
