// The sixteen bitmap colours and the user's choice of one for each NES pixel value.
// Header-only so the windows' colour lists can use the same table.
#pragma once

#include "core/Options.h"

#include <array>
#include <cstdint>

namespace orvane {

struct BmpColour {
    const char *entry; // the colour lists' entry text
    std::uint8_t red, green, blue;
};

/// The bitmap palette in palette order; position = bitmap colour index.
inline constexpr std::array<BmpColour, 16> kBmpColours{{
    {"0 - Black", 0, 0, 0},
    {"1 - D. Red", 128, 0, 0},
    {"2 - D. Green", 0, 128, 0},
    {"3 - Brown", 128, 128, 0},
    {"4 - D. Blue", 0, 0, 128},
    {"5 - D. Purple", 128, 0, 128},
    {"6 - Teal", 0, 128, 128},
    {"7 - D. Gray", 128, 128, 128},
    {"8 - L. Gray", 192, 192, 192},
    {"9 - Red", 255, 0, 0},
    {"10 - Green", 0, 255, 0},
    {"11 - Yellow", 255, 255, 0},
    {"12 - Blue", 0, 0, 255},
    {"13 - Purple", 255, 0, 255},
    {"14 - L. Teal", 0, 255, 255},
    {"15 - White", 255, 255, 255},
}};

/// The "RGB" preset for NES values 0..3: White, Red, Green, Blue.
inline constexpr std::array<std::int16_t, 4> kRgbPreset{15, 9, 10, 4};

/// The NES value a bitmap colour stands for: the first of valClr0..valClr3 that matches, or -1.
inline int nesValueOfColour(const Options &o, int colour) {
    for (int v = 0; v < 4; ++v)
        if (o.colour(v) == colour) return v;
    return -1;
}

/// The "Default" buttons; the options window's also restores the divider colour.
inline void setDefaultColours(Options &o, bool withDivider) {
    o.valClr0 = Options::defaultClr0;
    o.valClr1 = Options::defaultClr1;
    o.valClr2 = Options::defaultClr2;
    o.valClr3 = Options::defaultClr3;
    if (withDivider) o.valClrDivider = Options::defaultClrDivider;
}

/// The "RGB" buttons; the divider colour is left alone.
inline void setRgbColours(Options &o) {
    o.valClr0 = kRgbPreset[0];
    o.valClr1 = kRgbPreset[1];
    o.valClr2 = kRgbPreset[2];
    o.valClr3 = kRgbPreset[3];
}

} // namespace orvane
