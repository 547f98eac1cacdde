// The Debian package as a user gets it: unpacked into a scratch root with dpkg-deb, it holds
// everything the install rules install, its control fields carry the version and the
// dependencies found in its binaries, its program file carries the same version in its version
// resource (read back through the version calls), and its program runs from that root on the
// simulated camera, with the camera library beside it, to its "Bye".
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
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace varnel::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kPackage = VARNEL_DEB_FILE;
constexpr auto kToolTimeout = 60s;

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
    const std::string lib = "usr/" VARNEL_INSTALL_LIBDIR "/libMv3dRgbd.so";
    for (const std::string& path :
         {std::string("usr/bin/varnel"), lib, std::string("usr/include/mv3d_rgbd.h"),
          std::string("usr/share/applications/varnel.desktop"),
          std::string("usr/share/icons/hicolor/128x128/apps/varnel.png"),
          std::string("usr/share/man/man1/varnel.1.gz"),
          std::string("usr/share/doc/varnel/copyright")}) {
        EXPECT_TRUE(packaged.contains(path)) << path << " is not in the package";
    }
    const fs::perms exec = fs::status(Root() / "usr/bin/varnel").permissions();
    EXPECT_NE(exec & fs::perms::others_exec, fs::perms::none) << "usr/bin/varnel";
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

// Each program of the package, started from the unpacked root, takes its libraries from
// the system and the camera library from the root beside it.
TEST_F(UnpackedPackage, EveryProgramFindsItsLibrariesFromTheRoot) {
    const fs::path lib = fs::canonical(Root() / "usr" / VARNEL_INSTALL_LIBDIR / "libMv3dRgbd.so");
    std::size_t programs = 0;
    for (const auto& entry : fs::directory_iterator(Root() / "usr/bin")) {
        ++programs;
        const ToolResult ldd =
            RunTool({"env", "LD_LIBRARY_PATH=", "ldd", entry.path().string()}, After(kToolTimeout));
        ASSERT_TRUE(ldd.Ok()) << entry.path() << ": " << ldd.errors;
        EXPECT_EQ(ldd.output.find("not found"), std::string::npos) << entry.path() << ":\n"
                                                                   << ldd.output;
        std::smatch found;
        const std::regex camera(R"(libMv3dRgbd\.so => (/\S+))");
        if (std::regex_search(ldd.output, found, camera)) {
            EXPECT_EQ(fs::canonical(found[1].str()), lib) << entry.path();
        }
    }
    EXPECT_GE(programs, 1u);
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
    const fs::path lib = fs::canonical(Root() / "usr" / VARNEL_INSTALL_LIBDIR / "libMv3dRgbd.so");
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

} // namespace
} // namespace varnel::e2e
