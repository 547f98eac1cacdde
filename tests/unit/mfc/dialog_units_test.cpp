// Dialog units to pixels: base units from a font, and the rounding of the
// conversion, over a table of cases.
#include "mfc/dialog_units.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    mfc::DialogBaseUnits units;
    int x, y, cx, cy;
    QRect expected;
};

TEST(DialogUnits, MapToPixelsByQuarterWidthAndEighthHeight) {
    const Case cases[] = {
        {{8, 16}, 0, 0, 4, 8, QRect(0, 0, 8, 16)},
        {{7, 15}, 321, 104, 50, 14, QRect(562, 195, 88, 26)}, // 561.75, 195, 87.5, 26.25
        {{6, 13}, 7, 83, 50, 14, QRect(11, 135, 75, 23)},     // 10.5, 134.875, 75, 22.75
        {{7, 15}, -6, -4, 1, 1, QRect(-11, -8, 2, 2)},        // -10.5, -7.5: away from zero
        {{7, 15}, 0, 0, 0, 0, QRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mfc::MapDialogRect(c.units, c.x, c.y, c.cx, c.cy), c.expected)
            << c.units.cx << "x" << c.units.cy << " " << c.x << "," << c.y;
    }
}

} // namespace
