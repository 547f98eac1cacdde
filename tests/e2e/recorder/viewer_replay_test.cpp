// A recording made by varnel-record replays in the viewer: started on the
// simulated camera with source=DIR, it streams the recorded frames (a click
// in "dep" puts the probe on the scene, and the readouts show the recorded
// depth there) and ends cleanly.
#include "console.h"
#include "desktop.h"
#include "program.h"
#include "recorder_process.h"
#include "recording_check.h"
#include "test_folders.h"
#include "window_layout.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <csignal>
#include <set>

namespace varnel::record_test {
namespace {

TEST(RecorderViewerReplay, TheViewerShowsARecording) {
    test::ScratchFolder scratch("varnel-record-viewer");
    const auto dir = scratch.Path() / "take";
    const RecorderResult run = RunRecorder(
        {.args = {"--frames", "5", dir.string()}, .sim = "fps=30;depth=320x240;colour=640x480"},
        scratch.Path());
    ASSERT_TRUE(run.status.Clean()) << run.errors;
    const std::vector<std::string> stamps = CheckRecording(dir);
    ASSERT_EQ(stamps.size(), 5u);
    // The corner the probe starts at is a hole (0) in every frame; the
    // middle of the picture is not.
    const cv::Point probe(160, 120);
    std::set<int> recordedValues;
    for (const std::string& stamp : stamps) {
        const cv::Mat depth =
            cv::imread((dir / "depth" / (stamp + ".png")).string(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(depth.type(), CV_16UC1);
        recordedValues.insert(depth.at<std::uint16_t>(probe));
    }

    e2e::Program viewer({.program = VARNEL_PROGRAM,
                         .workingDirectory = scratch.Path(),
                         .environment = {{"MV3D_SIM", "source=" + dir.string() + ";fps=10"}}});
    // The window is clicked once it shows the recorded picture at its size.
    std::optional<e2e::WindowId> dep;
    e2e::PollUntil(
        [&] {
            dep = e2e::WaitForWindow("dep", e2e::After(std::chrono::seconds(30)), viewer.Pid());
            const auto geometry = dep ? e2e::Geometry(*dep) : std::nullopt;
            return geometry && geometry->area.size() == e2e::ImageArea({320, 240}).size();
        },
        e2e::After(std::chrono::seconds(30)));
    ASSERT_TRUE(dep) << "no depth window:\n" << viewer.Errors();
    ASSERT_TRUE(e2e::Click(*dep, e2e::ImageToWindow(probe)));

    std::vector<e2e::Readout> atProbe;
    const bool arrived = e2e::PollUntil(
        [&] {
            atProbe.clear();
            for (const e2e::Readout& readout : e2e::Readouts(viewer.Lines())) {
                if (readout.x == probe.x && readout.y == probe.y) {
                    atProbe.push_back(readout);
                }
            }
            return atProbe.size() >= 8;
        },
        e2e::After(std::chrono::seconds(30)));
    ASSERT_TRUE(arrived) << "no readouts at the clicked point:\n" << viewer.Errors();
    for (const e2e::Readout& readout : atProbe) {
        EXPECT_TRUE(recordedValues.contains(readout.value)) << "value=" << readout.value;
    }
    for (const std::string& line : e2e::WithoutReadouts(viewer.Lines())) {
        EXPECT_FALSE(line.starts_with("ERR ")) << line;
    }
    viewer.Signal(SIGINT); // Ctrl+C: the viewer closes as from its dialog
    const auto status = viewer.WaitForExit(e2e::After(std::chrono::seconds(20)));
    ASSERT_TRUE(status) << "the viewer did not end";
    EXPECT_TRUE(status->Clean()) << *status << "\n" << viewer.Errors();
}

} // namespace
} // namespace varnel::record_test
