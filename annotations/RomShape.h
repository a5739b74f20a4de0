// What a code/data log or a label file must fit: the sizes of the game's ROM parts, where its
// PRG sits in the file, whether $6000-$7FFF is battery-backed, and the PRG checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

struct Game;

struct RomShape {
    std::int32_t prgSize = 0;        // bytes of PRG ROM
    std::int32_t chrSize = 0;        // bytes of CHR ROM (0: the game has CHR RAM)
    std::int32_t prgFileOffset = 16; // 16, or 528 behind a trainer (ld65 segments count from 0)
    bool battery = false;            // $6000-$7FFF is save RAM, not work RAM
    std::uint32_t prgCrc32 = 0;      // CRC-32 of the PRG bytes, as the headed log records it

    std::int32_t prgBanks() const { return prgSize / kBankSize; }
    static constexpr std::int32_t kBankSize = 16384; // a bank of the .nl files
};

/// The shape of a game whose header has been read, with its PRG bytes for the checksum.
RomShape romShape(const Game &game, const std::vector<std::uint8_t> &prg);

/// CRC-32 (the zlib and PNG polynomial, reflected, $EDB88320).
std::uint32_t crc32(const std::uint8_t *data, std::size_t size);

} // namespace orvane
