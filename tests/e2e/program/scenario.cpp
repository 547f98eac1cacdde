/*
 * Runs one table row against the real program and checks what it leaves behind. The Session
 * constructor starts the program with the simulated camera's settings in its environment,
 * RunScenario waits for the dialog and passes the steps one by one to Perform, and Finish compares
 * exit status, console, library calls, standard error and files with the row. Steps share state:
 * WaitForDialog sets the window that the close, key and save steps need, a depth click records the
 * probe point that a later save checks, and saves add to the files and error lines Finish expects.
 * Checks are gtest assertions, so a failing step is noticed through the test's failure state and
 * not through a return value.
 */
#include "scenario.h"

#include "window_layout.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace varnel::e2e {

using test::FoldRepeats;
using test::MalformedCallLines;
using test::ReadCallLog;
using test::WaitForCall;

namespace {

// Given afresh to single waits, so a step that waits several times can take a multiple of it.
constexpr auto kStepTimeout = 10s;
// The handshake ends at the next 500 ms tick after the worker's exit; the rest is teardown.
constexpr auto kExitAfterThreadExit = 3s;
constexpr auto kStartup = 20s;

// The value of `key=...` in MV3D_SIM, if the item is there.
std::optional<std::string> SimItem(const std::string& sim, const std::string& key) {
    std::istringstream items(sim);
    for (std::string item; std::getline(items, item, ';');) {
        // The "=" belongs to the comparison, so a key matches whole names only. In
        // "fps=30;depth=160x120" the key "depth" gives "160x120", while "dep" finds nothing. If a
        // key appears twice, the first item wins.
        if (item.starts_with(key + "=")) {
            return item.substr(key.size() + 1);
        }
    }
    return std::nullopt;
}

// Directory iteration has no fixed order, so the paths are sorted to make "first" mean first by
// name. A missing folder sets the error code instead of throwing, and ends as an empty size like
// an empty folder does. A file that imread cannot decode also gives 0 x 0.
cv::Size FirstImageSize(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files.empty() ? cv::Size() : cv::imread(files.front().string()).size();
}

cv::Size ImageSize(const std::string& sim, const std::string& key, const char* folder,
                   cv::Size fallback) {
    // A source folder takes precedence over a size item: its first image decides, and the fallback
    // is not used even if the folder is empty.
    if (const auto source = SimItem(sim, "source")) {
        return FirstImageSize(std::filesystem::path(*source) / folder);
    }
    if (const auto size = SimItem(sim, key)) {
        int w = 0;
        int h = 0;
        char x = 0;
        std::istringstream in(*size);
        // "160x120" is read as 160, the character x, then 120. If one of the three cannot be read,
        // the fallback is returned.
        if (in >> w >> x >> h) {
            return {w, h};
        }
    }
    return fallback;
}

// The lines come without their newline, and a final newline does not add an empty line, so the
// size of the result is the number of lines printed.
std::vector<std::string> SplitErrorLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Pixels of the depth snapshot that are not the false colour of any 16-bit value: blue holds
// bits 0-7, green bits 4-11 and red bits 8-15, so green follows from red and blue. The red
// marker is the one allowed exception.
std::size_t PixelsNotFalseColour(const cv::Mat& picture, std::size_t& markerPixels) {
    std::size_t wrong = 0;
    markerPixels = 0;
    for (int y = 0; y < picture.rows; ++y) {
        for (int x = 0; x < picture.cols; ++x) {
            // OpenCV keeps the channels as blue, green, red, so p[0] is blue and p[2] is red. The
            // access is valid for CV_8UC3 pictures only.
            const cv::Vec3b p = picture.at<cv::Vec3b>(y, x);
            // Pure red cannot be a depth value: red 255 with blue 0 stands for 0xFF00, which would
            // need green 0xF0. Skipping it therefore hides no real false colour.
            if (p == cv::Vec3b(0, 0, 255)) {
                ++markerPixels;
                continue;
            }
            // Red and blue together give back the whole value, and green must repeat its middle
            // bits. For 0x1234 red is 0x12 and blue 0x34, so green has to be 0x23.
            const unsigned v = (unsigned{p[2]} << 8) | p[0];
            wrong += ((v >> 4) & 0xFFu) != p[1] ? 1 : 0;
        }
    }
    return wrong;
}

} // namespace

// gtest finds this function by argument-dependent lookup and uses it to describe the parameter, so
// it has to stay in the namespace of Scenario.
void PrintTo(const Scenario& scenario, std::ostream* out) {
    *out << scenario.name << " [MV3D_SIM=" << scenario.sim << "]";
}

// gtest appends this to the test's name, so two rows of one table must not share a name.
std::string ScenarioName(const testing::TestParamInfo<Scenario>& info) {
    return info.param.name;
}

// This is the folded form that Finish compares: a run of many "FetchFrame 0" lines counts as the
// single entry here.
std::vector<std::string> StreamingCalls() {
    return {"Initialize 0",  "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
            "OpenDevice 0",  "Start 0",         "FetchFrame 0",      "Stop 0",
            "CloseDevice 0", "Release 0"};
}

// Members are initialised in the order the header declares them, which matters here: the private
// display is built before DISPLAY is read, and the log folder exists before the log path is made
// from it. The row is kept by reference and must outlive the session.
Session::Session(const Scenario& scenario)
    : m_scenario(scenario),
      m_ownDisplay(scenario.ownDisplay ? std::make_unique<PrivateDisplay>() : nullptr),
      m_displayName(std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : ""),
      m_logPath(m_logDir.Path() / "calls.log"),
      m_depthSize(ImageSize(scenario.sim, "depth", "depth", {640, 480})),
      m_colourSize(ImageSize(scenario.sim, "colour", "rgb", {1280, 720})) {
    LaunchOptions options;
    options.program = VARNEL_PROGRAM;
    options.arguments = scenario.arguments;
    options.workingDirectory = m_cwd.Path();
    // The call log lies in a folder of its own, because Finish compares the working directory's
    // files with the expected snapshots and the log would be one too many.
    options.environment = {{"MV3D_SIM", scenario.sim}, {"MV3D_SIM_LOG", m_logPath.string()}};
    options.withConsole = scenario.console;
    m_program = std::make_unique<Program>(options);
}

// Replaces the first "$DISPLAY" only. A line without it comes back unchanged.
std::string Session::WithDisplayName(std::string line) const {
    static const std::string kToken = "$DISPLAY";
    if (const auto at = line.find(kToken); at != std::string::npos) {
        line.replace(at, kToken.size(), m_displayName);
    }
    return line;
}

std::optional<WindowId> Session::WaitForDialog(Deadline deadline) {
    // Once found, the window is remembered for good and returned without a check that it still
    // exists. Callers that need to know look at its geometry, as ExpectDialogOpen does.
    if (m_dialog) {
        return m_dialog;
    }
    PollUntil(
        [&] {
            for (WindowId w : WindowsOf(m_program->Pid())) {
                const std::string name = WindowName(w);
                // The dialog is recognised by exclusion, so another window of the program with a
                // different name would be taken for it if it were listed first.
                if (name != "main" && name != "dep") {
                    m_dialog = w;
                    return true;
                }
            }
            return false;
        },
        deadline, 50ms);
    return m_dialog;
}

// Names other than "dep" are measured against the colour image. The window is looked up again on
// each poll, so one that has been replaced under a new id is still found.
std::optional<WindowId> Session::WaitForImageWindow(std::string_view name, Deadline deadline) {
    const cv::Size image = name == "dep" ? m_depthSize : m_colourSize;
    std::optional<WindowId> found;
    PollUntil(
        [&] {
            const auto w = WaitForWindow(name, deadline, m_program->Pid());
            const auto g = w ? Geometry(*w) : std::nullopt;
            // Only the size is compared; where the window stands on the screen does not matter.
            if (g && g->area.size() == ImageArea(image).size()) {
                found = w;
                return true;
            }
            return false;
        },
        deadline, 50ms);
    return found;
}

std::optional<WindowId> Session::WaitForDepthWindow(Deadline deadline) {
    return WaitForImageWindow("dep", deadline);
}

bool Session::ClickDepthPixel(cv::Point pixel, int button) {
    // Waiting for the image-sized window comes first, because the pixel is translated into window
    // coordinates and a window still at its first size would not fit them.
    const auto dep = WaitForDepthWindow(After(kStepTimeout));
    if (!dep) {
        return false;
    }
    const cv::Point at = ImageToWindow(pixel);
    // Button 0 presses nothing: the window is activated and the pointer moved over it.
    return button == 0 ? Activate(*dep) && MovePointer(*dep, at) : Click(*dep, at, button);
}

bool Session::ClickSaveButton() {
    // Found by its caption, as a user finds it; clicked through the dialog, which the window
    // manager raises.
    const auto button = m_dialog ? FindChild(*m_dialog, "Save Bmp") : std::nullopt;
    const auto dialog = m_dialog ? Geometry(*m_dialog) : std::nullopt;
    const auto area = button ? Geometry(*button) : std::nullopt;
    // Also the way out when WaitForDialog has not found the dialog yet, as both lookups start from
    // it.
    if (!dialog || !area) {
        return false;
    }
    // A row's own display has no window manager to raise the dialog: the button is clicked
    // where it is on the screen, as the program placed its windows apart.
    if (m_ownDisplay) {
        // The centre is the mean of two opposite corners: a button from (100, 200) to (180, 230)
        // is clicked at (140, 215).
        return ClickScreen((area->area.tl() + area->area.br()) / 2);
    }
    // Both areas are in the same coordinates, so subtracting the dialog's corner makes the
    // button's area relative to it. With the dialog at (60, 150), a button at (100, 200) moves to
    // (40, 50).
    const cv::Rect inDialog = area->area - dialog->area.tl();
    return Click(*m_dialog, (inDialog.tl() + inDialog.br()) / 2);
}

bool Session::RequestDialogClose() {
    return m_dialog && RequestClose(*m_dialog);
}

void Session::Perform(const Step& s) {
    // The overload of Do is chosen by the type the variant holds, so a new kind of step does not
    // compile until it has its own Do.
    std::visit([this](const auto& step) { Do(step); }, s);
}

void Session::Do(const step::WaitLine& w) {
    EXPECT_TRUE(m_program->WaitForLine(w.line, After(kStepTimeout)))
        << "no line \"" << Visible(w.line) << "\"";
}

void Session::Do(const step::WaitReadouts& w) {
    Program& p = *m_program;
    // The current line count is the starting point, so readouts printed before the step do not
    // count. WaitTotalReadouts passes no such start.
    EXPECT_TRUE(
        p.WaitForReadouts(static_cast<std::size_t>(w.count), After(kStepTimeout), p.LineCount()))
        << "fewer than " << w.count << " more readouts";
}

void Session::Do(const step::WaitTotalReadouts& w) {
    EXPECT_TRUE(m_program->WaitForReadouts(static_cast<std::size_t>(w.count), After(kStepTimeout)))
        << "fewer than " << w.count << " readouts";
}

void Session::Do(const step::WaitCall& w) {
    EXPECT_TRUE(WaitForCall(m_logPath, w.line, After(kStepTimeout)))
        << "no call \"" << w.line << "\" in the call log";
}

void Session::Do(const step::Close&) {
    EXPECT_TRUE(RequestDialogClose());
}

void Session::Do(const step::Key& k) {
    EXPECT_TRUE(m_dialog && PressKey(*m_dialog, k.keysym)) << k.keysym;
}

void Session::Do(const step::ClickDepth& c) {
    Program& p = *m_program;
    // Taken before the click, so that a readout printed right after it cannot be missed.
    const std::size_t from = p.LineCount();
    ASSERT_TRUE(ClickDepthPixel(c.pixel, c.button)) << "cannot click in \"dep\"";
    if (c.button != 1) {
        // The probe stays where it was: a few frames later it still has not moved.
        ASSERT_TRUE(p.WaitForReadouts(10, After(kStepTimeout), from));
        const auto lines = p.Lines();
        // The wait above has ensured that there are readouts, so back() has an element to return.
        const Readout last = Readouts(lines).back();
        EXPECT_EQ(cv::Point(last.x, last.y), m_probe)
            << "button " << c.button << " moved the probe point";
        return;
    }
    // The depth value is left open, negative numbers included. For pixel (40, 30) the pattern
    // begins "x=40 y=30 value=".
    const std::string readout =
        "x=" + std::to_string(c.pixel.x) + " y=" + std::to_string(c.pixel.y) + " value=-?\\d+\n";
    EXPECT_TRUE(p.WaitForLine(LineMatcher::Pattern(readout), After(kStepTimeout), from))
        << "the readout did not move to the clicked pixel " << c.pixel;
    // Later steps rely on this: Save looks for the marker around it, and clicks with other buttons
    // must leave it unchanged.
    m_probe = c.pixel;
}

void Session::Do(const step::ExpectProbe& e) {
    Program& p = *m_program;
    const std::size_t from = p.LineCount();
    ASSERT_TRUE(p.WaitForReadouts(2, After(kStepTimeout), from));
    const auto lines = p.Lines();
    // Every readout since the step began is checked, not just the two waited for. This works after
    // a click because ClickDepth returns only once the new point has been reported or has failed
    // the step.
    for (const Readout& r : Readouts({lines.begin() + static_cast<long>(from), lines.end()})) {
        EXPECT_EQ(cv::Point(r.x, r.y), e.pixel);
    }
}

void Session::Do(const step::Save& save) {
    Program& p = *m_program;
    // The snapshot's name carries its time, so it must lie between the names for this moment and
    // for the moment the pair was found. Equal names are allowed, as a save can finish within the
    // same second.
    const auto before = std::chrono::system_clock::now();
    if (save.key.empty()) {
        ASSERT_TRUE(ClickSaveButton()) << "cannot click \"Save Bmp\"";
    } else {
        ASSERT_TRUE(m_dialog && PressKey(*m_dialog, save.key)) << save.key;
    }
    const auto snapshot = WaitForSnapshot(m_cwd.Path(), After(kStepTimeout));
    const auto after = std::chrono::system_clock::now();
    ASSERT_TRUE(snapshot) << "no snapshot pair in " << m_cwd.Path() << " after "
                          << (save.key.empty() ? "a click" : save.key);
    EXPECT_LE(BaseNameAt(before), snapshot->baseName);
    EXPECT_GE(BaseNameAt(after), snapshot->baseName);
    EXPECT_EQ(snapshot->colour.type(), CV_8UC3);
    EXPECT_EQ(snapshot->colour.size(), m_colourSize);
    EXPECT_EQ(snapshot->depth.type(), CV_8UC3);
    // An ASSERT, unlike the checks before it, because the ring pixel below is tested against the
    // expected size and then read from this picture.
    ASSERT_EQ(snapshot->depth.size(), m_depthSize);
    std::size_t marker = 0;
    EXPECT_EQ(PixelsNotFalseColour(snapshot->depth, marker), 0u)
        << "the depth snapshot is not the false-colour picture";
    // A point 10 pixels right of the probe must lie on the marker. For probe (131, 97) that is
    // (141, 97), inside a 160 x 120 image; for a probe at x = 155 it would be outside, and the
    // check is skipped.
    const cv::Point ringPixel = m_probe + cv::Point(10, 0);
    if (cv::Rect({}, m_depthSize).contains(ringPixel)) {
        EXPECT_EQ(snapshot->depth.at<cv::Vec3b>(ringPixel), cv::Vec3b(0, 0, 255))
            << "no red marker around the probe point " << m_probe;
    }
    m_expectedFiles.push_back(snapshot->colourFile.filename().string());
    m_expectedFiles.push_back(snapshot->depthFile.filename().string());
    EXPECT_TRUE(p.WaitForReadouts(3, After(kStepTimeout), p.LineCount()))
        << "the stream stopped after the snapshot";
}

void Session::Do(const step::SaveRefused&) {
    Program& p = *m_program;
    // Earlier error lines are counted first, so only those that this step causes are examined.
    const std::size_t errorsBefore = SplitErrorLines(p.Errors()).size();
    ASSERT_TRUE(ClickSaveButton()) << "cannot click \"Save Bmp\"";
    // A second of frames: the request has been taken and tried by then.
    EXPECT_TRUE(p.WaitForReadouts(30, After(kStepTimeout), p.LineCount()))
        << "the stream stopped after a snapshot that could not be written";
    // After LockWorkingDirectory the placeholder directories are present, so this comparison
    // relies on FileNames leaving directories out.
    EXPECT_EQ(FileNames(m_cwd.Path()), std::vector<std::string>{})
        << "a snapshot was written into a directory that cannot be written";
    // One line on standard error for each file, naming it and the reason: a
    // directory in the way (the superuser) or no permission (anyone else).
    std::vector<std::string> added;
    PollUntil(
        [&] {
            const auto all = SplitErrorLines(p.Errors());
            // Assigned afresh on each poll, so lines seen before are not added twice. The poll's
            // own result is not needed, since the exact count is asserted below.
            added.assign(all.begin() + static_cast<long>(errorsBefore), all.end());
            return added.size() >= 2;
        },
        After(kStepTimeout));
    // Group 1 is the name both files share, group 2 is "-dep" and matches for the depth file only.
    // The match results point into the strings of added, which must not change while they are
    // used.
    static const std::regex kRefusal(R"(varnel: cannot write snapshot (\d{6}-\d{6})(-dep)?\.png: )"
                                     R"((Is a directory|Permission denied))");
    ASSERT_EQ(added.size(), 2u) << "not one line for each refused file";
    std::smatch colour, depth;
    ASSERT_TRUE(std::regex_match(added[0], depth, kRefusal)) << added[0];
    ASSERT_TRUE(std::regex_match(added[1], colour, kRefusal)) << added[1];
    // The simulated camera's frames hold depth first.
    EXPECT_TRUE(depth[2].matched && !colour[2].matched) << added[0] << added[1];
    EXPECT_EQ(depth[1], colour[1]) << "the pair does not carry one time";
    // Handed to Finish, which compares the whole of standard error and would otherwise report
    // these lines as unexpected.
    m_stepErrors.insert(m_stepErrors.end(), added.begin(), added.end());
}

void Session::Do(const step::CloseDepthWindow&) {
    const auto dep = WaitForDepthWindow(After(kStepTimeout));
    ASSERT_TRUE(dep);
    ASSERT_TRUE(RequestClose(*dep));
    // The old window has to be gone before the next wait, which it would otherwise satisfy itself.
    EXPECT_TRUE(WaitUntilHidden(*dep, After(kStepTimeout))) << "\"dep\" did not close";
    EXPECT_TRUE(WaitForDepthWindow(After(kStepTimeout)))
        << "\"dep\" did not come back with the next depth image";
}

void Session::Do(const step::LockWorkingDirectory&) {
    namespace fs = std::filesystem;
    // Permissions do not stop the superuser, so every snapshot name of the next
    // half minute is also taken by a directory: no file of that name can be made.
    const auto now = std::chrono::system_clock::now();
    // Covers 32 seconds, from one before now to 30 after, with two names each: 64 directories. For
    // the superuser a refused save must therefore fall within that half minute.
    for (int second = -1; second <= 30; ++second) {
        const std::string base = BaseNameAt(now + std::chrono::seconds(second));
        for (const std::string& name : {base + ".png", base + "-dep.png"}) {
            fs::create_directory(m_cwd.Path() / name);
            m_placeholders.push_back(m_cwd.Path() / name);
        }
    }
    // Write permission goes last, because without it an ordinary user could not create the
    // directories above.
    fs::permissions(m_cwd.Path(), fs::perms::owner_read | fs::perms::owner_exec |
                                      fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
}

void Session::Do(const step::UnlockWorkingDirectory&) {
    namespace fs = std::filesystem;
    // Comes before the removal, which needs write permission on the folder. Adding bits leaves the
    // others as they are.
    fs::permissions(m_cwd.Path(), fs::perms::owner_all, fs::perm_options::add);
    for (const fs::path& placeholder : m_placeholders) {
        fs::remove(placeholder);
    }
    // Emptied so that a later lock and unlock deals with its own directories only.
    m_placeholders.clear();
}

void Session::Do(const step::Signal& sig) {
    m_program->Signal(sig.signo);
}

void Session::Do(const step::ExpectDialogOpen& e) {
    // The poll waits for the opposite of what is wanted: running out of time is the success, and a
    // dialog that vanishes ends the step early. A dialog that was never found counts as gone.
    const bool gone = PollUntil(
        [&] {
            const auto geometry = m_dialog ? Geometry(*m_dialog) : std::nullopt;
            return !geometry || !geometry->viewable;
        },
        After(e.during), std::chrono::milliseconds(100));
    EXPECT_FALSE(gone) << "the dialog went within " << e.during.count() << " ms";
}

void Session::Do(const step::Pause& pause) {
    std::this_thread::sleep_for(pause.length);
}

void Session::Do(const step::WaitErrorLine& w) {
    const std::string line = WithDisplayName(w.line);
    EXPECT_TRUE(m_program->WaitForErrorLine(line, After(w.timeout)))
        << "no line \"" << line << "\" on standard error within " << w.timeout.count() << " ms";
}

void Session::Do(const step::KillDisplay&) {
    ASSERT_TRUE(m_ownDisplay) << "the row has no X server of its own to kill";
    m_ownDisplay->Kill();
}

void Session::Do(const step::KillClient& k) {
    const auto window = WaitForWindow(k.window, After(kStepTimeout), m_program->Pid());
    ASSERT_TRUE(window) << "no window \"" << k.window << "\"";
    EXPECT_TRUE(KillClient(*window));
}

void Session::Do(const step::WaitImageWindows&) {
    EXPECT_TRUE(WaitForImageWindow("main", After(kStepTimeout)))
        << "no window \"main\" the size of a colour image of " << m_colourSize;
    EXPECT_TRUE(WaitForImageWindow("dep", After(kStepTimeout)))
        << "no window \"dep\" the size of a depth image of " << m_depthSize;
}

// The checks go on after a failure, so one run reports all differences. They read the output after
// waiting for the exit, when the program normally has nothing more to write.
void Session::Finish() {
    Program& p = *m_program;
    std::optional<ExitStatus> status;
    if (m_scenario.console) {
        const auto exitLine = p.WaitForLine(text::kThreadExit, After(m_scenario.endWithin));
        EXPECT_TRUE(exitLine) << "no \"Thread exit...\" within " << m_scenario.endWithin.count()
                              << " ms";
        status = p.WaitForExit(After(kExitAfterThreadExit));
        EXPECT_TRUE(status) << "still running " << kExitAfterThreadExit.count()
                            << " s after \"Thread exit...\"";
    } else {
        // Without a console there is no "Thread exit..." to wait for, so both limits are added: 8
        // s + 3 s = 11 s by default.
        status = p.WaitForExit(After(m_scenario.endWithin + kExitAfterThreadExit));
        EXPECT_TRUE(status) << "still running";
    }
    if (status) {
        EXPECT_EQ(*status, m_scenario.status);
    }

    const std::vector<std::string> lines = p.Lines();
    if (m_scenario.console) {
        EXPECT_EQ(WithoutReadouts(lines), m_scenario.lines);
    } else {
        EXPECT_TRUE(lines.empty());
    }
    const std::size_t readouts = Readouts(lines).size();
    EXPECT_GE(readouts, m_scenario.readouts.min);
    EXPECT_LE(readouts, m_scenario.readouts.max);
    // Frames are shown only while streaming: after the camera list, before "Stop()...".
    bool listed = false;
    // Both flags stay set once set, and each line updates them before it is tested, which confines
    // the readouts to the stretch between the two markers.
    bool stopped = false;
    for (const std::string& line : lines) {
        listed = listed || line.starts_with("Index[");
        stopped = stopped || line == text::kStop;
        if (IsReadout(line)) {
            EXPECT_TRUE(listed && !stopped) << "readout outside the stream: " << Visible(line);
        }
    }

    const std::vector<std::string> calls = ReadCallLog(m_logPath);
    EXPECT_EQ(MalformedCallLines(calls), std::vector<std::string>{})
        << "something else was written into the call log";
    EXPECT_EQ(FoldRepeats(calls), m_scenario.calls);
    // Counted in the raw log, because folding would turn a run of fetches into one line.
    const auto fetched =
        static_cast<std::size_t>(std::count(calls.begin(), calls.end(), "FetchFrame 0"));
    if (m_scenario.console && m_scenario.status.Clean()) {
        // Every frame fetched is shown, the one fetched after the close request included.
        EXPECT_EQ(fetched, readouts) << "frames fetched and depth images shown differ";
    } else if (m_scenario.console) {
        // Without a display the frame fetched last may have nowhere to go.
        EXPECT_LE(readouts, fetched);
        // With the check above, 41 readouts allow 41 or 42 fetched frames.
        EXPECT_LE(fetched, readouts + 1) << "frames fetched and depth images shown differ";
    }

    std::vector<std::string> errors;
    for (const std::string& line : m_scenario.errors) {
        errors.push_back(WithDisplayName(line));
    }
    // The row's own lines are expected first and those recorded by steps after them. The
    // comparison is exact, so a line that neither announced fails the row.
    errors.insert(errors.end(), m_stepErrors.begin(), m_stepErrors.end());
    EXPECT_EQ(SplitErrorLines(p.Errors()), errors);

    std::vector<std::string> expected = m_expectedFiles;
    // Sorted by name, so the order of the saves does not matter. A file that no Save step recorded
    // makes the comparison fail.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FileNames(m_cwd.Path()), expected) << "files in the working directory";
}

// Can be called while the program still runs, as RunScenario does when a step fails; it then shows
// the output so far.
std::string Session::Transcript() const {
    std::ostringstream out;
    out << "--- console (" << m_scenario.name << ")\n";
    for (const std::string& line : m_program->Lines()) {
        out << Visible(line) << "\n";
    }
    out << "--- standard error\n" << m_program->Errors();
    out << "--- library calls (runs folded)\n";
    for (const std::string& call : FoldRepeats(ReadCallLog(m_logPath))) {
        out << call << "\n";
    }
    return out.str();
}

void Session::CloseAndFinish() {
    // Needs a dialog already found by WaitForDialog. If the close fails, Finish still runs and its
    // findings are recorded too.
    Perform(step::Close{});
    Finish();
    if (testing::Test::HasFailure()) {
        ADD_FAILURE() << Transcript();
    }
}

void RunScenario(const Scenario& scenario) {
    Session session(scenario);
    // This call also stores the dialog for the steps, so it has to come before them.
    if (!session.WaitForDialog(After(kStartup))) {
        ADD_FAILURE() << "the dialog did not appear\n" << session.Transcript();
        return;
    }
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
        session.Perform(scenario.steps[i]);
        // An ASSERT inside a step leaves only that step's function, so the failure is looked up
        // here. The row stops at the first failing step, as later ones build on its result, and
        // Finish is not run.
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << "step " << i + 1 << " failed\n" << session.Transcript();
            return;
        }
    }
    session.Finish();
    if (testing::Test::HasFailure()) {
        ADD_FAILURE() << session.Transcript();
    }
}

} // namespace varnel::e2e
