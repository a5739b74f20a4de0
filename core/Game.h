// The game last read: its iNES header, the values derived from it, and RomImage,
// the PRG copy addressed by CPU address.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace orvane {

struct Game {
    static constexpr std::int32_t kRomLow = 0x7FF8;   // lowest RomImage index
    static constexpr std::int32_t kRomHigh = 0x47CEA; // highest RomImage index
    static constexpr std::int32_t kPrgPageSize = 16384;
    static constexpr std::int32_t kChrPageSize = 8192;
    static constexpr std::int32_t kTrainerSize = 512;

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

    /// Byte of RomImage at a CPU-address index; 0 for any index outside the image.
    std::uint8_t rom(std::int32_t index) const {
        return inImage(index) ? image_[static_cast<std::size_t>(index - kRomLow)] : 0;
    }
    /// Stores a byte of RomImage; indexes outside the image are ignored.
    void setRom(std::int32_t index, std::uint8_t v) {
        if (inImage(index)) image_[static_cast<std::size_t>(index - kRomLow)] = v;
    }
    static bool inImage(std::int32_t index) { return index >= kRomLow && index <= kRomHigh; }
    void clearImage();

    /// CPU address to RomImage index.
    std::int32_t retRomIndex(std::int32_t addr) const;

    /// Header byte 6 bit 2: a 512-byte trainer sits between the header and the PRG.
    bool hasTrainer() const { return (NesHeader[6] & 0x04) != 0; }
    /// NES 2.0 headers carry real data in bytes 7-15 (byte 7 bits 2-3 = binary 10).
    bool isNes20() const { return (NesHeader[7] & 0x0C) == 0x08; }
    /// File offset of the first PRG byte; every PRG reader and writer takes it from here.
    std::int64_t prgFileOffset() const { return 16 + (hasTrainer() ? kTrainerSize : 0); }
    /// File offset of the first CHR byte; every CHR reader and writer takes it from here.
    std::int64_t chrFileOffset() const {
        return prgFileOffset() + static_cast<std::int64_t>(prgPages) * kPrgPageSize;
    }

  private:
    std::vector<std::uint8_t> image_;
};

} // namespace orvane
