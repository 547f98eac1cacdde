// Stands in for icon objects (HICON). Icons live as long as the process, as
// icons loaded from a program's resources do.
#pragma once

#include "win32/types.h"

#include <QImage>

#include <cstddef>
#include <span>

namespace win32 {

// Null for data that is not a readable image.
HICON CreateIconFromImageData(std::span<const unsigned char> data);

// The icon's image at its own size; a null image for an unknown handle.
QImage ImageFromIcon(HICON icon);

} // namespace win32
