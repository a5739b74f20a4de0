// An independent reachability walk, the yardstick for measuring the analysis: from the three
// vectors it follows every route a 6502 can take through the program window, assuming every
// call returns, and records which bytes it passed through as instructions. It shares no code
// with the disassembler (its own opcode sizes, its own view of the window), so a fault in the
// engine cannot hide in both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::test {

/// The 32 KB the CPU sees at $8000-$FFFF at power-on, as a one-window listing shows a game:
/// one 16 KB page mirrored, two pages as they are, UxROM's first and last page.
struct CpuWindow {
    std::vector<std::uint8_t> bytes; // 32768 bytes, $8000 upward
    int prgPages = 0;
    int mapper = 0;
    std::uint8_t at(std::int32_t addr) const {
        return bytes[static_cast<std::size_t>(addr - 0x8000)];
    }
    std::int32_t vector(std::int32_t addr) const { return at(addr) | (at(addr + 1) << 8); }
};

/// Reads the window of an iNES file; false when the file is short or has no PRG.
bool readCpuWindow(const std::string &nesPath, CpuWindow &out);

/// Per byte of the window ($8000 + index): 4 first byte of an instruction the walk reached,
/// 5 one of its operand bytes, 0 not reached. The walk starts at the Reset and NMI vectors
/// (and IRQ/BRK when withIrq), follows both ways of a branch, JSR targets and what follows a
/// JSR, JMP targets; it stops at RTS, RTI, JMP (ind), BRK, an undocumented opcode, the vector
/// table, and an instruction that would overlap one already walked. Targets below $8000 are
/// not followed.
std::vector<std::uint8_t> reachWalk(const CpuWindow &w, bool withIrq = true);
/// The same walk with more starting points besides the vectors (CPU addresses), followed by
/// the same rules.
std::vector<std::uint8_t> reachWalk(const CpuWindow &w, bool withIrq,
                                    const std::vector<std::int32_t> &moreStarts);

/// Byte size of each documented NMOS 6502 opcode (SED included), 0 for the rest.
int documentedSize(std::uint8_t opcode);

} // namespace orvane::test
