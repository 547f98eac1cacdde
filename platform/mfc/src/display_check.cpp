// The X display is tried with xcb, as Qt's X11 platform will try it, before Qt
// tries it: Qt aborts the process (a core dump, and advice to reinstall) when
// it cannot connect, and it also refuses a screen that the server does not
// have, which a connection alone accepts.
#include "toolkit_start.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace mfc::detail {

std::string X11DisplayProblem() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        return "cannot open a display: DISPLAY is not set";
    }
    // Given somewhere to put the screen number, xcb also checks that the
    // server has that screen, as Qt does.
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    const int error = xcb_connection_has_error(connection);
    std::string problem;
    if (error == XCB_CONN_CLOSED_INVALID_SCREEN) {
        problem = std::string("cannot open display ") + name + ": the server has no screen " +
                  std::to_string(screen);
    } else if (error != 0) {
        problem = std::string("cannot open display ") + name;
    }
    xcb_disconnect(connection);
    return problem;
}

} // namespace mfc::detail
