// Bitmaps of other programs, read by their own headers into colour values: 1, 4 and 8 bits
// with any palette (reordered or compacted), 24 and 32 bits, bottom-up or top-down.
#pragma once

#include "graphics/RgbImage.h"

#include <cstdint>
#include <vector>

namespace orvane {

enum class BmpRead { Ok, WrongSize, Unrecognized };

/// Decodes a "BM" file of one of the two page sizes. WrongSize: another size, or pixel data
/// the file does not hold; Unrecognized: a header, compression or depth this reader does not
/// take, or a pixel naming a palette entry that is not there.
BmpRead readForeignBmp(const std::vector<std::uint8_t> &file, RgbImage &picture);

} // namespace orvane
