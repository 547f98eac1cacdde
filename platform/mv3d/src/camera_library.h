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

#include "call_log.h"
#include "mv3d_rgbd.h"
#include "producer.h"
#include "replay_source.h"
#include "sim_config.h"
#include "sync/annotated_mutex.h"

#include <memory>
#include <optional>
#include <vector>

namespace mv3d::sim {

class CameraLibrary {
public:
    // `log` receives the line a delayed call writes as its delay begins.
    explicit CameraLibrary(CallLog& log) : m_log(log) {}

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

    // The configured delay of `call` (announced in the log, then slept here,
    // without the lock) and the status it is forced to return, if any.
    std::optional<int> InjectFault(Call call) VARNEL_EXCLUDES(m_mutex);

private:
    CallLog& m_log;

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

    Device* FindOpen(Mv3dHandle handle) VARNEL_REQUIRES(m_mutex);
    bool IsGone(const Device& device) const VARNEL_REQUIRES(m_mutex);
    void FillRecord(const Stream& stream, const Producer::Frame& taken,
                    Mv3dFrameRecord& frame) const VARNEL_REQUIRES(m_mutex);
    void EndStream(Device& device) VARNEL_REQUIRES(m_mutex);

    varnel::Mutex m_mutex;
    bool m_initialised VARNEL_GUARDED_BY(m_mutex) = false;
    SimConfig m_config VARNEL_GUARDED_BY(m_mutex);
    std::shared_ptr<Recording> m_recording VARNEL_GUARDED_BY(m_mutex);
    std::vector<Device> m_devices VARNEL_GUARDED_BY(m_mutex);
    // Never reused, so a stale handle stays invalid.
    uint64_t m_nextToken VARNEL_GUARDED_BY(m_mutex) = 1;
    uint64_t m_nextStreamId VARNEL_GUARDED_BY(m_mutex) = 1;
};

} // namespace mv3d::sim
