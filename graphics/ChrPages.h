// The CHR pages of a game as the page viewer shows them: decoded once per game into NES pixel
// values, drawn in the current colour choice at every paint. Reads the file, changes nothing.
#pragma once

#include "core/Options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct ChrPage {
    int number = 0;                // CHR page number; -1 for the page at the special address
    long long fileOffset = 0;      // file offset of its first byte
    std::vector<std::uint8_t> nes; // 256 x 128 NES pixel values, rows from the top
};

struct ChrPageSet {
    std::vector<ChrPage> pages;
    std::string message; // why there is nothing to show, when pages is empty
};

/// The game's CHR pages that its file holds (bytes past its end read as 0, as extraction
/// reads them); a game without CHR pages gives the page at the special address when its file
/// reaches that far.
ChrPageSet loadChrPages(const std::string &gamePath);

/// The bitmap colour index (0-15) of a grid pixel under the colour choice.
inline int retViewColour(const ChrPage &p, const Options &o, int x, int y) {
    return o.colour(p.nes[static_cast<std::size_t>(y) * 256 + static_cast<std::size_t>(x)]) & 15;
}

/// The hover text of the tile under grid pixel (x, y) of a page: its page, its index in the
/// page (0-511; the second table from 256) and the file offset of its first byte.
std::string retTileDescription(const ChrPage &p, int x, int y);

} // namespace orvane
