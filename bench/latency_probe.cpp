// latency_probe.cpp: a library loaded with LD_PRELOAD into the program or the
// least viewer (bench/latency runs both, the same way) that writes down, for
// each picture handed to the X server, how long after the camera published its
// frame that was.
//
// It stands in front of four calls and forwards each to the real one: the
// camera library's fetch (the frame's number and stamp), the image library's
// imshow (a window given a picture, with its size), the X connection's
// shared-memory put, which Qt's backing store issues for each repaint of a
// window, and the flush that follows it and sends the request to the X server.
// PicturePairing decides which puts count and for which frame; a counted put
// is timed when its connection has been flushed (the thread may lose its core
// between the two). The work added to the frame path is a clock read at a put
// and at its flush and a line written into memory, the same in both processes:
// the lines go into a file mapped in memory, so that they reach the file even
// when the process is killed, and no call of the system is made for them.
//
// VARNEL_LATENCY_LOG names the file; each line is
//   WINDOW FRAME AGE_US PUT_US
// (the window's name, the camera's frame number, the flush's time minus the
// frame's stamp, and the time of the put, CLOCK_MONOTONIC microseconds), and
// the lines end at the first zero byte. The camera stamps its frames on
// CLOCK_MONOTONIC at publish, so a frame's age is the time minus its stamp.
#include "latency_pairing.h"
#include "mv3d_rgbd.h"

#include <opencv2/highgui.hpp>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using varnel::bench::PicturePairing;

// Room for some 30000 lines of about 30 bytes: minutes of two pictures at 30 fps.
constexpr std::size_t kLogBytes = std::size_t{1} << 20;
// The longest line: a short window name and three 20-digit numbers.
constexpr std::size_t kLineRoom = 128;

// The lines, in a file mapped in memory.
class MappedLines {
public:
    explicit MappedLines(const char* path) {
        const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ftruncate(fd, kLogBytes) != 0) {
            Fail(path);
        }
        void* map = mmap(nullptr, kLogBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (map == MAP_FAILED) {
            Fail(path);
        }
        m_begin = static_cast<char*>(map);
        // Each page's first write faults: taken here, not at a put.
        std::memset(m_begin, 0, kLogBytes);
    }

    void Append(std::string_view window, std::uint64_t frameNumber, std::int64_t ageUs,
                std::int64_t putUs) {
        if (m_used + kLineRoom > kLogBytes || window.size() > kLineRoom / 2) {
            return; // full: the reader sees fewer lines
        }
        char* p = m_begin + m_used;
        char* const end = m_begin + kLogBytes;
        p = std::copy(window.begin(), window.end(), p);
        *p++ = ' ';
        p = std::to_chars(p, end, frameNumber).ptr;
        *p++ = ' ';
        p = std::to_chars(p, end, ageUs).ptr;
        *p++ = ' ';
        p = std::to_chars(p, end, putUs).ptr;
        *p++ = '\n';
        m_used = static_cast<std::size_t>(p - m_begin);
    }

private:
    [[noreturn]] static void Fail(const char* path) {
        std::fprintf(stderr, "latency probe: cannot map %s: %s\n", path, std::strerror(errno));
        std::abort();
    }

    char* m_begin = nullptr;
    std::size_t m_used = 0;
};

struct Probe {
    Probe() {
        if (const char* path = std::getenv("VARNEL_LATENCY_LOG"); path != nullptr && *path != 0) {
            lines.emplace(path);
        }
    }

    // A counted put whose request has not yet been sent.
    struct Unsent {
        xcb_connection_t* connection = nullptr;
        std::string_view window; // PicturePairing's own name of the window
        std::uint64_t frameNumber = 0;
        std::int64_t ageAtPutUs = 0;
        std::int64_t putUs = 0;
    };

    std::mutex mutex; // the fetch runs on the program's worker, the rest on its interface thread
    PicturePairing pairing;
    std::array<Unsent, PicturePairing::kMaxWindows> unsent;
    std::size_t unsentCount = 0;      // one per window at most, as each window's put is flushed
    std::optional<MappedLines> lines; // none without VARNEL_LATENCY_LOG
};

Probe& TheProbe() {
    static Probe probe;
    return probe;
}

// Made as the library is loaded, so that the first frame finds it ready.
[[gnu::constructor]] void MakeProbe() {
    static_cast<void>(TheProbe());
}

std::int64_t MonotonicUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000;
}

// The next definition of a call after this library's: the real one.
template <class Function> Function Next(const char* name, const char* library = nullptr) {
    void* symbol = dlsym(RTLD_NEXT, name);
    // A library that Qt loaded later, with its plugin, is not among those
    // that RTLD_NEXT searches: look in it by name.
    if (symbol == nullptr && library != nullptr) {
        if (void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD); handle != nullptr) {
            symbol = dlsym(handle, name);
        }
    }
    if (symbol == nullptr) {
        std::fprintf(stderr, "latency probe: %s not found\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(symbol);
}

} // namespace

extern "C" MV3D_API int MV3D_RGBD_FetchFrame(Mv3dHandle handle, Mv3dFrameRecord* frame,
                                             uint32_t timeoutMs) {
    static const auto next = Next<decltype(&MV3D_RGBD_FetchFrame)>("MV3D_RGBD_FetchFrame");
    const int status = next(handle, frame, timeoutMs);
    if (status == MV3D_OK && frame != nullptr) {
        Probe& probe = TheProbe();
        const std::lock_guard lock(probe.mutex);
        probe.pairing.Fetched(frame->frameNumber, frame->timestampUs);
    }
    return status;
}

// The image library's name for its imshow of a matrix (its strings are the C++ library's).
static_assert(std::is_same_v<cv::String, std::string>);
[[gnu::visibility("default")]] void cv::imshow(const cv::String& winname, cv::InputArray mat) {
    using Imshow = void (*)(const cv::String&, cv::InputArray);
    static const auto next = Next<Imshow>(
        "_ZN2cv6imshowERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEERKNS_11_InputArrayE");
    const cv::Size size = mat.size();
    {
        Probe& probe = TheProbe();
        const std::lock_guard lock(probe.mutex);
        probe.pairing.Shown(winname, size.width, size.height);
    }
    next(winname, mat);
}

extern "C" [[gnu::visibility("default")]] xcb_void_cookie_t
xcb_shm_put_image(xcb_connection_t* c, xcb_drawable_t drawable, xcb_gcontext_t gc,
                  uint16_t totalWidth, uint16_t totalHeight, uint16_t srcX, uint16_t srcY,
                  uint16_t srcWidth, uint16_t srcHeight, int16_t dstX, int16_t dstY, uint8_t depth,
                  uint8_t format, uint8_t sendEvent, xcb_shm_seg_t shmseg, uint32_t offset) {
    static const auto next =
        Next<decltype(&xcb_shm_put_image)>("xcb_shm_put_image", "libxcb-shm.so.0");
    const xcb_void_cookie_t cookie =
        next(c, drawable, gc, totalWidth, totalHeight, srcX, srcY, srcWidth, srcHeight, dstX, dstY,
             depth, format, sendEvent, shmseg, offset);
    // Only a put of the whole window hands its picture over; a part of it is an expose.
    if (srcX == 0 && srcY == 0 && srcWidth == totalWidth && srcHeight == totalHeight) {
        const std::int64_t now = MonotonicUs();
        Probe& probe = TheProbe();
        const std::lock_guard lock(probe.mutex);
        if (const auto handed = probe.pairing.Put(totalWidth, totalHeight, now);
            handed && probe.unsentCount < probe.unsent.size()) {
            probe.unsent[probe.unsentCount++] = {c, handed->window, handed->frameNumber,
                                                 handed->ageUs, now};
        }
    }
    return cookie;
}

extern "C" [[gnu::visibility("default")]] int xcb_flush(xcb_connection_t* c) {
    static const auto next = Next<decltype(&xcb_flush)>("xcb_flush", "libxcb.so.1");
    const int sent = next(c);
    Probe& probe = TheProbe();
    const std::lock_guard lock(probe.mutex);
    if (probe.unsentCount == 0) {
        return sent;
    }
    const std::int64_t now = MonotonicUs();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < probe.unsentCount; ++i) {
        const Probe::Unsent& u = probe.unsent[i];
        if (u.connection != c) {
            probe.unsent[kept++] = u;
        } else if (sent > 0 && probe.lines) { // not handed over on a broken connection
            probe.lines->Append(u.window, u.frameNumber, u.ageAtPutUs + (now - u.putUs), u.putUs);
        }
    }
    probe.unsentCount = kept;
    return sent;
}
