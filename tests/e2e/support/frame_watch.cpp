/*
 * Records where window manager frames have been on screen, and how often each window was framed,
 * from the events the X server reports on the root window. The constructor subscribes, and events
 * then queue up until Of calls Drain, which replays them in order. Drain keeps each frame's place,
 * visibility and framed window, and adds to the window's history from these. Without a display,
 * histories stay empty.
 */
#include "frame_watch.h"

#include <X11/Xlib.h>

namespace varnel::e2e {

struct FrameWatch::Connection {
    Display* display = nullptr;
    Window root = 0;
};

FrameWatch::FrameWatch() : m_connection(std::make_unique<Connection>()) {
    m_connection->display = XOpenDisplay(nullptr);
    if (m_connection->display != nullptr) {
        m_connection->root = DefaultRootWindow(m_connection->display);
        // The frames are the root's children: their creation, mapping and moves, and the
        // windows reparented into them, are reported on the root.
        XSelectInput(m_connection->display, m_connection->root, SubstructureNotifyMask);
        // Waits until the server has handled the subscription, so changes made after construction
        // are reported.
        XSync(m_connection->display, False);
    }
}

FrameWatch::~FrameWatch() {
    if (m_connection->display != nullptr) {
        XCloseDisplay(m_connection->display);
    }
}

void FrameWatch::Drain() {
    Display* display = m_connection->display;
    if (display == nullptr) {
        return;
    }
    // The round trip brings in the events the server has already generated, so the loop sees
    // everything up to this call.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // Adds a place only while the frame is mapped and known to hold a window, and skips
        // repeats: (0,0), (10,5), (10,5), (0,0) leaves three entries.
        const auto noteShown = [&](unsigned long frame) {
            const auto window = m_frameOf.find(frame);
            if (window == m_frameOf.end() || !m_frameShown[frame]) {
                return;
            }
            std::vector<cv::Point>& places = m_histories[window->second].places;
            if (places.empty() || places.back() != m_framePlace[frame]) {
                places.push_back(m_framePlace[frame]);
            }
        };
        switch (event.type) {
        case CreateNotify:
            m_framePlace[event.xcreatewindow.window] = {event.xcreatewindow.x,
                                                        event.xcreatewindow.y};
            break;
        case ReparentNotify:
            // Moving back to the root is not a framing and leaves the history alone.
            if (event.xreparent.parent != m_connection->root) {
                m_frameOf[event.xreparent.parent] = event.xreparent.window;
                ++m_histories[event.xreparent.window].framings;
                noteShown(event.xreparent.parent);
            }
            break;
        case ConfigureNotify:
            // Stored even while the frame is hidden: one created at (0,0), moved to (30,40) and
            // then mapped has (30,40) as its first recorded place.
            m_framePlace[event.xconfigure.window] = {event.xconfigure.x, event.xconfigure.y};
            noteShown(event.xconfigure.window);
            break;
        case MapNotify:
            m_frameShown[event.xmap.window] = true;
            noteShown(event.xmap.window);
            break;
        case UnmapNotify:
            m_frameShown[event.xunmap.window] = false;
            break;
        default:
            break;
        }
    }
}

FrameWatch::History FrameWatch::Of(WindowId window) {
    Drain();
    const auto found = m_histories.find(window);
    // A window that was never framed gives an empty history.
    return found == m_histories.end() ? History{} : found->second;
}

} // namespace varnel::e2e
