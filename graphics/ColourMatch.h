// Colours matched by value: each pixel of a picture is looked up among the four chosen
// colours (valClr0..valClr3 through the 16-colour palette), whatever palette slot it came from,
// so an editor that reorders or compacts a palette changes nothing.
#pragma once

#include "core/Options.h"
#include "graphics/Canvas.h"
#include "graphics/RgbImage.h"

#include <cstdint>

namespace orvane {

/// Picture sizes of one page: the grid as it is, or its tiles in 9 x 9 cells with dividers.
inline bool isPlainPageSize(int width, int height) {
    return width == 256 && height == 128;
}
inline bool isDividedPageSize(int width, int height) {
    return width == 287 && height == 143;
}

/// The picture column (or row) of grid column (or row) g: with dividers every eighth pixel
/// is followed by a line.
inline int pictureCoord(int g, bool dividers) {
    return dividers ? g + g / 8 : g;
}

/// The NES value (0-3) whose chosen colour has this value, the first in order; -1 for none.
int retNesValueOfRgb(const Options &o, std::uint32_t rgb);

/// Where matching stopped: the first pixel, row by row from the top, whose colour is not chosen.
struct ColourFault {
    int x = -1, y = -1; // picture coordinates, divider lines counted
    std::uint32_t rgb = 0;
};

/// Fills the grid (x 0-255, y 0-127) with NES values from a page-sized picture (dividing lines
/// are skipped whatever their colour). False, with the fault, at the first unmatched colour.
bool matchPageColours(const RgbImage &picture, const Options &o, TileCanvas &nes,
                      ColourFault &fault);

} // namespace orvane
