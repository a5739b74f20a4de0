// The game last read: its iNES header, the values derived from it, and RomImage,
// the PRG copy addressed by CPU address.
#pragma once

#include "core/CheckedTable.h"

#include <array>
#include <cstdint>

namespace orvane {

/// A ROM size in NES 2.0 form: the header's size byte and the matching nibble of byte 9, in
/// bytes. Nibble $F is the exponent-multiplier form, 2^E x (2M + 1) bytes; -1 when that is
/// past 2^40 bytes, more than any file holds. The game image and the bank table both read it.
std::int64_t nes20RomSize(std::uint8_t lsb, std::uint8_t msbNibble, std::int64_t unit);

struct Game {
    static constexpr std::int32_t kRomLow = 0x7FF8;   // lowest RomImage index
    static constexpr std::int32_t kRomHigh = 0x47CEA; // highest RomImage index
    static constexpr std::int32_t kPrgPageSize = 16384;
    static constexpr std::int32_t kChrPageSize = 8192;
    static constexpr std::int32_t kTrainerSize = 512;
    /// The most 16 KB pages the one-window listing holds (RomImage's size).
    static constexpr std::int32_t kWindowPages = 8;

    Game();

    std::array<std::uint8_t, 33> NesHeader{}; // 0-15 from the file; 16-32 stay zero
    std::int32_t prgPages = 0;
    std::int32_t chrPages = 0;
    std::uint8_t mapper = 0;
    std::int32_t nmiVector = 0;
    std::int32_t resetVector = 0;
    std::int32_t irqVector = 0;
    std::int32_t prgBase = 0x8000;
    std::int32_t prgEnd = 0;
    std::int32_t gameEnd = 0;
    std::int64_t fileLength = 0; // length of the game file the header was read from

    /// Byte of RomImage at a CPU-address index; 0 for any index outside the image.
    std::uint8_t rom(std::int32_t index) const { return image_[index]; }
    /// Copies n bytes of RomImage from index on into out, 0 for indexes outside the image.
    void copyRom(std::int32_t index, std::size_t n, std::uint8_t *out) const {
        image_.copyOut(index, n, out);
    }
    /// Stores a byte of RomImage; indexes outside the image are ignored.
    void setRom(std::int32_t index, std::uint8_t v) { image_.set(index, v); }
    /// Stores n bytes from `from` at indexes index, index + 1, ...; the same rule outside.
    void setRomRange(std::int32_t index, const std::uint8_t *from, std::size_t n) {
        image_.setRange(index, from, n);
    }
    /// Stores v at n indexes from index on; the same rule outside.
    void fillRom(std::int32_t index, std::size_t n, std::uint8_t v) {
        image_.fillRange(index, n, v);
    }
    static bool inImage(std::int32_t index) { return index >= kRomLow && index <= kRomHigh; }

    // The one-window listing: the rule every job and window asks.
    /// It knows the mapper's banking: 0, 2 or 3.
    bool windowMapper() const { return mapper == 0 || mapper == 2 || mapper == 3; }
    /// RomImage holds the program.
    bool windowSize() const { return prgPages <= kWindowPages; }
    /// It takes the game: a known mapper (any other only when the attempt is allowed) and a
    /// program RomImage holds.
    bool oneWindowTakes(bool allowAttempt) const {
        return (windowMapper() || allowAttempt) && windowSize();
    }
    void clearImage();

    /// CPU address to RomImage index. Worked out from prgPages and mapper on every call, so
    /// no reader can hold a translation of an earlier game.
    std::int32_t retRomIndex(std::int32_t addr) const {
        if (addr < 0xC000) return addr;
        // Any one-page game is mirrored at $C000 like a mapper-0 one: the cartridge has no
        // other page to show there, and this keeps every index inside the image.
        if (prgPages == 1) return addr - 0x4000;
        // Mapper 2 keeps its last page fixed at $C000-$FFFF.
        if (mapper == 2 && prgPages >= 2) return prgPages * 0x4000 + addr - 0x8000;
        return addr;
    }

    /// Stores the 16 header bytes of a file of fileLen bytes and the values the header gives
    /// at once: prgPages, chrPages, prgEnd (not yet capped) and fileLength. The mapper is
    /// taken separately (headerMapper), once the file is known to hold its PRG.
    void takeHeader(const std::uint8_t *bytes16, std::int64_t fileLen);
    /// Header byte 4: PRG pages of 16 KB.
    std::int32_t headerPrgPages() const { return NesHeader[4]; }
    /// Header byte 5: CHR pages of 8 KB.
    std::int32_t headerChrPages() const { return NesHeader[5]; }
    /// The mapper number the header states: low nibble from byte 6, high nibble from byte 7.
    std::uint8_t headerMapper() const {
        return static_cast<std::uint8_t>((NesHeader[6] & 0xF0) / 16 + (NesHeader[7] & 0xF0));
    }
    /// Header byte 6 bit 2: a 512-byte trainer sits between the header and the PRG.
    bool hasTrainer() const { return (NesHeader[6] & 0x04) != 0; }
    /// NES 2.0 headers carry real data in bytes 7-15. Byte 7 AND $0C = $08 alone is not enough:
    /// about a quarter of all byte values (junk text such as "Hacked by" among them) have it.
    /// The header must also state PRG and CHR sizes (with byte 9) that the file holds.
    bool isNes20() const;
    /// File offset of the first PRG byte; every PRG reader and writer takes it from here.
    std::int64_t prgFileOffset() const { return 16 + (hasTrainer() ? kTrainerSize : 0); }
    /// File offset of the first CHR byte; every CHR reader and writer takes it from here.
    std::int64_t chrFileOffset() const {
        return prgFileOffset() + static_cast<std::int64_t>(prgPages) * kPrgPageSize;
    }

  private:
    CheckedTable<std::uint8_t> image_;
};

} // namespace orvane
