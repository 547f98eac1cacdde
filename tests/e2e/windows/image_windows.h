// What the program's windows look like from the X server: where they are, what their frames
// cover, and whether they show the pictures of a still camera pixel for pixel.
#pragma once

#include "scenario.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace varnel::e2e {

// A recording of one frame of random pictures, written for the simulated camera to replay in a
// loop: every frame it sends is the same, so what the windows show is known to the pixel.
class StillRecording {
public:
    StillRecording(cv::Size depthSize, cv::Size colourSize);

    // MV3D_SIM for a camera replaying it.
    std::string Sim() const;

    const cv::Mat& Depth() const { return m_depth; } // CV_16UC1, the raw values
    // What "main" shows: the colour through the camera's YUV 4:2:2 and back.
    const cv::Mat& ShownColour() const { return m_shownColour; }

private:
    test::ScratchFolder m_dir{"varnel-e2e-still"};
    cv::Mat m_depth;
    cv::Mat m_shownColour;
};

// A run that streams until the test closes it: the whole console from start to "Bye", some
// readouts, the streaming calls. What every window test starts from.
Scenario StreamingRun(std::string name, std::string sim);

// A top-level window as the X server shows it.
struct ScreenWindow {
    WindowId id = 0;
    cv::Rect client;
    FrameExtents frame;

    cv::Rect Outer() const;
    cv::Rect TitleBar() const;
    // What must not lie under another window: title bar, client area and bottom edge (the side
    // borders, a pixel wide, may).
    cv::Rect Face() const;
    // Where the window manager's theme draws the close box: 12 px square, 4 px below the
    // frame's top and 5 px inside its right end.
    cv::Rect CloseBox() const;
};

std::optional<ScreenWindow> Describe(WindowId window);
cv::Rect ScreenArea();

// Whether every face lies on the screen (or past its edge by no more than a side border) and
// under no other.
testing::AssertionResult NoneHidden(const std::vector<ScreenWindow>& windows);

// Whether the image on the screen is `expected`, pixel for pixel.
testing::AssertionResult SamePixels(const cv::Mat& shown, const cv::Mat& expected);

// One run of the program on a still camera with pictures of these sizes: each image window is
// its image's size, the three windows hide none of each other at start (where the screen has
// room: `expectRoom`), clicks at the four corners of the depth picture read those pixels, and
// both windows show their pictures pixel for pixel. `atStart` receives the dialog, "dep" and
// "main" as they were placed.
void CheckImageWindows(cv::Size depthSize, cv::Size colourSize, bool expectRoom,
                       std::vector<ScreenWindow>* atStart = nullptr);

} // namespace varnel::e2e
