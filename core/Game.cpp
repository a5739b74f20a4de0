#include "core/Game.h"

#include <algorithm>

namespace orvane {

Game::Game() : image_(static_cast<std::size_t>(kRomHigh - kRomLow + 1), 0) {}

void Game::clearImage() {
    std::fill(image_.begin(), image_.end(), 0);
}

std::int32_t Game::retRomIndex(std::int32_t addr) const {
    // Any one-page game is mirrored at $C000 like a mapper-0 one: the cartridge has no
    // other page to show there, and this keeps every index inside the image.
    if (prgPages == 1) return addr >= 0xC000 ? addr - 0x4000 : addr;
    // Mapper 2 keeps its last page fixed at $C000-$FFFF.
    if (mapper == 2 && prgPages >= 2 && addr >= 0xC000) return prgPages * 0x4000 + addr - 0x8000;
    return addr;
}

} // namespace orvane
