// replay_source.h: a recorded RGB-D sequence played back as the camera's frames.
//
// Stands in for a camera by replaying DIR/depth/*.png (16-bit one-channel raw
// depth) with DIR/rgb/*.png or *.jpg (colour), paired in sorted name order and
// looping: frame n shows pair n modulo their number. When the library comes
// up, the files are listed, paired and checked by their headers alone, so that
// neither the time nor the memory this takes grows with anything but the
// listing. Frames are decoded by the stream's producer as it makes them,
// straight into the frame's buffers; the colour becomes YUV 4:2:2, the
// camera's format. A file that turns out unreadable then is skipped, with one
// line on standard error naming it, once for as long as the library is up.
#pragma once

#include "frame_source.h"
#include "sync/annotated_mutex.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mv3d::sim {

class Recording {
public:
    struct Pair {
        std::filesystem::path depth, colour;
    };

    Recording(Size depthSize, Size colourSize, std::vector<Pair> pairs);

    Size DepthSize() const { return m_depthSize; }
    Size ColourSize() const { return m_colourSize; }
    const std::vector<Pair>& Pairs() const { return m_pairs; }

    // Notes that pair i cannot be decoded; true the first time only.
    bool MarkBroken(std::size_t i);
    bool IsBroken(std::size_t i) const;
    bool AllBroken() const;

private:
    const Size m_depthSize, m_colourSize;
    const std::vector<Pair> m_pairs;
    // Shared by every stream that replays the recording.
    mutable varnel::Mutex m_mutex;
    std::vector<bool> m_broken VARNEL_GUARDED_BY(m_mutex);
    std::size_t m_brokenCount VARNEL_GUARDED_BY(m_mutex) = 0;
};

struct RecordingResult {
    std::shared_ptr<Recording> recording; // null on failure
    std::string error;                    // one line naming the folder or file and the reason
};

// Fails on a missing or empty folder, a file that is not a PNG or JPEG, a
// depth file that is not 16-bit one-channel, sizes that change between files,
// a side above kMaxSide, differing numbers of depth and colour files, or an odd
// colour width (YUV 4:2:2 pairs columns, and a real camera never sends an odd
// width). Reads each file's header only. A folder with an associations.txt
// is the pairs it lists, in its order; one without is depth/ and rgb/ paired
// in name order.
[[nodiscard]] RecordingResult ListRecording(const std::string& folder);

class ReplaySource final : public FrameSource {
public:
    explicit ReplaySource(std::shared_ptr<Recording> recording)
        : m_recording(std::move(recording)) {}
    Size DepthSize() const override { return m_recording->DepthSize(); }
    Size ColourSize() const override { return m_recording->ColourSize(); }
    [[nodiscard]] bool Render(uint64_t n, uint16_t* depth, uint8_t* yuyv) override;
    bool Exhausted() const override { return m_recording->AllBroken(); }

private:
    std::shared_ptr<Recording> m_recording;
    std::vector<uint8_t> m_bgr; // a colour frame on its way to YUV 4:2:2
};

} // namespace mv3d::sim
