// Banked test games whose code/data truth is known by construction: a seeded generator writes
// ca65 source for a game of N PRG banks (routines, calls into switchable banks after a
// bank-register write, jump tables, data tables between routines, the vectors in the fixed
// bank), an ld65 config with one memory area per bank, assembles them with ca65/ld65 and
// writes what every PRG byte is into a truth file. With `indirect` on, the games also reach code
// the way a trace from the vectors cannot see: RTS-trick tables (words and split), JMP (ptr)
// tables of split bytes, JSR dispatchers followed by inline addresses, return addresses pushed
// as immediates, and JSRs to a routine that reads the text after the call through its return
// address.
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
//   pointer KIND B LLLL HHHH TB TTTT
//                                  an address the program stores in its bytes and reaches code
//                                  through: its low byte at $LLLL and its high byte at $HHHH of
//                                  bank B; it leads to $TTTT of bank TB. KIND says what holds it
//                                  and what the bytes are:
//                                    words     a JMP (ptr) table entry: TTTT
//                                    split     a JMP (ptr) entry of a low/high byte pair: TTTT
//                                    rtswords  a table entry pushed and reached by RTS: TTTT-1
//                                    rtssplit  the same from a low/high byte pair: TTTT-1
//                                    inline    a word after a JSR to a dispatcher: TTTT
//                                    pushed    LLLL and HHHH are the operands of LDA #lo and
//                                              LDA #hi pushed as a return address: TTTT-1
//                                  With dataPointers on, pointers to data (TTTT is a data byte):
//                                    immediate LLLL and HHHH are the operands of two immediate
//                                              loads (or additions to an offset) stored into
//                                              a zero-page pointer (or passed in A and X to a
//                                              routine that stores them there): TTTT
//                                    datawords a table of words loaded into a pointer: TTTT
//                                    datasplit the same from low and high bytes: TTTT
//   inline B SSSS EEEE RRRR        bank B: bytes $SSSS-$EEEE (inclusive) after a JSR are data
//                                  the routine at $RRRR reads through its return address
//                                  (text ending in $FF); code resumes at $EEEE+1
// A bank's bytes sit in the .nes at 16 + B x S (no trainer, no CHR: the games use CHR RAM).
// readTruth() reads it back for C++ tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane::test {

struct BankedGamePlan {
    int mapper = 4;         // 0 (NROM), 1 (MMC1, 16 KB banks), 2 (UxROM), 4 (MMC3, 8 KB banks)
    int banks = 32;         // PRG banks of the mapper's bank size
    std::uint64_t seed = 1; // the same seed gives the same game, byte for byte
    std::string name = "banked";
    bool indirect = false;     // also reach code through tables, pushed and inline addresses
    bool dataPointers = false; // read data through zero-page pointers set from immediates
                               // and from tables of data addresses; routines are reached by
                               // calls only (no jump tables) and push nothing stray
};

struct TruthPointer {
    std::string kind; // words, split, rtswords, rtssplit, inline, pushed, immediate,
                      // datawords, datasplit
    int bank = 0;
    int lo = 0, hi = 0; // CPU addresses of its low and high byte
    int targetBank = 0;
    int target = 0; // where it leads (any minus one undone)
};

struct TruthInline {
    int bank = 0;
    int start = 0, end = 0; // inclusive
    int routine = 0;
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
    std::vector<TruthPointer> pointers;
    std::vector<TruthInline> inlines;
};

/// True when ca65 and ld65 can be run.
bool haveCc65();

/// Writes <dir><name>.s, .cfg and .truth and builds <dir><name>.nes; dir ends in "/".
/// Returns "" on success, else what went wrong.
std::string makeBankedGame(const BankedGamePlan &plan, const std::string &dir);

/// The plan with `indirect` on and the plan's name given.
inline BankedGamePlan indirectPlan(int mapper, int banks, std::uint64_t seed, std::string name) {
    BankedGamePlan p{mapper, banks, seed, std::move(name)};
    p.indirect = true;
    return p;
}

/// Reads a truth file; false when it is missing or malformed.
bool readTruth(const std::string &path, BankedGameTruth &out);
/// makeBankedGame, then the truth it wrote read back into out: "" or what went wrong.
std::string makeBankedGame(const BankedGamePlan &plan, const std::string &dir,
                           BankedGameTruth &out);

} // namespace orvane::test
