#include "graphics/TileCodec.h"

namespace orvane {

std::uint8_t binPixel(int wPix7, int wPix6, int wPix5, int wPix4, int wPix3, int wPix2, int wPix1,
                      int wPix0, int wPos) {
    const int mask = wPos != 0 ? 1 : 2;
    const int pix[8] = {wPix0, wPix1, wPix2, wPix3, wPix4, wPix5, wPix6, wPix7};
    int b = 0;
    for (int k = 0; k < 8; ++k)
        if (pix[k] & mask) b |= 1 << k;
    return static_cast<std::uint8_t>(b);
}

void decodeChrPage(const ChrBuffer &page, TileCanvas &grid) {
    grid.clear();
    forEachTileRow([&](int x0, int y, int low) {
        const int lo = page[static_cast<std::size_t>(low)];
        const int hi = page[static_cast<std::size_t>(low + 8)];
        for (int c = 0; c < 8; ++c)
            grid.set(x0 + c, y,
                     static_cast<std::uint8_t>(((lo >> (7 - c)) & 1) + 2 * ((hi >> (7 - c)) & 1)));
    });
}

void encodeChrPage(const TileCanvas &grid, ChrBuffer &page) {
    page.fill(0);
    forEachTileRow([&](int x0, int y, int low) {
        int p[8];
        for (int c = 0; c < 8; ++c)
            p[c] = grid.get(x0 + c, y);
        page[static_cast<std::size_t>(low)] =
            binPixel(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 1);
        page[static_cast<std::size_t>(low + 8)] =
            binPixel(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], 0);
    });
}

} // namespace orvane
