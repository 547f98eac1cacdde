// The fetch loop; see fetch_loop.h.
#include "fetch_loop.h"

#include "frames/frame_record.h"
#include "stop_signals.h"

#include <thread>

namespace varnel::record {
namespace {

using Clock = std::chrono::steady_clock;

MicrosSinceEpoch WallNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The first depth entry and the first colour entry of a frame, wrapped over
// the library's pixels; either is empty when the frame has none.
struct FramePictures {
    cv::Mat depth;
    cv::Mat yuyv;
};

FramePictures PicturesOf(const Mv3dFrameRecord& frame) {
    FramePictures pictures;
    for (std::uint32_t i = 0; i < ServedImageCount(frame); ++i) {
        if (pictures.depth.empty()) {
            pictures.depth = WrapDepthImage(frame.images[i]);
        }
        if (pictures.yuyv.empty()) {
            pictures.yuyv = WrapColourImage(frame.images[i]);
        }
    }
    return pictures;
}

} // namespace

LoopResult RunFetchLoop(CameraSession& camera, WriterQueue& queue, DiskReserve& reserve,
                        std::size_t queueCapacity, const RecordOptions& options,
                        ProgressLine& progress) {
    LoopResult result;
    const Clock::time_point start = Clock::now();
    FrameClock frameClock(WallNow(), start);
    Clock::time_point lastFrame = start;
    const auto elapsed = [&start](Clock::time_point now) {
        return std::chrono::duration<double>(now - start).count();
    };
    const auto report = [&](Clock::time_point now) {
        const double seconds = elapsed(now);
        const std::uint64_t written = queue.WrittenCount();
        return Progress{written, seconds > 0 ? static_cast<double>(written) / seconds : 0,
                        queue.Backlog(), result.dropped};
    };

    // The room the index files need is set aside before any picture is
    // written, and kept a whole queue ahead of the frames recorded.
    if (const int error = reserve.Ensure(IndexBytesFor(queueCapacity)); error != 0) {
        result.end = LoopEnd::NoIndexRoom;
        result.error = error;
        return result;
    }

    for (;;) {
        Clock::time_point now = Clock::now();
        if (StopRequested()) {
            result.end = LoopEnd::Stopped;
            break;
        }
        if (queue.Failure()) {
            result.end = LoopEnd::WriteFailed;
            break;
        }
        if ((options.frames && result.recorded >= *options.frames) ||
            (options.seconds && elapsed(now) >= *options.seconds)) {
            result.end = LoopEnd::Done;
            break;
        }
        if (now - lastFrame >= kSilenceLimit) {
            result.end = LoopEnd::CameraSilent;
            break;
        }

        const Clock::time_point asked = now;
        if (!camera.Fetch(kFetchTimeout)) {
            // A refused fetch is tried again, as the viewer does, but not in a
            // busy loop when the library refuses at once.
            if (Clock::now() - asked < std::chrono::milliseconds(5)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            continue;
        }
        now = Clock::now();
        lastFrame = now;
        const Mv3dFrameRecord& frame = camera.Frame();
        const FramePictures pictures = PicturesOf(frame);
        if (pictures.depth.empty() && pictures.yuyv.empty()) {
            continue; // nothing in it this recording keeps
        }
        const MicrosSinceEpoch time = frameClock.Next(frame.timestampUs, now);
        if (queue.TryEnqueue(time, pictures.depth, pictures.yuyv)) {
            ++result.recorded;
            if (const int error = reserve.Ensure(IndexBytesFor(result.recorded + queueCapacity));
                error != 0) {
                result.end = LoopEnd::NoIndexRoom;
                result.error = error;
                break;
            }
        } else if (!queue.Failure()) {
            ++result.dropped;
        }
        progress.Update(report(now), now);
    }
    return result;
}

} // namespace varnel::record
