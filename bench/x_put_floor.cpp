// The X server's floor beside the whole program: how long the server takes to
// receive both pictures of a frame by shared-memory put, as the toolkit hands
// them over. Two windows of the pictures' sizes side by side on the display,
// each picture in a shared-memory segment in the server's pixel format; per
// frame one put of each, then a round trip that returns once the server has
// handled both. Prints the median time per frame over FRAMES frames, after a
// tenth as many unmeasured ones:
//   XPUT median_ns
//
// x_put_floor DEPTH_W DEPTH_H COLOUR_W COLOUR_H [FRAMES]   (on $DISPLAY)
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

namespace {

struct Size {
    std::uint16_t width;
    std::uint16_t height;
};

// One window and the shared-memory picture put into it.
class PutTarget {
public:
    PutTarget(xcb_connection_t* connection, const xcb_screen_t& screen, Size size, int x)
        : m_connection(connection), m_size(size), m_depth(screen.root_depth) {
        m_window = xcb_generate_id(connection);
        const std::uint32_t values[] = {1, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen.root,
                          static_cast<std::int16_t>(x), 0, size.width, size.height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        m_gc = xcb_generate_id(connection);
        xcb_create_gc(connection, m_gc, m_window, 0, nullptr);
        // 32 bits per pixel: the server's Z-pixmap layout at depth 24, and
        // the toolkit's backing store.
        const std::size_t bytes = std::size_t{size.width} * size.height * 4;
        m_shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (m_shmId >= 0) {
            m_pixels = static_cast<unsigned char*>(shmat(m_shmId, nullptr, 0));
            for (std::size_t i = 0; i < bytes; ++i) {
                m_pixels[i] = static_cast<unsigned char>(i * 7 / 5);
            }
            m_segment = xcb_generate_id(connection);
            xcb_shm_attach(connection, m_segment, static_cast<std::uint32_t>(m_shmId), 0);
        }
        xcb_map_window(connection, m_window);
    }
    ~PutTarget() {
        if (m_shmId >= 0) {
            xcb_shm_detach(m_connection, m_segment);
            shmdt(m_pixels);
            shmctl(m_shmId, IPC_RMID, nullptr);
        }
        xcb_destroy_window(m_connection, m_window);
    }
    PutTarget(const PutTarget&) = delete;
    PutTarget& operator=(const PutTarget&) = delete;

    [[nodiscard]] bool Ready() const { return m_shmId >= 0; }
    [[nodiscard]] xcb_window_t Window() const { return m_window; }

    void Put() const {
        xcb_shm_put_image(m_connection, m_window, m_gc, m_size.width, m_size.height, 0, 0,
                          m_size.width, m_size.height, 0, 0, m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                          m_segment, 0);
    }

private:
    xcb_connection_t* m_connection;
    Size m_size;
    std::uint8_t m_depth;
    xcb_window_t m_window = 0;
    xcb_gcontext_t m_gc = 0;
    int m_shmId = -1;
    unsigned char* m_pixels = nullptr;
    xcb_shm_seg_t m_segment = 0;
};

void RoundTrip(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Waits until each window has been exposed once, i.e. is on the screen and
// drawing into it reaches its pixels.
bool WaitExposed(xcb_connection_t* connection, const PutTarget& a, const PutTarget& b) {
    bool exposedA = false;
    bool exposedB = false;
    while (!(exposedA && exposedB)) {
        xcb_generic_event_t* event = xcb_wait_for_event(connection);
        if (event == nullptr) {
            return false;
        }
        if ((event->response_type & 0x7F) == XCB_EXPOSE) {
            const auto window = reinterpret_cast<xcb_expose_event_t*>(event)->window;
            exposedA = exposedA || window == a.Window();
            exposedB = exposedB || window == b.Window();
        }
        std::free(event);
    }
    return true;
}

std::uint16_t Side(const char* text) {
    return static_cast<std::uint16_t>(std::clamp(std::atoi(text), 1, 8192));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: x_put_floor DEPTH_W DEPTH_H COLOUR_W COLOUR_H [FRAMES]\n");
        return 2;
    }
    const Size depth{Side(argv[1]), Side(argv[2])};
    const Size colour{Side(argv[3]), Side(argv[4])};
    const int frames = argc > 5 ? std::max(1, std::atoi(argv[5])) : 500;
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()) != 0) {
        std::fprintf(stderr, "x_put_floor: no display\n");
        return 1;
    }
    const std::unique_ptr<xcb_shm_query_version_reply_t, decltype(&std::free)> shm(
        xcb_shm_query_version_reply(connection.get(), xcb_shm_query_version(connection.get()),
                                    nullptr),
        &std::free);
    if (!shm) {
        std::fprintf(stderr, "x_put_floor: the X server has no shared-memory extension\n");
        return 1;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_screen_t& screen = *screens.data;
    // Side by side, as the program's windows are placed where they fit.
    const PutTarget depthTarget(connection.get(), screen, depth, 0);
    const PutTarget colourTarget(connection.get(), screen, colour, depth.width + 8);
    xcb_flush(connection.get());
    if (!depthTarget.Ready() || !colourTarget.Ready() ||
        !WaitExposed(connection.get(), depthTarget, colourTarget)) {
        std::fprintf(stderr, "x_put_floor: the windows or shared memory could not be set up\n");
        return 1;
    }
    std::vector<std::int64_t> times;
    times.reserve(static_cast<std::size_t>(frames));
    for (int i = -frames / 10; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        depthTarget.Put();
        colourTarget.Put();
        RoundTrip(connection.get());
        const auto end = std::chrono::steady_clock::now();
        if (i >= 0) {
            times.push_back(
                std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count());
        }
    }
    // A put the server refused did no work: its error arrives as an event.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection.get())) {
        const bool refused = event->response_type == 0;
        const int code = refused ? reinterpret_cast<xcb_generic_error_t*>(event)->error_code : 0;
        std::free(event);
        if (refused) {
            std::fprintf(stderr, "x_put_floor: the X server refused a put (error %d)\n", code);
            return 1;
        }
    }
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2),
                     times.end());
    std::printf("XPUT %lld\n", static_cast<long long>(times[times.size() / 2]));
    return 0;
}
