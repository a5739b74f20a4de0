// Banked test games whose code/data truth is known by construction: a seeded generator writes
// ca65 source for a game of N PRG banks (routines, calls into switchable banks after a
// bank-register write, jump tables, data tables between routines, the vectors in the fixed
// bank), an ld65 config with one memory area per bank, assembles them with ca65/ld65 and
// writes what every PRG byte is into a truth file.
//
// Truth file (<name>.truth), plain text, one fact per line, fields separated by one blank:
//   nes-orvane-banked-game 1       format name and version
//   mapper M                       iNES mapper number (decimal)
//   bank-size S                    bytes per bank (decimal)
//   banks N                        bank count (decimal)
//   window B AAAA                  bank B (decimal) was assembled for CPU address $AAAA
//   entry KIND B AAAA              an entry point: KIND is reset, nmi or irq (the vectors),
//                                  call (reached by a direct JSR or JMP) or table (reached only
//                                  through a jump table); B is its bank, $AAAA its address
//   map B TEXT                     bank B: one character per byte of the bank, in order:
//                                  O first byte of an instruction, o its operand bytes,
//                                  D data, - unused filler ($FF)
// A bank's bytes sit in the .nes at 16 + B x S (no trainer, no CHR: the games use CHR RAM).
// readTruth() reads it back for C++ tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::test {

struct BankedGamePlan {
    int mapper = 4;         // 0 (NROM), 1 (MMC1, 16 KB banks), 2 (UxROM), 4 (MMC3, 8 KB banks)
    int banks = 32;         // PRG banks of the mapper's bank size
    std::uint64_t seed = 1; // the same seed gives the same game, byte for byte
    std::string name = "banked";
};

struct TruthEntry {
    std::string kind; // reset, nmi, irq, call, table
    int bank = 0;
    int addr = 0;
};

struct BankedGameTruth {
    int mapper = 0;
    int bankSize = 0;
    int banks = 0;
    std::vector<int> window; // per bank: the CPU address it was assembled for
    std::vector<TruthEntry> entries;
    std::vector<std::string> map; // per bank: O, o, D or - for each byte
};

/// True when ca65 and ld65 can be run.
bool haveCc65();

/// Writes <dir><name>.s, .cfg and .truth and builds <dir><name>.nes; dir ends in "/".
/// Returns "" on success, else what went wrong.
std::string makeBankedGame(const BankedGamePlan &plan, const std::string &dir);

/// Reads a truth file; false when it is missing or malformed.
bool readTruth(const std::string &path, BankedGameTruth &out);

} // namespace orvane::test
