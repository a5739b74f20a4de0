// The 16-colour bitmap of one CHR page, in its two sizes: the page grid as it is (256 x 128)
// and the tiles in 9 x 9 cells with dividing lines (287 x 143).
#pragma once

#include "graphics/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

inline constexpr int kBmpHeaderSize = 118; // file header, info header and 16-entry palette
inline constexpr std::int32_t kBmpSizePlain = 16502;
inline constexpr std::int32_t kBmpSizeDivided = 20710;

struct BmpLayout {
    std::int32_t fileSize;
    std::int32_t width;
    std::int32_t height;
    std::int32_t rowBytes; // bytes of one stored pixel row
    std::int32_t dataSize() const { return height * rowBytes; }
};

/// The layout written with (true) or without (false) dividing lines.
BmpLayout bmpLayout(bool dividers);

/// left x 16 + right: two bitmap colour indexes in one byte, the left pixel high.
std::uint8_t retPixelPair(int left, int right);
/// The high four bits of wByte when first != 0, else the low four bits.
std::uint8_t retPixelOfPair(std::uint8_t wByte, int first);

/// The 118 header bytes: file and info headers and the palette.
std::string buildBmpHeader(bool dividers);

/// The page grid in 9 x 9 cells: 32 cell columns (both tables side by side) and 16 rows, each
/// tile with a line of the divider colour on its right and bottom edges.
void buildDividerCanvas(const TileCanvas &colours, int dividerColour, DividerCanvas &cells);

/// The picture of a page as 4-bit pixel rows (left pixel high), top row first: the bytes both
/// the bitmap and the PNG store, with or without dividing lines.
std::vector<std::uint8_t> packPageRows(const TileCanvas &colours, bool dividers, int dividerColour);

/// True when the 16 palette entries at offset 54 are the program's own colours in their order:
/// such a file is read by index, as the program wrote it.
bool hasOwnPalette(const std::vector<std::uint8_t> &file);

/// A whole bitmap file from the grid's colour indexes (x 0-255, y 0-127).
std::string writeBmpImage(const TileCanvas &colours, bool dividers, int dividerColour);

/// The grid's colour indexes from the pixel rows of a bitmap file; with dividers the lines are
/// dropped. False when the file is shorter than the pixel data of its layout.
bool readBmpImage(const std::vector<std::uint8_t> &file, bool dividers, TileCanvas &colours);

} // namespace orvane
