// Stands in for the program's resources: dialog templates and icons are data
// that the program registers by id (before the first use), and the framework
// loads by id.
#pragma once

#include "win32/styles.h"
#include "win32/types.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mfc {

// A push button of a dialog template; positions and sizes in dialog units.
struct DialogControl {
    UINT id;
    std::wstring caption;
    short x, y, cx, cy;
    DWORD style; // BS_* kind, WS_VISIBLE, WS_TABSTOP
};

// An extended dialog template. The font fields are kept for completeness;
// dialogs are laid out in the application's font, so that a dialog has the
// same size on every display.
struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy; // client area, dialog units
    std::wstring caption;
    std::wstring fontFace;
    WORD pointSize;
    WORD weight;
    BYTE italic;
    BYTE charset;
    std::vector<DialogControl> controls;
};

// Registering an id again replaces its resource. Safe during static
// initialisation and from any thread.
void RegisterDialogTemplate(UINT id, DialogTemplate dialogTemplate);
// png: the bytes of an image file (PNG); copied.
void RegisterIcon(UINT id, std::span<const unsigned char> png);

std::optional<DialogTemplate> FindDialogTemplate(UINT id);
// The icon, decoded on first use; null for an unknown id or unreadable data.
HICON LoadIconResource(UINT id);

} // namespace mfc
