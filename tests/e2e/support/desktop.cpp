#include "desktop.h"

#include "tool.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>

namespace varnel::e2e {

namespace {

constexpr auto kToolTimeout = std::chrono::seconds(10);

ToolResult Run(std::vector<std::string> argv) {
    return RunTool(argv, After(kToolTimeout));
}

// For actions: a tool that fails says why on the test's standard error.
bool Act(std::vector<std::string> argv) {
    const ToolResult r = Run(argv);
    if (!r.Ok()) {
        std::cerr << "desktop:";
        for (const std::string& a : argv) {
            std::cerr << ' ' << a;
        }
        std::cerr << ": exit " << r.exitCode << ": " << r.errors << '\n';
    }
    return r.Ok();
}

std::string Id(WindowId window) {
    return std::to_string(window);
}

std::string AnchoredPattern(std::string_view exactName) {
    static const std::string kSpecial = R"(\^$.|?*+()[]{})";
    std::string pattern = "^";
    for (char c : exactName) {
        if (kSpecial.find(c) != std::string::npos) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "$";
}

std::vector<WindowId> ParseIds(const std::string& text) {
    std::vector<WindowId> ids;
    std::istringstream in(text);
    for (WindowId id = 0; in >> id;) {
        ids.push_back(id);
    }
    return ids;
}

std::vector<WindowId> Search(std::vector<std::string> argv) {
    const ToolResult r = Run(std::move(argv));
    // xdotool exits 1 when nothing matches.
    return ParseIds(r.output);
}

// The number after `label` at the start of a line of a tool's report ("  Width: 640", "X=12").
int Field(const std::string& text, const char* label) {
    const std::regex re(R"((?:^|\n)\s*)" + std::string(label) + R"(\s*(-?\d+))");
    std::smatch m;
    return std::regex_search(text, m, re) ? std::stoi(m[1].str()) : -1;
}

} // namespace

std::vector<WindowId> FindWindows(std::string_view exactName, std::optional<pid_t> pid) {
    std::vector<std::string> argv{"xdotool", "search", "--onlyvisible"};
    if (pid) {
        argv.insert(argv.end(), {"--all", "--pid", std::to_string(*pid)});
    }
    argv.insert(argv.end(), {"--name", AnchoredPattern(exactName)});
    return Search(std::move(argv));
}

std::vector<WindowId> WindowsOf(pid_t pid) {
    // A control's child window carries the process id too: keep the windows whose parent is
    // not the process's (the root, or a window manager's frame). The parent is asked itself,
    // since a search may see a child become viewable just after it saw its parent not yet so.
    const std::regex parentLine(R"(Parent window id: (0x[0-9a-fA-F]+))");
    const std::regex pidLine(R"(_NET_WM_PID\(CARDINAL\) = (\d+))");
    std::vector<WindowId> windows;
    for (WindowId w :
         Search({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)})) {
        const ToolResult tree = Run({"xwininfo", "-children", "-id", Id(w)});
        std::smatch parent;
        if (!tree.Ok() || !std::regex_search(tree.output, parent, parentLine)) {
            continue; // gone meanwhile
        }
        // A parent without the property says so and succeeds; one that cannot be asked leaves
        // the window out until the next look.
        const ToolResult owner = Run({"xprop", "-id", parent[1].str(), "_NET_WM_PID"});
        std::smatch ownerPid;
        if (owner.Ok() && (!std::regex_search(owner.output, ownerPid, pidLine) ||
                           std::stol(ownerPid[1].str()) != pid)) {
            windows.push_back(w);
        }
    }
    return windows;
}

std::optional<WindowId> FindChild(WindowId parent, std::string_view exactName) {
    // xwininfo lists each child as `0x40000d "Save Bmp": ("class" "class")  100x30+14+176 ...`.
    const ToolResult r = Run({"xwininfo", "-children", "-id", Id(parent)});
    const std::string quoted = "\"" + std::string(exactName) + "\":";
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(quoted);
        const auto id = line.find("0x");
        if (at == std::string::npos || id == std::string::npos || id > at) {
            continue;
        }
        const WindowId child = std::stoul(line.substr(id), nullptr, 16);
        if (const auto g = Geometry(child); g && g->viewable) {
            return child;
        }
    }
    return std::nullopt;
}

std::string WindowName(WindowId window) {
    ToolResult r = Run({"xdotool", "getwindowname", Id(window)});
    if (!r.output.empty() && r.output.back() == '\n') {
        r.output.pop_back();
    }
    return r.output;
}

std::optional<WindowGeometry> Geometry(WindowId window) {
    const ToolResult r = Run({"xwininfo", "-id", Id(window)});
    if (!r.Ok()) {
        return std::nullopt;
    }
    WindowGeometry g;
    g.area = cv::Rect(Field(r.output, "Absolute upper-left X:"),
                      Field(r.output, "Absolute upper-left Y:"), Field(r.output, "Width:"),
                      Field(r.output, "Height:"));
    g.viewable = r.output.find("Map State: IsViewable") != std::string::npos;
    return g;
}

std::optional<FrameExtents> Frame(WindowId window) {
    const ToolResult r = Run({"xprop", "-id", Id(window), "_NET_FRAME_EXTENTS"});
    const std::regex re(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))");
    std::smatch m;
    if (!r.Ok() || !std::regex_search(r.output, m, re)) {
        return std::nullopt;
    }
    return FrameExtents{std::stoi(m[1].str()), std::stoi(m[2].str()), std::stoi(m[3].str()),
                        std::stoi(m[4].str())};
}

std::vector<WindowId> StackingOrder() {
    const ToolResult r = Run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<WindowId> ids;
    const std::regex re("0x[0-9a-fA-F]+");
    for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), re);
         it != std::sregex_iterator(); ++it) {
        ids.push_back(std::stoul(it->str(), nullptr, 16));
    }
    return ids;
}

std::optional<WindowId> ActiveWindow() {
    const ToolResult r = Run({"xdotool", "getactivewindow"});
    const std::vector<WindowId> ids = ParseIds(r.output);
    return ids.empty() ? std::nullopt : std::optional(ids.front());
}

std::optional<WindowId> WaitForWindow(std::string_view exactName, Deadline deadline,
                                      std::optional<pid_t> pid) {
    std::optional<WindowId> found;
    PollUntil(
        [&] {
            for (WindowId w : FindWindows(exactName, pid)) {
                const auto g = Geometry(w);
                if (g && g->viewable && g->area.width > 1 && g->area.height > 1) {
                    found = w;
                    return true;
                }
            }
            return false;
        },
        deadline, std::chrono::milliseconds(50));
    return found;
}

bool WaitUntilHidden(WindowId window, Deadline deadline) {
    return PollUntil(
        [&] {
            const auto g = Geometry(window);
            return !g || !g->viewable;
        },
        deadline, std::chrono::milliseconds(50));
}

bool Activate(WindowId window) {
    // windowactivate waits for the window manager to report the window active.
    return Act({"xdotool", "windowactivate", "--sync", Id(window)});
}

bool MovePointer(WindowId window, cv::Point at) {
    // Not xdotool's --sync: it waits for the pointer to move, forever if it is there already.
    const auto g = Geometry(window);
    if (!g || !Act({"xdotool", "mousemove", "--window", Id(window), std::to_string(at.x),
                    std::to_string(at.y)})) {
        return false;
    }
    const cv::Point screen = g->area.tl() + at;
    return PollUntil(
        [&] {
            const ToolResult r = Run({"xdotool", "getmouselocation", "--shell"});
            return Field(r.output, "X=") == screen.x && Field(r.output, "Y=") == screen.y;
        },
        After(kToolTimeout), std::chrono::milliseconds(10));
}

bool ClickScreen(cv::Point at, int button) {
    if (!Act({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y)})) {
        return false;
    }
    const bool there = PollUntil(
        [&] {
            const ToolResult r = Run({"xdotool", "getmouselocation", "--shell"});
            return Field(r.output, "X=") == at.x && Field(r.output, "Y=") == at.y;
        },
        After(kToolTimeout), std::chrono::milliseconds(10));
    return there && Act({"xdotool", "click", std::to_string(button)});
}

bool Click(WindowId window, cv::Point at, int button) {
    // The click goes to whatever is on top at that point, so raise the window first.
    if (!Activate(window) || !MovePointer(window, at)) {
        return false;
    }
    return Act({"xdotool", "click", std::to_string(button)});
}

bool PressKey(WindowId window, std::string_view keysym) {
    if (!Activate(window)) {
        return false;
    }
    return Act({"xdotool", "key", "--clearmodifiers", std::string(keysym)});
}

bool RequestClose(WindowId window) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", window);
    return Act({"wmctrl", "-i", "-c", hex});
}

bool KillClient(WindowId window) {
    return Act({"xdotool", "windowkill", Id(window)});
}

bool MoveWindow(WindowId window, cv::Point topLeft) {
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", window);
    const std::string where =
        "0," + std::to_string(topLeft.x) + "," + std::to_string(topLeft.y) + ",-1,-1";
    return Act({"wmctrl", "-i", "-r", hex, "-e", where});
}

cv::Mat Grab(WindowId window) {
    const auto g = Geometry(window);
    if (!g || !g->viewable) {
        return {};
    }
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) {
        return {};
    }
    // The screen as shown, not the window's own buffer: what lies on top is part of the shot.
    // Xlib ends the process on a request outside the screen, so clip to it first.
    const int screen = DefaultScreen(display.get());
    const cv::Rect area = g->area & cv::Rect(0, 0, DisplayWidth(display.get(), screen),
                                             DisplayHeight(display.get(), screen));
    if (area.empty()) {
        return {};
    }
    const Window root = RootWindow(display.get(), screen);
    XImage* image =
        XGetImage(display.get(), root, area.x, area.y, static_cast<unsigned>(area.width),
                  static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    // Xvfb's 24-bit TrueColor visual: red, green, blue in bits 16-23, 8-15, 0-7.
    cv::Mat bgr(area.height, area.width, CV_8UC3);
    for (int y = 0; y < bgr.rows; ++y) {
        for (int x = 0; x < bgr.cols; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(p & image->blue_mask),
                                                static_cast<uchar>((p & image->green_mask) >> 8),
                                                static_cast<uchar>((p & image->red_mask) >> 16));
        }
    }
    XDestroyImage(image);
    return bgr;
}

} // namespace varnel::e2e
