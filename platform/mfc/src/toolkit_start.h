// Internal: what Qt 5 will look at when it brings its platform up.
#pragma once

#include <string>
#include <vector>

namespace mfc::detail {

// The platforms Qt will try, in order: lower case, without their arguments
// ("xcb" for "XCB:foo=1").
std::vector<std::string> PlatformNames();

// Why the X display that DISPLAY names cannot be used, tried as Qt's X11
// platform will try it; empty when it takes a connection and has the screen
// the name asks for.
std::string X11DisplayProblem();

} // namespace mfc::detail
