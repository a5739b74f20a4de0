#include "graphics/BitmapFormat.h"

#include "graphics/Palette.h"

#include <algorithm>

namespace orvane {

namespace {

void put16(std::string &s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string &s, std::size_t at, std::uint32_t v) {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

} // namespace

void buildDividerCanvas(const TileCanvas &colours, int dividerColour, DividerCanvas &cells) {
    cells.clear();
    for (int tileRow = 0; tileRow < 16; ++tileRow)
        for (int column = 0; column < 32; ++column)
            for (int r = 0; r < 9; ++r)
                for (int c = 0; c < 9; ++c) {
                    const bool line = c == 8 || r == 8;
                    cells.set(9 * column + c, 9 * tileRow + r,
                              line ? static_cast<std::uint8_t>(dividerColour)
                                   : colours.get(8 * column + c, 8 * tileRow + r));
                }
}

BmpLayout bmpLayout(bool dividers) {
    // With dividers the cells make 288 x 144 pixels; the last line column and row are cut off.
    return dividers ? BmpLayout{kBmpSizeDivided, 287, 143, 144}
                    : BmpLayout{kBmpSizePlain, 256, 128, 128};
}

std::uint8_t retPixelPair(int left, int right) {
    return static_cast<std::uint8_t>(((left & 0x0F) << 4) | (right & 0x0F));
}

std::uint8_t retPixelOfPair(std::uint8_t wByte, int first) {
    return static_cast<std::uint8_t>(first != 0 ? wByte >> 4 : wByte & 0x0F);
}

std::string buildBmpHeader(bool dividers) {
    const BmpLayout l = bmpLayout(dividers);
    std::string h(kBmpHeaderSize, '\0');
    h[0] = 'B';
    h[1] = 'M';
    put32(h, 2, static_cast<std::uint32_t>(l.fileSize));
    put32(h, 10, kBmpHeaderSize);
    put32(h, 14, 40);
    put32(h, 18, static_cast<std::uint32_t>(l.width));
    put32(h, 22, static_cast<std::uint32_t>(l.height)); // positive: rows stored bottom-up
    put16(h, 26, 1);
    put16(h, 28, 4);
    put32(h, 34, static_cast<std::uint32_t>(l.dataSize()));
    put32(h, 38, 3780);
    put32(h, 42, 3780);
    for (std::size_t i = 0; i < kBmpColours.size(); ++i) {
        h[54 + 4 * i] = static_cast<char>(kBmpColours[i].blue);
        h[55 + 4 * i] = static_cast<char>(kBmpColours[i].green);
        h[56 + 4 * i] = static_cast<char>(kBmpColours[i].red);
    }
    return h;
}

std::vector<std::uint8_t> packPageRows(const TileCanvas &colours, bool dividers,
                                       int dividerColour) {
    const BmpLayout l = bmpLayout(dividers);
    DividerCanvas cells;
    if (dividers) buildDividerCanvas(colours, dividerColour, cells);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(l.dataSize()));
    for (int y = 0; y < l.height; ++y)
        for (int i = 0; i < l.rowBytes; ++i) {
            const int left = dividers ? cells.get(2 * i, y) : colours.get(2 * i, y);
            const int right = dividers ? cells.get(2 * i + 1, y) : colours.get(2 * i + 1, y);
            rows[static_cast<std::size_t>(l.rowBytes * y + i)] = retPixelPair(left, right);
        }
    return rows;
}

bool hasOwnPalette(const std::vector<std::uint8_t> &file) {
    if (file.size() < static_cast<std::size_t>(kBmpHeaderSize)) return false;
    for (std::size_t i = 0; i < kBmpColours.size(); ++i) {
        const std::uint8_t *e = file.data() + 54 + 4 * i; // blue, green, red, reserved
        if (e[0] != kBmpColours[i].blue || e[1] != kBmpColours[i].green ||
            e[2] != kBmpColours[i].red)
            return false;
    }
    return true;
}

std::string writeBmpImage(const TileCanvas &colours, bool dividers, int dividerColour) {
    const BmpLayout l = bmpLayout(dividers);
    std::string file = buildBmpHeader(dividers);
    file.resize(static_cast<std::size_t>(l.fileSize), '\0');
    const std::vector<std::uint8_t> rows = packPageRows(colours, dividers, dividerColour);
    for (int y = 0; y < l.height; ++y) {
        const int row = l.height - 1 - y; // the bottom row is stored first
        std::copy(rows.begin() + l.rowBytes * row, rows.begin() + l.rowBytes * (row + 1),
                  file.begin() + kBmpHeaderSize + l.rowBytes * y);
    }
    return file;
}

bool readBmpImage(const std::vector<std::uint8_t> &file, bool dividers, TileCanvas &colours) {
    const BmpLayout l = bmpLayout(dividers);
    if (file.size() < static_cast<std::size_t>(kBmpHeaderSize + l.dataSize())) return false;
    colours.clear();
    DividerCanvas cells;
    for (int y = 0; y < l.height; ++y) {
        const int row = l.height - 1 - y;
        for (int i = 0; i < l.rowBytes; ++i) {
            const std::uint8_t b =
                file[static_cast<std::size_t>(kBmpHeaderSize + l.rowBytes * y + i)];
            if (dividers) {
                cells.set(2 * i, row, retPixelOfPair(b, 1));
                cells.set(2 * i + 1, row, retPixelOfPair(b, 0));
            } else {
                colours.set(2 * i, row, retPixelOfPair(b, 1));
                colours.set(2 * i + 1, row, retPixelOfPair(b, 0));
            }
        }
    }
    if (dividers) {
        // Whatever colour the line pixels have is ignored.
        for (int tileRow = 0; tileRow < 16; ++tileRow)
            for (int column = 0; column < 32; ++column)
                for (int r = 0; r < 8; ++r)
                    for (int c = 0; c < 8; ++c)
                        colours.set(8 * column + c, 8 * tileRow + r,
                                    cells.get(9 * column + c, 9 * tileRow + r));
    }
    return true;
}

} // namespace orvane
