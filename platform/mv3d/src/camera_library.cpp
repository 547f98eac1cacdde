// camera_library.cpp: the simulated library's states and calls; see camera_library.h.
#include "camera_library.h"

#include "device_roster.h"
#include "synthetic_scene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace mv3d::sim {
namespace {

Mv3dHandle handleOf(uint64_t token) {
    return reinterpret_cast<Mv3dHandle>(static_cast<uintptr_t>(0x3D000000u + token));
}

bool hasEntry(const SimConfig& cfg, EntryKind kind) {
    for (EntryKind e : cfg.layout)
        if (e == kind)
            return true;
    return false;
}

// An `other` entry: a point cloud of three floats per depth pixel.
constexpr std::size_t kPointBytes = 12;

Mv3dImageEntry imageEntry(uint32_t type, Size size, void* data, std::size_t bytes) {
    return {type, size.width, size.height, 0, data, static_cast<uint32_t>(bytes), {}};
}

} // namespace

std::optional<int> CameraLibrary::injectFault(Call call) {
    uint32_t delay = 0;
    std::optional<int> status;
    {
        std::lock_guard lock(m_mutex);
        delay = m_config.delayOf(call);
        status = m_config.failureOf(call);
    }
    if (delay)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return status;
}

int CameraLibrary::initialize() {
    {
        std::lock_guard lock(m_mutex);
        if (m_initialised)
            return MV3D_E_STATE;
        const char* env = std::getenv("MV3D_SIM");
        ConfigResult parsed = parseSimConfig(env ? env : "");
        m_config = std::move(parsed.config);
        if (!parsed.ok()) {
            std::fprintf(stderr, "%s\n", parsed.error.c_str());
            return MV3D_E_CONFIG;
        }
    }
    if (const auto forced = injectFault(Call::Initialize))
        return *forced;

    std::lock_guard lock(m_mutex);
    if (m_initialised) // another thread came first while this one was delayed
        return MV3D_E_STATE;
    if (!m_config.source.empty()) {
        RecordingResult loaded = loadRecording(m_config.source);
        if (!loaded.recording) {
            std::fprintf(stderr, "MV3D_SIM: source=%s: %s\n", m_config.source.c_str(),
                         loaded.error.c_str());
            return MV3D_E_CONFIG;
        }
        m_recording = std::move(loaded.recording);
    }
    m_devices.clear();
    for (const Mv3dDeviceRecord& record : makeRoster(m_config.devices, m_config.unterminated))
        m_devices.push_back(Device{record, 0, 0, std::nullopt});
    m_initialised = true;
    return MV3D_OK;
}

int CameraLibrary::getVersion(Mv3dVersion* version) {
    std::lock_guard lock(m_mutex);
    if (!m_initialised)
        return MV3D_E_STATE;
    if (!version)
        return MV3D_E_PARAM;
    *version = {m_config.version[0], m_config.version[1], m_config.version[2]};
    return MV3D_OK;
}

int CameraLibrary::getDeviceNumber(uint32_t mask, uint32_t* count) {
    std::lock_guard lock(m_mutex);
    if (!m_initialised)
        return MV3D_E_STATE;
    if (!count)
        return MV3D_E_PARAM;
    uint32_t n = 0;
    for (const Device& d : m_devices)
        n += matchesMask(d.record, mask) ? 1 : 0;
    *count = n;
    return MV3D_OK;
}

int CameraLibrary::getDeviceList(uint32_t mask, Mv3dDeviceRecord* list, uint32_t room,
                                 uint32_t* count) {
    std::lock_guard lock(m_mutex);
    if (!m_initialised)
        return MV3D_E_STATE;
    if (!count || (!list && room > 0))
        return MV3D_E_PARAM;
    uint32_t filled = 0;
    for (const Device& d : m_devices)
        if (filled < room && matchesMask(d.record, mask))
            list[filled++] = d.record;
    // A faulty library reports its own count, but never writes past the room.
    *count = m_config.listCount.value_or(filled);
    return MV3D_OK;
}

CameraLibrary::Device* CameraLibrary::findOpen(Mv3dHandle handle) {
    if (!handle)
        return nullptr;
    for (Device& d : m_devices)
        if (d.token != 0 && handleOf(d.token) == handle)
            return &d;
    return nullptr;
}

bool CameraLibrary::isGone(const Device& device) const {
    return m_config.unplug && device.delivered >= *m_config.unplug;
}

int CameraLibrary::openDevice(Mv3dHandle* handle, const Mv3dDeviceRecord* device) {
    std::lock_guard lock(m_mutex);
    if (!m_initialised)
        return MV3D_E_STATE;
    if (!handle || !device)
        return MV3D_E_PARAM;
    for (Device& d : m_devices) {
        // The serial number names the camera; the whole field is compared so
        // that an unterminated one matches too.
        if (std::memcmp(d.record.serialNumber, device->serialNumber,
                        sizeof d.record.serialNumber) != 0)
            continue;
        if (isGone(d))
            return MV3D_E_NO_DEVICE;
        if (d.token != 0)
            return MV3D_E_STATE; // already open: a camera serves one client
        d.token = m_nextToken++;
        *handle = handleOf(d.token);
        return MV3D_OK;
    }
    return MV3D_E_NO_DEVICE;
}

int CameraLibrary::start(Mv3dHandle handle) {
    std::lock_guard lock(m_mutex);
    if (!m_initialised)
        return MV3D_E_STATE;
    Device* d = findOpen(handle);
    if (!d)
        return MV3D_E_HANDLE;
    if (isGone(*d))
        return MV3D_E_NO_DEVICE;
    if (d->stream)
        return MV3D_E_STATE;
    try {
        Stream s;
        if (m_recording)
            s.source = std::make_unique<ReplaySource>(m_recording);
        else
            s.source = std::make_unique<SyntheticScene>(m_config.depth, m_config.colour);
        const Size depth = s.source->depthSize(), colour = s.source->colourSize();
        const std::size_t depthPixels = std::size_t{depth.width} * depth.height;
        if (hasEntry(m_config, EntryKind::Depth))
            s.depth.resize(depthPixels);
        if (hasEntry(m_config, EntryKind::Colour))
            s.colour.resize(std::size_t{colour.width} * colour.height * 2);
        if (hasEntry(m_config, EntryKind::Other))
            s.other.resize(depthPixels * kPointBytes);
        s.id = m_nextStreamId++;
        s.start = Clock::now();
        d->stream = std::move(s);
    } catch (const std::bad_alloc&) {
        return MV3D_E_NO_MEMORY;
    }
    return MV3D_OK;
}

CameraLibrary::Clock::time_point CameraLibrary::dueTime(const Stream& stream,
                                                        Clock::time_point now) const {
    if (m_config.fps == 0)
        return now;
    // From the start time, not from the last frame, so that the rate never drifts.
    const std::chrono::duration<double> offset(static_cast<double>(stream.next) / m_config.fps);
    return stream.start + std::chrono::duration_cast<Clock::duration>(offset);
}

void CameraLibrary::deliver(Device& device, Mv3dFrameRecord& frame, Clock::time_point now) {
    Stream& s = *device.stream;
    const uint64_t n = s.next++;
    ++device.delivered;
    s.source->render(n, s.depth.empty() ? nullptr : s.depth.data(),
                     s.colour.empty() ? nullptr : s.colour.data());

    std::memset(&frame, 0, sizeof frame);
    const Size depth = s.source->depthSize(), colour = s.source->colourSize();
    for (EntryKind kind : m_config.layout) {
        Mv3dImageEntry& e = frame.images[frame.imageCount++];
        switch (kind) {
        case EntryKind::Depth:
            e = imageEntry(MV3D_IMAGE_DEPTH, depth, s.depth.data(),
                           s.depth.size() * sizeof(uint16_t));
            break;
        case EntryKind::Colour:
            e = imageEntry(MV3D_IMAGE_YUV422, colour, s.colour.data(), s.colour.size());
            break;
        case EntryKind::Other:
            e = imageEntry(MV3D_IMAGE_POINT_CLOUD, depth, s.other.data(), s.other.size());
            break;
        }
    }
    frame.frameNumber = static_cast<uint32_t>(n);
    if (m_config.fps > 0)
        frame.timestampUs =
            static_cast<uint64_t>(std::llround(static_cast<double>(n) * 1e6 / m_config.fps));
    else
        frame.timestampUs = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(now - s.start).count());
}

int CameraLibrary::fetchFrame(Mv3dHandle handle, Mv3dFrameRecord* frame, uint32_t timeoutMs) {
    std::unique_lock lock(m_mutex);
    if (!m_initialised)
        return MV3D_E_STATE;
    if (!frame)
        return MV3D_E_PARAM;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Device* d = findOpen(handle);
    if (!d)
        return MV3D_E_HANDLE;
    if (isGone(*d))
        return MV3D_E_NO_DEVICE;
    if (!d->stream)
        return MV3D_E_STATE;
    const uint64_t streamId = d->stream->id;
    for (;;) {
        const Clock::time_point now = Clock::now();
        // A camera that has sent its `frames=` sends nothing more this stream.
        const bool exhausted = m_config.frames && d->stream->next >= *m_config.frames;
        const Clock::time_point due =
            exhausted ? Clock::time_point::max() : dueTime(*d->stream, now);
        if (now >= due) {
            deliver(*d, *frame, now);
            return MV3D_OK;
        }
        if (now >= deadline)
            return MV3D_E_TIMEOUT;
        m_streamChanged.wait_until(lock, std::min(due, deadline));
        // Stop, CloseDevice or Release may have run meanwhile.
        d = findOpen(handle);
        if (!d || !d->stream || d->stream->id != streamId)
            return MV3D_E_STATE;
        if (isGone(*d))
            return MV3D_E_NO_DEVICE;
    }
}

void CameraLibrary::endStream(Device& device) {
    device.stream.reset();
    m_streamChanged.notify_all();
}

int CameraLibrary::stop(Mv3dHandle handle) {
    std::lock_guard lock(m_mutex);
    if (!m_initialised)
        return MV3D_E_STATE;
    Device* d = findOpen(handle);
    if (!d)
        return MV3D_E_HANDLE;
    if (isGone(*d)) {
        endStream(*d); // the device is gone, but what it held is still freed
        return MV3D_E_NO_DEVICE;
    }
    if (!d->stream)
        return MV3D_E_STATE;
    endStream(*d);
    return MV3D_OK;
}

int CameraLibrary::closeDevice(Mv3dHandle* handle) {
    std::lock_guard lock(m_mutex);
    if (!m_initialised)
        return MV3D_E_STATE;
    if (!handle)
        return MV3D_E_PARAM;
    Device* d = findOpen(*handle);
    if (!d)
        return MV3D_E_HANDLE;
    endStream(*d);
    d->token = 0;
    *handle = nullptr;
    return isGone(*d) ? MV3D_E_NO_DEVICE : MV3D_OK;
}

int CameraLibrary::release() {
    std::lock_guard lock(m_mutex);
    if (!m_initialised)
        return MV3D_E_STATE;
    m_devices.clear();
    m_recording.reset();
    m_initialised = false;
    m_streamChanged.notify_all();
    return MV3D_OK;
}

} // namespace mv3d::sim
