// camera_library.h: the state of the simulated camera library.
//
// Stands in for the camera maker's library and its devices: up (Initialize)
// or down, each listed camera closed or open, each open camera streaming or
// not, or gone for good once unplugged. Every call checks its state and its
// arguments and answers with a status instead of misbehaving. All state sits
// behind one mutex; a streaming camera makes its frames on its own producer
// thread (producer.h), which never takes that mutex, so a fetch waits on the
// producer without holding it, and Stop, CloseDevice, Release and the unplug
// end the producer and wake the fetch.
#pragma once

#include "mv3d_rgbd.h"
#include "producer.h"
#include "replay_source.h"
#include "sim_config.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace mv3d::sim {

class CameraLibrary {
public:
    // Reads MV3D_SIM; prints one line to standard error when it is malformed
    // or the replay folder cannot be used.
    int Initialize();
    int GetVersion(Mv3dVersion* version);
    int GetDeviceNumber(uint32_t mask, uint32_t* count);
    int GetDeviceList(uint32_t mask, Mv3dDeviceRecord* list, uint32_t room, uint32_t* count);
    int OpenDevice(Mv3dHandle* handle, const Mv3dDeviceRecord* device);
    int Start(Mv3dHandle handle);
    int FetchFrame(Mv3dHandle handle, Mv3dFrameRecord* frame, uint32_t timeoutMs);
    int Stop(Mv3dHandle handle);
    int CloseDevice(Mv3dHandle* handle);
    int Release();

    // The configured delay of `call` (slept here, without the lock) and the
    // status it is forced to return, if any.
    std::optional<int> InjectFault(Call call);

private:
    struct Stream {
        uint64_t id = 0;
        // Shared with the fetches waiting on it, so that it outlives them
        // when the stream ends under them.
        std::shared_ptr<Producer> producer;
        std::vector<uint8_t> other; // the `other` entries' bytes: never written
    };

    struct Device {
        Mv3dDeviceRecord record{};
        uint64_t token = 0; // non-zero while open
        uint64_t delivered = 0;
        std::optional<Stream> stream;
    };

    Device* FindOpen(Mv3dHandle handle);
    bool IsGone(const Device& device) const;
    void FillRecord(const Stream& stream, const Producer::Frame& taken,
                    Mv3dFrameRecord& frame) const;
    void EndStream(Device& device);

    std::mutex m_mutex;
    bool m_initialised = false;
    SimConfig m_config;
    std::shared_ptr<Recording> m_recording;
    std::vector<Device> m_devices;
    uint64_t m_nextToken = 1; // never reused, so a stale handle stays invalid
    uint64_t m_nextStreamId = 1;
};

} // namespace mv3d::sim
