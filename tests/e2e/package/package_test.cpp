// The Debian package as a user gets it: unpacked into a scratch root with dpkg-deb, it holds
// everything the install rules install, with a desktop entry and metadata that validate, its
// control fields carry the version and the dependencies found in its binaries, its program file
// carries the same version in its version resource (read back through the version calls), it is
// dated by the commit and built again the same, the camera library lies in Varnel's own folder,
// and its program runs from that root on the simulated camera, with that library, to its "Bye".
#include "console.h"
#include "deadline.h"
#include "desktop.h"
#include "program.h"
#include "test_folders.h"
#include "tool.h"
#include "win32/version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace varnel::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kPackage = VARNEL_DEB_FILE;
constexpr auto kToolTimeout = 60s;
const std::string kCameraLibrary = "usr/lib/" VARNEL_MULTIARCH "/varnel/libMv3dRgbd.so";

// Every regular file and symlink under `root`, as paths relative to it.
std::set<std::string> FilesUnder(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory() || entry.is_symlink()) {
            files.insert(fs::relative(entry.path(), root).string());
        }
    }
    return files;
}

std::string Join(const std::set<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += "  " + item + "\n";
    }
    return text;
}

class UnpackedPackage : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_regular_file(kPackage)) << kPackage << " was not built";
        const ToolResult unpacked = RunTool(
            {"dpkg-deb", "-x", kPackage.string(), m_root.Path().string()}, After(kToolTimeout));
        ASSERT_TRUE(unpacked.Ok()) << unpacked.errors;
    }

    fs::path Root() const { return m_root.Path(); }

    std::string Field(const std::string& name) const {
        const ToolResult field =
            RunTool({"dpkg-deb", "--field", kPackage.string(), name}, After(kToolTimeout));
        EXPECT_TRUE(field.Ok()) << field.errors;
        std::string value = field.output;
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    }

private:
    test::ScratchFolder m_root{"varnel-package-root"};
};

TEST_F(UnpackedPackage, HoldsEverythingTheInstallRulesInstall) {
    // What a plain `cmake --install` of this tree into /usr puts on the machine.
    test::ScratchFolder installed("varnel-package-install");
    const ToolResult install =
        RunTool({"env", "DESTDIR=" + installed.Path().string(), VARNEL_CMAKE_COMMAND, "--install",
                 VARNEL_BINARY_DIR, "--prefix", "/usr"},
                After(kToolTimeout));
    ASSERT_TRUE(install.Ok()) << install.output << install.errors;

    const std::set<std::string> packaged = FilesUnder(Root());
    std::set<std::string> missing;
    std::ranges::set_difference(FilesUnder(installed.Path()), packaged,
                                std::inserter(missing, missing.begin()));
    EXPECT_TRUE(missing.empty()) << "installed but not packaged:\n" << Join(missing);

    // What the user must find, whichever rules install it.
    for (const std::string& path :
         {std::string("usr/bin/varnel"), std::string("usr/bin/varnel-record"), kCameraLibrary,
          std::string("usr/include/mv3d_rgbd.h"),
          std::string("usr/share/applications/varnel.desktop"),
          std::string("usr/share/metainfo/invalid.varnel.Varnel.metainfo.xml"),
          std::string("usr/share/icons/hicolor/128x128/apps/varnel.png"),
          std::string("usr/share/man/man1/varnel.1.gz"),
          std::string("usr/share/man/man1/varnel-record.1.gz"),
          std::string("usr/share/doc/varnel/copyright")}) {
        EXPECT_TRUE(packaged.contains(path)) << path << " is not in the package";
    }
    for (const char* program : {"usr/bin/varnel", "usr/bin/varnel-record"}) {
        const fs::perms exec = fs::status(Root() / program).permissions();
        EXPECT_NE(exec & fs::perms::others_exec, fs::perms::none) << program;
    }
}

// Another program on the machine that loads the camera library by its public name must not
// get the simulation, and a real library installed there must not clash with it: no camera
// library lies in a folder the dynamic loader searches.
TEST_F(UnpackedPackage, CameraLibraryLiesOutsideTheLoadersFolders) {
    const std::set<std::string> loaderFolders = {"lib", "lib/" VARNEL_MULTIARCH, "usr/lib",
                                                 "usr/lib/" VARNEL_MULTIARCH, "usr/local/lib"};
    for (const std::string& path : FilesUnder(Root())) {
        if (fs::path(path).filename().string().starts_with("libMv3dRgbd")) {
            EXPECT_FALSE(loaderFolders.contains(fs::path(path).parent_path().string()))
                << path << " is where every program's loader finds it";
        }
    }
}

// Both files validate with the desktop's own checkers, warnings included, and the metadata
// names the desktop entry and programs the package holds.
TEST_F(UnpackedPackage, DesktopEntryAndMetadataValidate) {
    const fs::path entry = Root() / "usr/share/applications/varnel.desktop";
    const ToolResult desktop =
        RunTool({"desktop-file-validate", entry.string()}, After(kToolTimeout));
    EXPECT_TRUE(desktop.Ok() && desktop.output.empty() && desktop.errors.empty())
        << desktop.output << desktop.errors;

    const fs::path metainfo = Root() / "usr/share/metainfo/invalid.varnel.Varnel.metainfo.xml";
    const ToolResult appstream =
        RunTool({"appstreamcli", "validate", "--no-net", "--no-color", metainfo.string()},
                After(kToolTimeout));
    EXPECT_TRUE(appstream.Ok()) << appstream.output << appstream.errors;

    std::ifstream file(metainfo);
    const std::string xml{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::regex named(R"(<(launchable type="desktop-id"|binary)>([^<]+)<)");
    std::size_t names = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), named);
         it != std::sregex_iterator(); ++it, ++names) {
        const fs::path target = (*it)[1].str() == "binary"
                                    ? Root() / "usr/bin" / (*it)[2].str()
                                    : Root() / "usr/share/applications" / (*it)[2].str();
        EXPECT_TRUE(fs::exists(target)) << (*it)[0].str() << " names no file of the package";
    }
    EXPECT_GE(names, 3u) << xml;
}

TEST_F(UnpackedPackage, ControlFieldsCarryTheVersionAndTheBinariesDependencies) {
    EXPECT_EQ(Field("Package"), "varnel");
    EXPECT_EQ(Field("Version"), VARNEL_VERSION);
    const ToolResult arch = RunTool({"dpkg", "--print-architecture"}, After(kToolTimeout));
    ASSERT_TRUE(arch.Ok()) << arch.errors;
    EXPECT_EQ(Field("Architecture") + "\n", arch.output);
    EXPECT_EQ(kPackage.filename().string(),
              "varnel_" + Field("Version") + "_" + Field("Architecture") + ".deb");

    // The libraries the program and the camera library link, each as the Debian package
    // that provides it; the camera library comes with the package itself.
    const std::string depends = Field("Depends");
    for (const char* pattern :
         {R"((^|, )libc6 \()", R"((^|, )libstdc\+\+6 \()", R"((^|, )libqt5widgets5 \()",
          R"((^|, )libopencv-core[0-9]+ \()", R"((^|, )libopencv-imgcodecs[0-9]+ \()"}) {
        EXPECT_TRUE(std::regex_search(depends, std::regex(pattern)))
            << "Depends: " << depends << "\nlacks " << pattern;
    }
    EXPECT_EQ(depends.find("Mv3d"), std::string::npos) << depends;
}

// The version block of a program file, as any program reads another's; a missing string reads
// "(none)".
std::string VersionString(const fs::path& file, const std::wstring& name) {
    const std::string path = file.string();
    const std::wstring wide(path.begin(), path.end());
    const DWORD size = GetFileVersionInfoSizeW(wide.c_str(), nullptr);
    std::vector<unsigned char> block(size);
    LPVOID value = nullptr;
    UINT length = 0;
    const std::wstring key = L"\\StringFileInfo\\040904B0\\" + name;
    if (size == 0 || !GetFileVersionInfoW(wide.c_str(), 0, size, block.data()) ||
        !VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) {
        return "(none)";
    }
    const std::wstring text(static_cast<const wchar_t*>(value), length - 1);
    return {text.begin(), text.end()};
}

// Packaging that strips or rewrites the program file must keep its version resource.
TEST_F(UnpackedPackage, InstalledProgramCarriesThePackageVersion) {
    const fs::path program = Root() / "usr/bin/varnel";
    EXPECT_EQ(VersionString(program, L"FileVersion"), Field("Version"));
    EXPECT_EQ(VersionString(program, L"ProductVersion"), Field("Version"));
}

// Each program of the package, started from the unpacked root, takes its libraries from the
// system and the camera library from its run path, Varnel's own folder in the root; a real
// camera library in a folder on LD_LIBRARY_PATH comes first (a run path given as RPATH
// would not let it).
TEST_F(UnpackedPackage, EveryProgramTakesTheCameraLibraryFromLdLibraryPathElseItsRunPath) {
    test::ScratchFolder real("varnel-package-real-camera");
    fs::copy_file(Root() / kCameraLibrary, real.Path() / "libMv3dRgbd.so");
    const struct {
        std::string ldLibraryPath;
        fs::path expected;
    } cases[] = {{"", fs::canonical(Root() / kCameraLibrary)},
                 {real.Path().string(), fs::canonical(real.Path() / "libMv3dRgbd.so")}};

    std::size_t programs = 0;
    for (const auto& entry : fs::directory_iterator(Root() / "usr/bin")) {
        ++programs;
        for (const auto& c : cases) {
            const ToolResult ldd =
                RunTool({"env", "LD_LIBRARY_PATH=" + c.ldLibraryPath, "ldd", entry.path().string()},
                        After(kToolTimeout));
            ASSERT_TRUE(ldd.Ok()) << entry.path() << ": " << ldd.errors;
            EXPECT_EQ(ldd.output.find("not found"), std::string::npos) << entry.path() << ":\n"
                                                                       << ldd.output;
            std::smatch found;
            const std::regex camera(R"(libMv3dRgbd\.so => (/\S+))");
            ASSERT_TRUE(std::regex_search(ldd.output, found, camera)) << entry.path() << ":\n"
                                                                      << ldd.output;
            EXPECT_EQ(fs::canonical(found[1].str()), c.expected)
                << entry.path() << " with LD_LIBRARY_PATH=" << c.ldLibraryPath;
        }
    }
    EXPECT_GE(programs, 2u);
}

// The time the package was built is nowhere in it: its changelog and every file carry the
// time of the commit (or SOURCE_DATE_EPOCH, when the build is given one).
TEST_F(UnpackedPackage, IsDatedByTheCommit) {
    std::string epoch;
    if (const char* given = std::getenv("SOURCE_DATE_EPOCH"); given != nullptr) {
        epoch = given;
    } else {
        const ToolResult commit = RunTool(
            {"git", "-C", VARNEL_SOURCE_DIR, "log", "-1", "--format=%ct"}, After(kToolTimeout));
        if (!commit.Ok()) {
            GTEST_SKIP() << "the sources are not a git checkout: " << commit.errors;
        }
        epoch = commit.output.substr(0, commit.output.find('\n'));
    }
    const ToolResult date = RunTool({"date", "-u", "-R", "-d", "@" + epoch}, After(kToolTimeout));
    ASSERT_TRUE(date.Ok()) << date.errors;
    const std::string expected = date.output.substr(0, date.output.find('\n'));

    const ToolResult changelog =
        RunTool({"gzip", "-dc", (Root() / "usr/share/doc/varnel/changelog.gz").string()},
                After(kToolTimeout));
    ASSERT_TRUE(changelog.Ok()) << changelog.errors;
    std::smatch trailer;
    ASSERT_TRUE(std::regex_search(changelog.output, trailer, std::regex(R"(\n -- .+>  (.+)\n)")))
        << changelog.output;
    EXPECT_EQ(trailer[1].str(), expected) << "changelog:\n" << changelog.output;

    const auto commitTime = std::chrono::sys_seconds(std::chrono::seconds(std::stoll(epoch)));
    for (const std::string& path : FilesUnder(Root())) {
        const auto written = fs::file_time_type::clock::to_sys(fs::last_write_time(Root() / path));
        EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(written), commitTime) << path;
    }
}

TEST_F(UnpackedPackage, ProgramRunsOnTheSimulatedCameraToItsBye) {
    test::ScratchFolder cwd("varnel-package-cwd");
    Program program({.program = Root() / "usr/bin/varnel",
                     .workingDirectory = cwd.Path(),
                     .environment = {{"MV3D_SIM", "fps=30;depth=160x120;colour=320x240"},
                                     {"LD_LIBRARY_PATH", ""}}});
    const auto transcript = [&program] {
        std::string text = "--- console\n";
        for (const std::string& line : program.Lines()) {
            text += Visible(line) + "\n";
        }
        return text + "--- standard error\n" + program.Errors();
    };

    ASSERT_TRUE(program.WaitForReadouts(3, After(30s))) << transcript();

    // The camera library in use is the one unpacked beside the program.
    std::ifstream maps("/proc/" + std::to_string(program.Pid()) + "/maps");
    std::stringstream mapped;
    mapped << maps.rdbuf();
    const fs::path lib = fs::canonical(Root() / kCameraLibrary);
    EXPECT_NE(mapped.str().find(lib.string()), std::string::npos) << lib << " is not mapped:\n"
                                                                  << mapped.str();

    // The user closes the dialog: the program's window that is not an image window.
    std::optional<WindowId> dialog;
    PollUntil(
        [&] {
            for (WindowId w : WindowsOf(program.Pid())) {
                const std::string name = WindowName(w);
                if (name != "main" && name != "dep") {
                    dialog = w;
                }
            }
            return dialog.has_value();
        },
        After(10s), 50ms);
    ASSERT_TRUE(dialog) << "no dialog\n" << transcript();
    ASSERT_TRUE(RequestClose(*dialog));

    const auto status = program.WaitForExit(After(15s));
    ASSERT_TRUE(status) << "still running\n" << transcript();
    EXPECT_TRUE(status->Clean()) << *status << "\n" << transcript();
    const std::vector<std::string> expected = {
        "starting...\n",
        "Thread running...\n",
        "DLL: 1.0.0\n",
        "Index[0]. SerialNum[VS00000001] UsbProtocol[300] Name[Varnel Sim RGBD USB 0].\r\n",
        "Stop()...\n",
        "Thread exit...\n",
        "Bye\n"};
    EXPECT_EQ(WithoutReadouts(program.Lines()), expected) << transcript();
}

// A second package of the same tree, made at another time and in another folder, is the
// first byte for byte; where it is not, the members that differ are named.
TEST(Package, TwoBuildsOfOneTreeAreTheSame) {
    ASSERT_TRUE(fs::is_regular_file(kPackage)) << kPackage << " was not built";
    // At least a second apart, so that a build time would show.
    const auto first = fs::last_write_time(kPackage);
    PollUntil([&] { return fs::file_time_type::clock::now() - first > 1100ms; }, After(5s), 50ms);

    test::ScratchFolder again("varnel-package-again");
    const ToolResult built =
        RunTool({VARNEL_CPACK_COMMAND, "--config", VARNEL_BINARY_DIR "/CPackConfig.cmake", "-B",
                 again.Path().string()},
                After(180s));
    ASSERT_TRUE(built.Ok()) << built.output << built.errors;
    const fs::path second = again.Path() / kPackage.filename();
    ASSERT_TRUE(fs::is_regular_file(second)) << built.output;

    const auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    if (bytes(kPackage) == bytes(second)) {
        return;
    }
    const ToolResult differences =
        RunTool({VARNEL_DEB_DIFFERENCES, kPackage.string(), second.string()}, After(kToolTimeout));
    ADD_FAILURE() << kPackage << " and " << second << " differ:\n"
                  << differences.output << differences.errors;
}

} // namespace
} // namespace varnel::e2e
