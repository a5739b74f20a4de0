#include "core/Game.h"

#include <algorithm>

namespace orvane {

Game::Game() : image_(kRomLow, kRomHigh) {}

void Game::clearImage() {
    image_.clear();
}

void Game::takeHeader(const std::uint8_t *bytes16, std::int64_t fileLen) {
    std::copy(bytes16, bytes16 + 16, NesHeader.begin());
    fileLength = fileLen;
    prgPages = headerPrgPages();
    chrPages = headerChrPages();
    prgEnd = prgPages * kPrgPageSize - 1;
}

std::int64_t nes20RomSize(std::uint8_t lsb, std::uint8_t msbNibble, std::int64_t unit) {
    if (msbNibble != 0x0F) return (static_cast<std::int64_t>(msbNibble) << 8 | lsb) * unit;
    const int e = lsb >> 2;
    // Past 2^40 bytes no file holds it; stop before the shift can overflow.
    if (e > 40) return -1;
    return (std::int64_t{1} << e) * ((lsb & 3) * 2 + 1);
}

bool Game::isNes20() const {
    const auto &h = NesHeader;
    if ((h[7] & 0x0C) != 0x08) return false;
    const std::int64_t prg = nes20RomSize(h[4], h[9] & 0x0F, kPrgPageSize);
    const std::int64_t chr = nes20RomSize(h[5], h[9] >> 4, kChrPageSize);
    return prg >= 0 && chr >= 0 && 16 + (hasTrainer() ? kTrainerSize : 0) + prg + chr <= fileLength;
}

} // namespace orvane
