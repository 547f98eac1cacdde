// Dialog units to pixels, from the dialog font's base units: a horizontal
// unit is a quarter of the average character width, a vertical unit an
// eighth of the character height (rounded as MulDiv rounds).
#pragma once

#include <QFont>
#include <QRect>

namespace mfc {

struct DialogBaseUnits {
    int cx; // average character width, pixels
    int cy; // character height, pixels
};

// Average width over the 52 letters of the Latin alphabet, rounded; height of the font.
DialogBaseUnits BaseUnitsOf(const QFont& font);

QRect MapDialogRect(DialogBaseUnits units, int x, int y, int cx, int cy);

} // namespace mfc
