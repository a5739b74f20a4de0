/*
 * Assembles iNES images in memory for tests. The builder keeps a 16-byte header, the PRG and the
 * CHR apart, and chained setters edit them. bytes() joins header, optional trainer, PRG and CHR,
 * then applies any truncation, and write() saves that result.
 */
#include "tests/support/RomBuilder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace orvane::test {

// Header bytes 4 and 5 hold the page counts; the flag bytes start at zero, so the mapper is 0
// until mapper() is called.
RomBuilder::RomBuilder(int prg, int chr)
    : header_{'N',
              'E',
              'S',
              0x1A,
              static_cast<std::uint8_t>(prg),
              static_cast<std::uint8_t>(chr),
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0,
              0},
      prg_(static_cast<std::size_t>(prg) * 16384, 0),
      chr_(static_cast<std::size_t>(chr) * 8192, 0) {}

RomBuilder &RomBuilder::mapper(int m) {
    // The mapper's low nibble goes into byte 6's high nibble and its high nibble into byte 7's,
    // keeping the low flag nibbles: mapper 66 ($42) puts $20 in byte 6 and $40 in byte 7.
    header_[6] = static_cast<std::uint8_t>((header_[6] & 0x0F) | ((m & 0x0F) << 4));
    header_[7] = static_cast<std::uint8_t>((header_[7] & 0x0F) | (m & 0xF0));
    return *this;
}

RomBuilder &RomBuilder::headerByte(int index, std::uint8_t v) {
    // at() throws std::out_of_range for an index outside the 16 header bytes.
    header_.at(static_cast<std::size_t>(index)) = v;
    return *this;
}

RomBuilder &RomBuilder::trainer(bool on) {
    trainer_ = on;
    header_[6] = static_cast<std::uint8_t>(on ? (header_[6] | 4) : (header_[6] & ~4));
    return *this;
}

std::size_t RomBuilder::prgIndex(std::uint32_t cpu) const {
    if (cpu < 0x8000 || cpu > 0xFFFF || prg_.empty())
        throw std::out_of_range("CPU address outside $8000-$FFFF");
    // With two pages (32768 bytes), $C005 maps to 32768 - 16384 + 5 = 16389; with one page it maps
    // to 5, the same byte as $8005.
    if (cpu < 0xC000) return cpu - 0x8000;
    return prg_.size() - 0x4000 + (cpu - 0xC000);
}

RomBuilder &RomBuilder::at(std::uint32_t cpu, std::initializer_list<std::uint8_t> bytes) {
    return at(cpu, std::vector<std::uint8_t>(bytes));
}

RomBuilder &RomBuilder::at(std::uint32_t cpu, const std::vector<std::uint8_t> &bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        prg_.at(prgIndex(cpu + static_cast<std::uint32_t>(i))) = bytes[i];
    return *this;
}

RomBuilder &RomBuilder::prg(std::size_t offset, const std::vector<std::uint8_t> &bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        prg_.at(offset + i) = bytes[i];
    return *this;
}

RomBuilder &RomBuilder::fillPrg(std::uint8_t v) {
    std::fill(prg_.begin(), prg_.end(), v);
    return *this;
}

RomBuilder &RomBuilder::vectors(std::uint16_t nmi, std::uint16_t reset, std::uint16_t irq) {
    const std::size_t e = prg_.size();
    if (e < 6) throw std::out_of_range("no PRG for vectors");
    const std::uint16_t v[3] = {nmi, reset, irq};
    for (int k = 0; k < 3; ++k) {
        // The last six PRG bytes appear at $FFFA-$FFFF as NMI, reset and IRQ, each low byte first.
        prg_[e - 6 + 2 * k] = static_cast<std::uint8_t>(v[k] & 0xFF);
        prg_[e - 5 + 2 * k] = static_cast<std::uint8_t>(v[k] >> 8);
    }
    return *this;
}

RomBuilder &RomBuilder::chr(int page, std::size_t offset, const std::vector<std::uint8_t> &bytes) {
    // The bounds check covers all of CHR, so bytes may run on into the next page.
    const std::size_t base = static_cast<std::size_t>(page) * 8192 + offset;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        chr_.at(base + i) = bytes[i];
    return *this;
}

RomBuilder &RomBuilder::truncateTo(std::size_t n) {
    truncate_ = static_cast<long long>(n);
    return *this;
}

std::vector<std::uint8_t> RomBuilder::bytes() const {
    std::vector<std::uint8_t> out(header_);
    if (trainer_) out.insert(out.end(), 512, 0xEE);
    out.insert(out.end(), prg_.begin(), prg_.end());
    out.insert(out.end(), chr_.begin(), chr_.end());
    // A smaller size cuts the file; a larger one pads it with zeros.
    if (truncate_ >= 0) out.resize(static_cast<std::size_t>(truncate_), 0);
    return out;
}

std::string RomBuilder::write(const std::string &path) const {
    const std::vector<std::uint8_t> b = bytes();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    // The stream state reflects both opening and writing, so either failure throws.
    if (!f) throw std::runtime_error("cannot write " + path);
    return path;
}

namespace {

// The whole file in one read where its size is known (a byte at a time through a stream
// iterator cost the sanitized soak half its time), else read to the end.
std::string readWhole(const std::string &path) {
    // Opening at the end makes tellg report the size.
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) return {};
    const std::streamoff size = f.tellg();
    if (size > 0) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        f.seekg(0);
        f.read(bytes.data(), size);
        bytes.resize(static_cast<std::size_t>(f.gcount()));
        // The bytes are returned only when the full size was read and nothing follows it. A file
        // of zero or unknown size, or one whose length changed, is read again from the start.
        if (f.gcount() == size && f.peek() == std::char_traits<char>::eof()) return bytes;
    }
    f.clear();
    f.seekg(0);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace

std::vector<std::uint8_t> readAll(const std::string &path) {
    const std::string bytes = readWhole(path);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string readText(const std::string &path) {
    return readWhole(path);
}

RomBuilder acrossTheSeam() {
    RomBuilder b(2, 0);
    b.fillPrg(0xFF);
    b.at(0x8000, {0x78, 0x4C, 0xFD, 0xBF}); // SEI / JMP $BFFD
    b.at(0xBFFD, {0xA2, 0x22, 0xA9});       // LDX #$22 / LDA #...
    b.at(0xC000, {0xCF, 0x4C, 0x01, 0xC0}); // ... $CF / JMP *
    // All three vectors lead to the SEI at $8000; every other PRG byte stays $FF.
    b.vectors(0x8000, 0x8000, 0x8000);
    return b;
}

} // namespace orvane::test
