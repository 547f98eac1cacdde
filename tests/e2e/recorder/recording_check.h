// What a finished recording must be, checked from its files alone, and the
// simulated camera run in the test's own process to see what it sends.
#pragma once

#include <opencv2/core.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace varnel::record_test {

// The call log of a recording that ran its whole course: the ten calls once
// each (repeated fetches folded), every one successful.
inline const std::vector<std::string> kWholeSession = {
    "Initialize 0",  "GetSDKVersion 0", "GetDeviceNumber 0", "GetDeviceList 0",
    "OpenDevice 0",  "Start 0",         "FetchFrame 0",      "Stop 0",
    "CloseDevice 0", "Release 0"};

// Checks (with non-fatal test failures) that `dir` holds a whole recording:
// rgb.txt and depth.txt with their three comment lines and then one
// "timestamp rgb/timestamp.png" line per frame in strictly increasing time,
// listing exactly the files in rgb/ and depth/ (each folder holding the same
// names), associations.txt pairing each frame's two files, every listed file
// a readable PNG of the right kind, and no temporary or reserve file left.
// Returns the frames' time stamps in order.
std::vector<std::string> CheckRecording(const std::filesystem::path& dir);

// Checks (non-fatal) what a recording killed part-way leaves: rgb.txt and
// depth.txt as above, and associations.txt, each listing only frames both of
// whose files are readable PNGs, in time order; the three agree but for the
// last frame, whose lines a kill may have cut between two files; at most a
// writer queue of whole frames (the last ones) is left unlisted. Returns the
// stamps associations.txt lists, in order.
std::vector<std::string> CheckKilledRecording(const std::filesystem::path& dir);

// The frames as the camera sent them: depth (CV_16UC1) and colour (CV_8UC2,
// YUV 4:2:2), copied out of the library's buffers.
struct CameraFrames {
    std::vector<cv::Mat> depth;
    std::vector<cv::Mat> yuyv;
};

// Brings up the simulated camera in this process with MV3D_SIM=`sim` and
// fetches `count` frames from the first camera (fatal test failure on any
// refused call). The library is released again before it returns.
CameraFrames FetchFrames(const std::string& sim, std::size_t count);

// Whether the simulated camera accepts `dir` as a recording to replay.
bool Replayable(const std::filesystem::path& dir);

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& dir);

} // namespace varnel::record_test
