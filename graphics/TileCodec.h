// The NES tile format: 8 x 8 pixels in 16 bytes, a low bit plane (bytes 0-7, one per row)
// then a high bit plane (bytes 8-15); bit 7 is the leftmost pixel.
#pragma once

#include "graphics/Canvas.h"

#include <array>
#include <cstdint>

namespace orvane {

inline constexpr int kChrPageBytes = 8192;
/// One CHR page; the last slot is spare.
using ChrBuffer = std::array<std::uint8_t, kChrPageBytes + 1>;

/// One plane byte of a tile row from its eight pixel values (wPix7 leftmost):
/// wPos != 0 gives the low plane, wPos == 0 the high plane.
std::uint8_t binPixel(int wPix7, int wPix6, int wPix5, int wPix4, int wPix3, int wPix2, int wPix1,
                      int wPix0, int wPos);

/// Visits every tile row of a page with the grid position of its leftmost pixel and the page
/// index of its low-plane byte (the high plane is 8 further on). Decoding and encoding both
/// walk the page through this one mapping, so they cannot disagree about where a pixel lives.
template <class Visit> void forEachTileRow(Visit visit) {
    for (int h = 0; h < 2; ++h)
        for (int tileRow = 0; tileRow < 16; ++tileRow)
            for (int col = 0; col < 16; ++col)
                for (int r = 0; r < 8; ++r)
                    visit(128 * h + 8 * col, 8 * tileRow + r,
                          4096 * h + 256 * tileRow + 16 * col + r);
}

/// Page bytes 0-8191 to NES pixel values 0-3 on the grid (x 0-255, y 0-127, cleared first).
void decodeChrPage(const ChrBuffer &page, TileCanvas &grid);
/// NES pixel values of the grid to page bytes 0-8191 (the page is cleared first).
void encodeChrPage(const TileCanvas &grid, ChrBuffer &page);

} // namespace orvane
