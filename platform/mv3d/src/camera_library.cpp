// camera_library.cpp: the simulated library's states and calls; see camera_library.h.
#include "camera_library.h"

#include "device_roster.h"
#include "synthetic_scene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace mv3d::sim {
namespace {

// Keeps a table of simulated cameras and answers client calls from it with status codes. The usual
// path is Initialize, OpenDevice, Start, FetchFrame, Stop, CloseDevice, Release, though Release
// may come at any point once the library is up. A handle is a token number cast to a pointer: it
// is looked up in the table and never dereferenced, so a stale one is refused instead of followed.
// FetchFrame works in two locked halves with the wait between them, and the second half looks
// everything up again.
Mv3dHandle HandleOf(uint64_t token) {
    return reinterpret_cast<Mv3dHandle>(static_cast<uintptr_t>(0x3D000000u + token));
}

bool HasEntry(const SimConfig& cfg, EntryKind kind) {
    for (EntryKind e : cfg.layout) {
        if (e == kind) {
            return true;
        }
    }
    return false;
}

// An `other` entry: a point cloud of three floats per depth pixel.
constexpr std::size_t kPointBytes = 12;

Mv3dImageEntry ImageEntry(uint32_t type, Size size, void* data, std::size_t bytes) {
    return {type, size.width, size.height, 0, data, static_cast<uint32_t>(bytes), {}};
}

} // namespace

// Both settings are copied under a single lock, so an Initialize that replaces the configuration
// during the sleep cannot change the status this call goes on to return.
std::optional<int> CameraLibrary::InjectFault(Call call) {
    uint32_t delay = 0;
    std::optional<int> status;
    {
        varnel::MutexLock lock(m_mutex);
        delay = m_config.DelayOf(call);
        status = m_config.FailureOf(call);
    }
    if (delay) {
        m_log.WriteDelayed(call, delay);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    }
    return status;
}

// Runs in two locked parts because InjectFault takes the mutex itself and sleeps. The library
// counts as up only once the last step sets the flag, so every earlier return leaves it down and
// Initialize can be called again.
int CameraLibrary::Initialize() {
    {
        varnel::MutexLock lock(m_mutex);
        if (m_initialised) {
            return MV3D_E_STATE;
        }
        const char* env = std::getenv("MV3D_SIM");
        ConfigResult parsed = ParseSimConfig(env ? env : "");
        // Must be stored before InjectFault runs, since that reads the delay and the forced status
        // from it.
        m_config = std::move(parsed.config);
        if (!parsed.Ok()) {
            std::fprintf(stderr, "%s\n", parsed.error.c_str());
            return MV3D_E_CONFIG;
        }
    }
    if (const auto forced = InjectFault(Call::Initialize)) {
        return *forced;
    }

    varnel::MutexLock lock(m_mutex);
    if (m_initialised) { // another thread came first while this one was delayed
        return MV3D_E_STATE;
    }
    // The recording is listed once here and shared by the streams. A failure returns before the
    // camera table is touched.
    if (!m_config.source.empty()) {
        RecordingResult loaded = ListRecording(m_config.source);
        if (!loaded.recording) {
            std::fprintf(stderr, "MV3D_SIM: source=%s: %s\n", Quoted(m_config.source).c_str(),
                         loaded.error.c_str());
            return MV3D_E_CONFIG;
        }
        m_recording = std::move(loaded.recording);
    }
    m_devices.clear();
    for (const Mv3dDeviceRecord& record : MakeRoster(m_config.devices, m_config.unterminated)) {
        m_devices.push_back(Device{record, 0, 0, std::nullopt});
    }
    m_initialised = true;
    return MV3D_OK;
}

int CameraLibrary::GetVersion(Mv3dVersion* version) {
    varnel::MutexLock lock(m_mutex);
    if (!m_initialised) {
        return MV3D_E_STATE;
    }
    if (!version) {
        return MV3D_E_PARAM;
    }
    *version = {m_config.version[0], m_config.version[1], m_config.version[2]};
    return MV3D_OK;
}

int CameraLibrary::GetDeviceNumber(uint32_t mask, uint32_t* count) {
    varnel::MutexLock lock(m_mutex);
    if (!m_initialised) {
        return MV3D_E_STATE;
    }
    if (!count) {
        return MV3D_E_PARAM;
    }
    uint32_t n = 0;
    for (const Device& d : m_devices) {
        n += MatchesMask(d.record, mask) ? 1 : 0;
    }
    *count = n;
    return MV3D_OK;
}

// Fills at most `room` records and counts those written, not those found: with three matching
// cameras and room for two, the count is 2. A null list is accepted when room is 0.
int CameraLibrary::GetDeviceList(uint32_t mask, Mv3dDeviceRecord* list, uint32_t room,
                                 uint32_t* count) {
    varnel::MutexLock lock(m_mutex);
    if (!m_initialised) {
        return MV3D_E_STATE;
    }
    if (!count || (!list && room > 0)) {
        return MV3D_E_PARAM;
    }
    uint32_t filled = 0;
    for (const Device& d : m_devices) {
        if (filled < room && MatchesMask(d.record, mask)) {
            list[filled++] = d.record;
        }
    }
    // A faulty library reports its own count, but never writes past the room.
    *count = m_config.listCount.value_or(filled);
    return MV3D_OK;
}

// The returned pointer goes into m_devices, so it holds only while the mutex is held: Release
// empties that table. Closed cameras have token 0 and are passed over.
CameraLibrary::Device* CameraLibrary::FindOpen(Mv3dHandle handle) {
    if (!handle) {
        return nullptr;
    }
    for (Device& d : m_devices) {
        if (d.token != 0 && HandleOf(d.token) == handle) {
            return &d;
        }
    }
    return nullptr;
}

// With unplug set to 3, a camera is gone once three frames have been delivered; with 0 it is gone
// from the start. The count belongs to the camera, not the stream, so stopping or reopening does
// not bring it back.
bool CameraLibrary::IsGone(const Device& device) const {
    return m_config.unplug && device.delivered >= *m_config.unplug;
}

int CameraLibrary::OpenDevice(Mv3dHandle* handle, const Mv3dDeviceRecord* device) {
    varnel::MutexLock lock(m_mutex);
    if (!m_initialised) {
        return MV3D_E_STATE;
    }
    if (!handle || !device) {
        return MV3D_E_PARAM;
    }
    for (Device& d : m_devices) {
        // The serial number names the camera; the whole field is compared so
        // that an unterminated one matches too.
        if (std::memcmp(d.record.serialNumber, device->serialNumber,
                        sizeof d.record.serialNumber) != 0) {
            continue;
        }
        if (IsGone(d)) {
            return MV3D_E_NO_DEVICE;
        }
        if (d.token != 0) {
            return MV3D_E_STATE; // already open: a camera serves one client
        }
        // Release does not reset the counter, so a handle from before a Release matches nothing
        // after the next Initialize.
        d.token = m_nextToken++;
        *handle = HandleOf(d.token);
        return MV3D_OK;
    }
    return MV3D_E_NO_DEVICE;
}

int CameraLibrary::Start(Mv3dHandle handle) {
    varnel::MutexLock lock(m_mutex);
    if (!m_initialised) {
        return MV3D_E_STATE;
    }
    Device* d = FindOpen(handle);
    if (!d) {
        return MV3D_E_HANDLE;
    }
    if (IsGone(*d)) {
        return MV3D_E_NO_DEVICE;
    }
    if (d->stream) {
        return MV3D_E_STATE;
    }
    // The stream is built in a local and moved into the camera as the last step, so running out of
    // memory leaves the camera open, not streaming, and Start can be tried again.
    try {
        std::unique_ptr<FrameSource> source;
        if (m_recording) {
            source = std::make_unique<ReplaySource>(m_recording);
        } else {
            source = std::make_unique<SyntheticScene>(m_config.depth, m_config.colour);
        }
        const Size depth = source->DepthSize();
        Stream s;
        if (HasEntry(m_config, EntryKind::Other)) {
            // For a depth size of 640 by 480 this is 640 * 480 * 12 = 3686400 bytes. It is
            // allocated once per stream and shared by its frames.
            s.other.resize(std::size_t{depth.width} * depth.height * kPointBytes);
        }
        // The producer is told which kinds the layout holds, so that it knows which pictures are
        // wanted.
        const Producer::Settings settings{m_config.fps, m_config.frames,
                                          HasEntry(m_config, EntryKind::Depth),
                                          HasEntry(m_config, EntryKind::Colour)};
        s.producer = std::make_shared<Producer>(std::move(source), settings);
        s.id = m_nextStreamId++;
        d->stream = std::move(s);
    } catch (const std::bad_alloc&) {
        return MV3D_E_NO_MEMORY;
    }
    return MV3D_OK;
}

// The pointers stored here belong to the stream, so the client must not use them after the stream
// has ended. A kind listed twice in the layout gives two entries with the same pointer.
void CameraLibrary::FillRecord(const Stream& s, const Producer::Frame& taken,
                               Mv3dFrameRecord& frame) const {
    // Entries beyond imageCount stay zero, and the loop below relies on imageCount starting at 0.
    std::memset(&frame, 0, sizeof frame);
    const Size depth = s.producer->DepthSize(), colour = s.producer->ColourSize();
    const std::size_t depthBytes = std::size_t{depth.width} * depth.height * sizeof(uint16_t);
    const std::size_t colourBytes = std::size_t{colour.width} * colour.height * 2;
    // The record points into the producer's buffers: nothing is copied.
    for (EntryKind kind : m_config.layout) {
        Mv3dImageEntry& e = frame.images[frame.imageCount++];
        switch (kind) {
        case EntryKind::Depth:
            e = ImageEntry(MV3D_IMAGE_DEPTH, depth, const_cast<uint16_t*>(taken.depth), depthBytes);
            break;
        case EntryKind::Colour:
            e = ImageEntry(MV3D_IMAGE_YUV422, colour, const_cast<uint8_t*>(taken.colour),
                           colourBytes);
            break;
        case EntryKind::Other:
            e = ImageEntry(MV3D_IMAGE_POINT_CLOUD, depth, const_cast<uint8_t*>(s.other.data()),
                           s.other.size());
            break;
        }
    }
    // The record's number has 32 bits, so it wraps to 0 after 4294967295.
    frame.frameNumber = static_cast<uint32_t>(taken.number);
    frame.timestampUs = taken.timestampUs;
}

// The first half checks the state and picks up the producer, the wait runs unlocked, and the
// second half decides the status from the state as it is by then.
int CameraLibrary::FetchFrame(Mv3dHandle handle, Mv3dFrameRecord* frame, uint32_t timeoutMs) {
    // Holds a share of the producer, so a stream ended by another thread cannot destroy it during
    // the wait. Being declared before the second lock, it is released after that lock is.
    std::shared_ptr<Producer> producer;
    uint64_t streamId = 0;
    {
        varnel::MutexLock lock(m_mutex);
        if (!m_initialised) {
            return MV3D_E_STATE;
        }
        if (!frame) {
            return MV3D_E_PARAM;
        }
        Device* d = FindOpen(handle);
        if (!d) {
            return MV3D_E_HANDLE;
        }
        if (IsGone(*d)) {
            return MV3D_E_NO_DEVICE;
        }
        if (!d->stream) {
            return MV3D_E_STATE;
        }
        producer = d->stream->producer;
        streamId = d->stream->id;
    }

    Producer::Frame taken;
    const Producer::Taken result = producer->Take(std::chrono::milliseconds(timeoutMs), taken);

    varnel::MutexLock lock(m_mutex);
    // Stop, CloseDevice, Release or an unplug may have run meanwhile.
    Device* d = FindOpen(handle);
    // Tested before the stream and the result, so a fetch woken because another fetch took the
    // last frame reports the lost camera, not a wrong state.
    if (d && IsGone(*d)) {
        return MV3D_E_NO_DEVICE;
    }
    // The id catches a Stop followed by a Start during the wait: the handle is still valid and a
    // stream exists, but the frame taken came from the old one.
    if (!d || !d->stream || d->stream->id != streamId || result == Producer::Taken::Ended) {
        return MV3D_E_STATE;
    }
    if (result == Producer::Taken::Timeout) {
        return MV3D_E_TIMEOUT;
    }
    FillRecord(*d->stream, taken, *frame);
    // Counted only for frames handed to the client, so timeouts do not bring the unplug nearer.
    // With unplug set to 3, the third fetch still returns MV3D_OK and the fourth MV3D_E_NO_DEVICE.
    ++d->delivered;
    if (IsGone(*d)) {
        d->stream->producer->Halt(); // the camera is gone: it makes nothing more
    }
    return MV3D_OK;
}

// Does nothing to a camera that is not streaming, so CloseDevice and Release call it without
// checking.
void CameraLibrary::EndStream(Device& device) {
    if (device.stream) {
        device.stream->producer->Stop(); // wakes the fetches waiting on it
    }
    device.stream.reset();
}

int CameraLibrary::Stop(Mv3dHandle handle) {
    varnel::MutexLock lock(m_mutex);
    if (!m_initialised) {
        return MV3D_E_STATE;
    }
    Device* d = FindOpen(handle);
    if (!d) {
        return MV3D_E_HANDLE;
    }
    if (IsGone(*d)) {
        EndStream(*d); // the device is gone, but what it held is still freed
        return MV3D_E_NO_DEVICE;
    }
    if (!d->stream) {
        return MV3D_E_STATE;
    }
    EndStream(*d);
    return MV3D_OK;
}

// A camera that is gone is closed all the same: the token and the client's handle are cleared
// before the status tells of the loss.
int CameraLibrary::CloseDevice(Mv3dHandle* handle) {
    varnel::MutexLock lock(m_mutex);
    if (!m_initialised) {
        return MV3D_E_STATE;
    }
    if (!handle) {
        return MV3D_E_PARAM;
    }
    Device* d = FindOpen(*handle);
    if (!d) {
        return MV3D_E_HANDLE;
    }
    EndStream(*d);
    d->token = 0;
    *handle = nullptr;
    return IsGone(*d) ? MV3D_E_NO_DEVICE : MV3D_OK;
}

int CameraLibrary::Release() {
    varnel::MutexLock lock(m_mutex);
    if (!m_initialised) {
        return MV3D_E_STATE;
    }
    // Streams are ended before the table is cleared, so waiting fetches wake; they then find no
    // camera for their handle and return MV3D_E_STATE.
    for (Device& d : m_devices) {
        EndStream(d);
    }
    m_devices.clear();
    m_recording.reset();
    m_initialised = false;
    return MV3D_OK;
}

} // namespace mv3d::sim
