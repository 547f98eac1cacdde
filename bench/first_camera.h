// The first camera the library lists, opened and streaming: what the
// stand-alone yardsticks beside the whole program start with (the camera is
// configured through MV3D_SIM, as for the program).
#pragma once

#include "mv3d_rgbd.h"

namespace bench {

// Initialises the library, opens its first camera and starts it; false when
// any step fails.
[[nodiscard]] bool OpenFirstCamera(Mv3dHandle& handle);

// Stops and closes the camera and releases the library.
void CloseCamera(Mv3dHandle& handle);

} // namespace bench
