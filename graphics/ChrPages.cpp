#include "graphics/ChrPages.h"

#include "core/FileIo.h"
#include "core/Game.h"
#include "core/Hex.h"
#include "graphics/Graphics.h"

#include <algorithm>

namespace orvane {

namespace {

bool readPage(const std::string &path, long long offset, long long length, int number,
              ChrPage &out) {
    if (offset >= length) return false;
    std::vector<std::uint8_t> bytes;
    if (!readBytes(path, offset, kChrPageBytes, bytes)) return false;
    ChrBuffer page{};
    std::copy(bytes.begin(), bytes.end(), page.begin());
    TileCanvas grid;
    decodeChrPage(page, grid);
    out.number = number;
    out.fileOffset = offset;
    out.nes.resize(static_cast<std::size_t>(kGridWidth) * kGridHeight);
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x)
            out.nes[static_cast<std::size_t>(y) * kGridWidth + static_cast<std::size_t>(x)] =
                grid.get(x, y);
    return true;
}

} // namespace

ChrPageSet loadChrPages(const std::string &gamePath) {
    ChrPageSet set;
    const long long length = fileLength(gamePath);
    std::vector<std::uint8_t> head;
    if (length < 16 || !readBytes(gamePath, 0, 16, head) || head.size() < 16) {
        set.message = "Nothing to show: no game file.";
        return set;
    }
    Game g;
    std::copy(head.begin(), head.end(), g.NesHeader.begin());
    g.prgPages = g.NesHeader[4];
    g.chrPages = g.NesHeader[5];
    if (g.chrPages == 0) {
        ChrPage special;
        if (readPage(gamePath, specialAddressOffset(g), length, -1, special))
            set.pages.push_back(std::move(special));
        else
            set.message = "Nothing to show: the game has no CHR pages.";
        return set;
    }
    for (int p = 0; p < g.chrPages; ++p) {
        ChrPage page;
        if (!readPage(gamePath, g.chrFileOffset() + static_cast<long long>(p) * kChrPageBytes,
                      length, p, page))
            break;
        set.pages.push_back(std::move(page));
    }
    if (set.pages.empty()) set.message = "Nothing to show: the file holds none of its CHR pages.";
    return set;
}

std::string retTileDescription(const ChrPage &p, int x, int y) {
    const int table = x / 128;
    const int tile = 256 * table + 16 * (y / 8) + (x % 128) / 8;
    const long long offset = p.fileOffset + 16LL * tile;
    const std::string page = p.number < 0 ? "Special address" : "Page " + dec(p.number);
    return page + ", tile $" + retHexLong(tile, 3) + ", file offset $" +
           retHexLong(static_cast<std::int32_t>(offset), 6);
}

} // namespace orvane
