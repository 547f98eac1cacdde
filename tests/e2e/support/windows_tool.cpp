// varnel-e2e-windows: the program's windows on an X display, for the scripts
// that drive it from outside (soak, screenshot), found as the whole-program
// tests find them, so there is one way of finding them.
//
//   varnel-e2e-windows top PID          the viewable top-level windows of PID, one id a line
//   varnel-e2e-windows area ID          "x y width height" of the window's client area
//   varnel-e2e-windows child ID NAME    the id of the window's viewable child of that name
//
// Ids are decimal, as xdotool prints them. A window that is not there prints
// nothing and the status is 1; a wrong command line gives status 2.
#include "desktop.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using varnel::e2e::WindowId;

int Usage() {
    std::fprintf(stderr, "usage: varnel-e2e-windows top PID | area ID | child ID NAME\n");
    return 2;
}

bool ParseNumber(const char* text, unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(text, &end, 0);
    return end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    unsigned long number = 0;
    if (argc < 3 || !ParseNumber(argv[2], number)) {
        return Usage();
    }
    const std::string_view command = argv[1];
    if (command == "top" && argc == 3) {
        for (WindowId window : varnel::e2e::WindowsOf(static_cast<pid_t>(number))) {
            std::printf("%lu\n", window);
        }
        return 0;
    }
    if (command == "area" && argc == 3) {
        const auto geometry = varnel::e2e::Geometry(number);
        if (!geometry) {
            return 1;
        }
        const auto& area = geometry->area;
        std::printf("%d %d %d %d\n", area.x, area.y, area.width, area.height);
        return 0;
    }
    if (command == "child" && argc == 4) {
        const auto child = varnel::e2e::FindChild(number, argv[3]);
        if (!child) {
            return 1;
        }
        std::printf("%lu\n", *child);
        return 0;
    }
    return Usage();
}
