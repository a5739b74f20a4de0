// A picture as its colour values, read from another program's file (a PNG or a bitmap of
// any palette): what the colour matcher compares with the chosen colours.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> px; // 0xRRGGBB, rows from the top

    std::uint32_t at(int x, int y) const {
        return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
    }
};

/// 0xRRGGBB of three colour components.
inline std::uint32_t rgbOf(unsigned red, unsigned green, unsigned blue) {
    return (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
}

} // namespace orvane
