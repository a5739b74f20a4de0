#include "annotations/RomShape.h"

#include "core/Game.h"

#include <array>

namespace orvane {

RomShape romShape(const Game &game, const std::vector<std::uint8_t> &prg) {
    RomShape s;
    s.prgSize = game.prgPages * Game::kPrgPageSize;
    s.chrSize = game.chrPages * Game::kChrPageSize;
    s.prgFileOffset = static_cast<std::int32_t>(game.prgFileOffset());
    s.battery = (game.NesHeader[6] & 0x02) != 0;
    s.prgCrc32 = crc32(prg.data(), prg.size());
    return s;
}

std::uint32_t crc32(const std::uint8_t *data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace orvane
