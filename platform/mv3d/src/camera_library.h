// camera_library.h: the state of the simulated camera library.
//
// Stands in for the camera maker's library and its devices: up (Initialize)
// or down, each listed camera closed or open, each open camera streaming or
// not, or gone for good once unplugged. Every call checks its state and its
// arguments and answers with a status instead of misbehaving. All state sits
// behind one mutex; a fetch waiting for its frame releases it, and Stop,
// CloseDevice and Release wake it.
#pragma once

#include "frame_source.h"
#include "mv3d_rgbd.h"
#include "replay_source.h"
#include "sim_config.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mv3d::sim {

class CameraLibrary {
public:
    // Reads MV3D_SIM; prints one line to standard error when it is malformed
    // or the replay folder cannot be used.
    int initialize();
    int getVersion(Mv3dVersion* version);
    int getDeviceNumber(uint32_t mask, uint32_t* count);
    int getDeviceList(uint32_t mask, Mv3dDeviceRecord* list, uint32_t room, uint32_t* count);
    int openDevice(Mv3dHandle* handle, const Mv3dDeviceRecord* device);
    int start(Mv3dHandle handle);
    int fetchFrame(Mv3dHandle handle, Mv3dFrameRecord* frame, uint32_t timeoutMs);
    int stop(Mv3dHandle handle);
    int closeDevice(Mv3dHandle* handle);
    int release();

    // The configured delay of `call` (slept here, without the lock) and the
    // status it is forced to return, if any.
    std::optional<int> injectFault(Call call);

private:
    using Clock = std::chrono::steady_clock;

    struct Stream {
        uint64_t id = 0;
        std::unique_ptr<FrameSource> source;
        std::vector<uint16_t> depth;
        std::vector<uint8_t> colour;
        std::vector<uint8_t> other;
        Clock::time_point start;
        uint64_t next = 0; // number of the next frame to deliver
    };

    struct Device {
        Mv3dDeviceRecord record{};
        uint64_t token = 0; // non-zero while open
        uint64_t delivered = 0;
        std::optional<Stream> stream;
    };

    Device* findOpen(Mv3dHandle handle);
    bool isGone(const Device& device) const;
    Clock::time_point dueTime(const Stream& stream, Clock::time_point now) const;
    void deliver(Device& device, Mv3dFrameRecord& frame, Clock::time_point now);
    void endStream(Device& device);

    std::mutex m_mutex;
    std::condition_variable m_streamChanged;
    bool m_initialised = false;
    SimConfig m_config;
    std::shared_ptr<const Recording> m_recording;
    std::vector<Device> m_devices;
    uint64_t m_nextToken = 1; // never reused, so a stale handle stays invalid
    uint64_t m_nextStreamId = 1;
};

} // namespace mv3d::sim
