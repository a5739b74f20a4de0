// Code/data logs: what an emulator saw each ROM byte do while the game ran.
#pragma once

#include "annotations/RomShape.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

class StatusLog;

/// Bits of one attribute byte per PRG byte, the same whichever form the log came in.
namespace cdl {
constexpr std::uint8_t kCode = 0x01;         // executed: an opcode or an operand byte
constexpr std::uint8_t kData = 0x02;         // read as data (PCM samples included)
constexpr std::uint8_t kCodeStart = 0x04;    // an instruction starts here (jump or call target)
constexpr std::uint8_t kIndirectCode = 0x08; // reached as code through a pointer (JMP (ind))
constexpr std::uint8_t kIndirectData = 0x10; // read as data through a pointer (LDA (zp),Y)
constexpr std::uint8_t kPcm = 0x20;          // read by the sample channel
constexpr int kWindowShift = 6;              // bits 6-7: 8 KB CPU window, when windowsKnown
constexpr std::uint8_t kWindowMask = 0xC0;
/// CHR attribute bits.
constexpr std::uint8_t kChrDrawn = 0x01; // fetched by the picture unit while drawing
constexpr std::uint8_t kChrRead = 0x02;  // read by the program through $2007
} // namespace cdl

struct CodeDataLog {
    enum class Form : std::uint8_t {
        Plain,  // one byte per ROM byte, PRG then CHR (FCEUX, Mesen 1)
        Headed, // "CDLv2", the PRG's CRC-32, then the same layout (Mesen 2)
    };
    Form form = Form::Plain;
    std::vector<std::uint8_t> prg; // one attribute per PRG byte; 0 = never seen
    std::vector<std::uint8_t> chr; // one attribute per CHR byte; empty when the log has none
    /// Bits 6-7 of `prg` hold the 8 KB window ($8000/$A000/$C000/$E000) each seen byte was last
    /// seen in. Only FCEUX records it.
    bool windowsKnown = false;
    /// Per 8 KB PRG bank: bit n set when one of its bytes was seen at $8000 + n * $2000.
    std::vector<std::uint8_t> bankWindows;

    /// CPU address at which PRG byte `offset` was last seen, or -1 when the log does not say.
    std::int32_t cpuAddress(std::int32_t offset) const;
};

/// Reads a code/data log of either form, told apart by content, for the game of `rom`.
/// Returns 1 when refused: the refusal is posted and `log` is left as it was.
int readCodeDataLog(const std::string &path, const RomShape &rom, CodeDataLog &log,
                    StatusLog &status);
/// The same over the bytes of a log already in memory.
int parseCodeDataLog(const std::vector<std::uint8_t> &bytes, const RomShape &rom, CodeDataLog &log,
                     StatusLog &status);

} // namespace orvane
