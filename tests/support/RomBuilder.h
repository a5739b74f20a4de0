// Builds iNES images for tests in a few readable lines.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvane::test {

class RomBuilder {
  public:
    /// A mapper-0 game with `prg` 16 KB pages and `chr` 8 KB pages, all bytes zero, "NES\x1A" id.
    explicit RomBuilder(int prg = 2, int chr = 1);

    RomBuilder &mapper(int m); // bytes 6 and 7 high nibbles
    RomBuilder &headerByte(int index, std::uint8_t v);
    RomBuilder &trainer(bool on = true); // byte 6 bit 2 and 512 trainer bytes (filled with $EE)
    /// Bytes at a CPU address: $8000-$BFFF is the first page, $C000-$FFFF the last page
    /// (a one-page game shows its page in both windows).
    RomBuilder &at(std::uint32_t cpu, std::initializer_list<std::uint8_t> bytes);
    RomBuilder &at(std::uint32_t cpu, const std::vector<std::uint8_t> &bytes);
    /// Bytes at an offset into the PRG.
    RomBuilder &prg(std::size_t offset, const std::vector<std::uint8_t> &bytes);
    RomBuilder &fillPrg(std::uint8_t v);
    /// The six vector bytes at the end of the PRG.
    RomBuilder &vectors(std::uint16_t nmi, std::uint16_t reset, std::uint16_t irq);
    /// Bytes into CHR page `page` at `offset`.
    RomBuilder &chr(int page, std::size_t offset, const std::vector<std::uint8_t> &bytes);
    /// Cuts or extends the finished file to `n` bytes (for files that lie about their size).
    RomBuilder &truncateTo(std::size_t n);

    std::vector<std::uint8_t> bytes() const;
    /// Writes the image to `path` and returns the path.
    std::string write(const std::string &path) const;

    std::size_t prgOffset() const { return 16 + (trainer_ ? 512 : 0); }
    std::size_t chrOffset() const { return prgOffset() + prg_.size(); }

  private:
    std::size_t prgIndex(std::uint32_t cpu) const;
    std::vector<std::uint8_t> header_;
    std::vector<std::uint8_t> prg_;
    std::vector<std::uint8_t> chr_;
    bool trainer_ = false;
    long long truncate_ = -1;
};

/// A 32 KB mapper-0 game (two 16 KB banks, both always in place): LDA #$CF at $BFFF runs
/// across the seam; JMP * follows at $C001.
RomBuilder acrossTheSeam();

/// Reads a whole file (empty when missing).
std::vector<std::uint8_t> readAll(const std::string &path);
/// Reads a whole file as text.
std::string readText(const std::string &path);

} // namespace orvane::test
