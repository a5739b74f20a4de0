// PNG files of one CHR page, through libpng: written as an indexed-colour picture of the
// same size, dividers and colours as the 16-colour bitmap; read back in any colour type.
#pragma once

#include "graphics/Canvas.h"
#include "graphics/RgbImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

/// True when the bytes begin with the PNG signature.
bool isPngSignature(const std::vector<std::uint8_t> &file);

/// A whole PNG file from the grid's colour indexes (x 0-255, y 0-127): 4-bit indexed with the
/// sixteen bitmap colours as its palette, with or without dividing lines.
std::string writePngImage(const TileCanvas &colours, bool dividers, int dividerColour);

enum class PngRead { Ok, WrongSize, Unreadable };

/// Decodes a PNG (indexed, grey or truecolour, any bit depth, interlaced or not; transparency
/// is ignored) into colour values. Only the two page sizes are decoded; any other is WrongSize.
/// Unreadable (damaged, cut short, a bad checksum) sets `error` to libpng's reason.
PngRead readPngImage(const std::vector<std::uint8_t> &file, RgbImage &picture, std::string &error);

} // namespace orvane
