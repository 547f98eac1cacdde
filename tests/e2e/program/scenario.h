// One whole-program scenario as a row of a table: the camera the simulated library plays, what
// the user does, and what the user must see afterwards (console lines, library calls, files,
// exit status). A session runs the program for one row and checks it.
#pragma once

#include "call_failures.h"
#include "call_log.h"
#include "console.h"
#include "desktop.h"
#include "private_display.h"
#include "program.h"
#include "snapshots.h"
#include "test_folders.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace varnel::e2e {

using namespace std::chrono_literals;

// What the user does, in order.
namespace step {
struct WaitLine { // until this exact console line has been printed
    std::string line;
};
struct WaitReadouts { // until this many more probe readouts have been printed
    int count = 1;
};
struct WaitTotalReadouts { // until this many probe readouts have been printed in all
    int count = 1;
};
struct WaitCall { // until the library call has returned, e.g. "Initialize 0"
    std::string line;
};
struct Close {}; // the dialog's close box, through the window manager
struct Key {     // a key pressed in the dialog
    std::string keysym;
};
struct ClickDepth { // a click on this pixel of the depth picture in "dep"
    cv::Point pixel;
    int button = 1; // only the left button (1) moves the probe point; 0: the pointer moves
};
struct ExpectProbe { // the next readouts report this point
    cv::Point pixel;
};
struct Save {             // "Save Bmp"; the pair of snapshot files must appear and be right
    std::string key = {}; // pressed in the dialog instead of a click, e.g. "space"
};
struct SaveRefused {}; // "Save Bmp" in a directory that cannot be written: one stderr line a file
struct CloseDepthWindow {};       // the user closes "dep"; it must come back with the next image
struct LockWorkingDirectory {};   // no snapshot can be written in the working directory
struct UnlockWorkingDirectory {}; // snapshots can be written again
struct Signal {
    int signo = 0;
};
struct ExpectDialogOpen { // the dialog stays on the screen throughout
    // Over two ticks of its shutdown timer, either of which could end it.
    std::chrono::milliseconds during{1200};
};
struct WaitImageWindows {}; // until "main" and "dep" are both on the screen, image-sized
struct WaitErrorLine {      // until standard error holds this line ("$DISPLAY" as below)
    std::string line;
    std::chrono::milliseconds timeout{10000};
};
struct KillDisplay {}; // the row's own X server dies (needs ownDisplay)
struct KillClient {    // the X server drops the program's connection, through this window
    std::string window;
};
// Lets the program get on with what it does next when nothing outside shows that it has (a
// fetch that has begun to wait). Used sparingly; nothing is asserted about the time.
struct Pause {
    std::chrono::milliseconds length{};
};
} // namespace step

using Step = std::variant<step::WaitLine, step::WaitReadouts, step::WaitTotalReadouts,
                          step::WaitCall, step::Close, step::Key, step::ClickDepth,
                          step::ExpectProbe, step::Save, step::SaveRefused, step::CloseDepthWindow,
                          step::LockWorkingDirectory, step::UnlockWorkingDirectory, step::Signal,
                          step::ExpectDialogOpen, step::WaitImageWindows, step::Pause,
                          step::WaitErrorLine, step::KillDisplay, step::KillClient>;

struct ReadoutCount {
    std::size_t min = 0;
    std::size_t max = 0;
};
inline ReadoutCount NoReadouts() {
    return {0, 0};
}
inline ReadoutCount SomeReadouts() {
    return {1, SIZE_MAX};
}
inline ReadoutCount ExactlyReadouts(std::size_t n) {
    return {n, n};
}

struct Scenario {
    std::string name = {};                   // test name: letters, digits and underscores
    std::string sim = {};                    // MV3D_SIM
    std::vector<std::string> arguments = {}; // the program's command line after its name
    bool console = true;                     // false: started with standard output closed
    // true: the program runs on an X server of the row's own, which the row may kill.
    bool ownDisplay = false;
    std::vector<Step> steps = {};
    // Console lines in order, the probe readouts left out; raw, with their endings.
    std::vector<std::string> lines = {};
    ReadoutCount readouts = NoReadouts();
    // MV3D_SIM_LOG with runs of the same line folded.
    std::vector<std::string> calls = {};
    // Lines on standard error, in order; "$DISPLAY" stands for the program's display.
    std::vector<std::string> errors = {};
    ExitStatus status = {.exited = true, .code = 0, .signal = 0};
    // From the last step to "Thread exit..." (or to the end, without a console).
    std::chrono::milliseconds endWithin = 8s;
};

void PrintTo(const Scenario& scenario, std::ostream* out);
std::string ScenarioName(const testing::TestParamInfo<Scenario>& info);

// Console lines the scenarios share: the program's own first and last, and the worker's.
namespace text {
inline const std::string kStarting = "starting...\n";
inline const std::string kBye = "Bye\n";
using test::worker_line::kDll;
using test::worker_line::kStop;
using test::worker_line::kThreadExit;
using test::worker_line::kThreadRunning;
using test::worker_line::kUsbCamera;
} // namespace text

// The calls of a whole session with one camera that streamed and was closed.
std::vector<std::string> StreamingCalls();

// The running program of one scenario and the user's view of it.
class Session {
public:
    explicit Session(const Scenario& scenario);

    Program& RunningProgram() { return *m_program; }
    const std::filesystem::path& WorkingDirectory() const { return m_cwd.Path(); }
    const std::filesystem::path& CallLog() const { return m_logPath; }
    cv::Size DepthSize() const { return m_depthSize; }
    cv::Size ColourSize() const { return m_colourSize; }

    // The dialog: the program's window that is not an image window.
    std::optional<WindowId> WaitForDialog(Deadline deadline);
    // An image window ("main" or "dep") once it is on the screen at the size of its image: it
    // comes up at a size of its own and takes its image's with the first image.
    std::optional<WindowId> WaitForImageWindow(std::string_view name, Deadline deadline);
    std::optional<WindowId> WaitForDepthWindow(Deadline deadline);

    // A click on a pixel of the depth picture, at its place in "dep".
    bool ClickDepthPixel(cv::Point pixel, int button = 1);
    bool ClickSaveButton();
    bool RequestDialogClose();

    // Runs one step; a failed step has recorded its failure.
    void Perform(const Step& step);
    // Waits for the end and checks every expectation of the scenario.
    void Finish();
    // The end of a test that drove the session itself: the dialog's close box, Finish(), and
    // the transcript with any failure the test has had.
    void CloseAndFinish();

    std::string Transcript() const;

private:
    // One function a kind of step, each with its own checks.
    void Do(const step::WaitLine& w);
    void Do(const step::WaitReadouts& w);
    void Do(const step::WaitTotalReadouts& w);
    void Do(const step::WaitCall& w);
    void Do(const step::Close&);
    void Do(const step::Key& k);
    void Do(const step::ClickDepth& c);
    void Do(const step::ExpectProbe& e);
    void Do(const step::Save& save);
    void Do(const step::SaveRefused&);
    void Do(const step::CloseDepthWindow&);
    void Do(const step::LockWorkingDirectory&);
    void Do(const step::UnlockWorkingDirectory&);
    void Do(const step::Signal& sig);
    void Do(const step::ExpectDialogOpen&);
    void Do(const step::Pause& pause);
    void Do(const step::WaitErrorLine& w);
    void Do(const step::KillDisplay&);
    void Do(const step::KillClient& k);
    void Do(const step::WaitImageWindows&);

    std::string WithDisplayName(std::string line) const;

    const Scenario& m_scenario;
    std::unique_ptr<PrivateDisplay> m_ownDisplay;
    std::string m_displayName;
    test::ScratchFolder m_cwd{"varnel-e2e-cwd"};
    test::ScratchFolder m_logDir{"varnel-e2e-log"};
    std::filesystem::path m_logPath;
    cv::Size m_depthSize;
    cv::Size m_colourSize;
    std::unique_ptr<Program> m_program;
    std::optional<WindowId> m_dialog;
    cv::Point m_probe{0, 0};
    std::vector<std::string> m_expectedFiles;
    std::vector<std::string> m_stepErrors; // standard-error lines that steps saw and checked
    std::vector<std::filesystem::path> m_placeholders;
};

// Runs a whole row.
void RunScenario(const Scenario& scenario);

class ScenarioTest : public testing::TestWithParam<Scenario> {};

} // namespace varnel::e2e
