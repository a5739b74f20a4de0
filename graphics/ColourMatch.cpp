#include "graphics/ColourMatch.h"

#include "graphics/Palette.h"

namespace orvane {

int retNesValueOfRgb(const Options &o, std::uint32_t rgb) {
    for (int v = 0; v < 4; ++v) {
        const int c = o.colour(v);
        if (c < 0 || c >= static_cast<int>(kBmpColours.size())) continue;
        const BmpColour &b = kBmpColours[static_cast<std::size_t>(c)];
        if (rgbOf(b.red, b.green, b.blue) == rgb) return v;
    }
    return -1;
}

bool matchPageColours(const RgbImage &picture, const Options &o, TileCanvas &nes,
                      ColourFault &fault) {
    const bool dividers = isDividedPageSize(picture.width, picture.height);
    if (!dividers && !isPlainPageSize(picture.width, picture.height)) return false;
    if (picture.px.size() !=
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return false;
    nes.clear();
    // Grid order is picture order with the lines left out, so the first fault found is the
    // first one the user sees.
    for (int gy = 0; gy < kGridHeight; ++gy)
        for (int gx = 0; gx < kGridWidth; ++gx) {
            const int x = pictureCoord(gx, dividers), y = pictureCoord(gy, dividers);
            const std::uint32_t rgb = picture.at(x, y);
            const int v = retNesValueOfRgb(o, rgb);
            if (v < 0) {
                fault = {x, y, rgb};
                return false;
            }
            nes.set(gx, gy, static_cast<std::uint8_t>(v));
        }
    return true;
}

} // namespace orvane
