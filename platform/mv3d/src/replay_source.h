// replay_source.h: a recorded RGB-D sequence played back as the camera's frames.
//
// Stands in for a camera by replaying DIR/depth/*.png (16-bit one-channel raw
// depth) with DIR/rgb/*.png or *.jpg (colour), paired in sorted name order and
// looping. Every file is decoded once, when the library comes up, so that a
// fetch does no file I/O; the colour is kept as YUV 4:2:2, the camera's format.
#pragma once

#include "frame_source.h"

#include <memory>
#include <string>
#include <vector>

namespace mv3d::sim {

struct Recording {
    Size depthSize;
    Size colourSize;
    std::vector<std::vector<uint16_t>> depth; // one per frame, rows without gaps
    std::vector<std::vector<uint8_t>> yuyv;   // one per frame
};

struct RecordingResult {
    std::shared_ptr<const Recording> recording; // null on failure
    std::string error;                          // one line naming the folder or file and the reason
};

// Fails on a missing or empty folder, an unreadable file, a depth file that is
// not 16-bit one-channel, sizes that change between files, a side above 8192,
// differing numbers of depth and colour files, or an odd colour width (YUV
// 4:2:2 pairs columns, and a real camera never sends an odd width).
RecordingResult loadRecording(const std::string& folder);

class ReplaySource final : public FrameSource {
public:
    explicit ReplaySource(std::shared_ptr<const Recording> recording)
        : m_recording(std::move(recording)) {}
    Size depthSize() const override { return m_recording->depthSize; }
    Size colourSize() const override { return m_recording->colourSize; }
    void render(uint64_t n, uint16_t* depth, uint8_t* yuyv) override;

private:
    std::shared_ptr<const Recording> m_recording;
};

} // namespace mv3d::sim
