// Every time the window manager takes a window into a frame, and every place a frame takes while
// it is on the screen, as the X server reports them: a window that shows briefly somewhere and
// then jumps is seen, however short its stay, where polling its geometry would miss it.
#pragma once

#include "desktop.h"

#include <opencv2/core.hpp>

#include <map>
#include <memory>
#include <vector>

namespace varnel::e2e {

class FrameWatch {
public:
    // Watches from now on, through a connection of its own to the display.
    FrameWatch();
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    struct History {
        int framings = 0;              // times the window manager framed the window
        std::vector<cv::Point> places; // the frame's top-left corners while shown, in turn
    };
    // What has happened to the window so far.
    History Of(WindowId window);

private:
    void Drain();

    struct Connection;
    std::unique_ptr<Connection> m_connection;
    std::map<WindowId, History> m_histories;         // by window
    std::map<unsigned long, WindowId> m_frameOf;     // window by frame
    std::map<unsigned long, cv::Point> m_framePlace; // last known place by frame
    std::map<unsigned long, bool> m_frameShown;
};

} // namespace varnel::e2e
