/*
 * Measures which bytes of a game's power-on CPU window a 6502 could execute, without using the
 * engine. readCpuWindow lays out the 32 KB window from an iNES file. reachWalk then pops start
 * addresses off a stack, sizes each instruction from kSizes and marks a per-byte role array, which
 * both stops re-walking and is the result.
 */
#include "tests/support/ReachWalk.h"

#include <fstream>
#include <iterator>

namespace orvane::test {

namespace {

// Sizes of the documented opcodes, one row of sixteen per high nibble.
constexpr char kSizes[] = "1200022012100330"  // 0x
                          "2200022013000330"  // 1x
                          "3200222012103330"  // 2x
                          "2200022013000330"  // 3x
                          "1200022012103330"  // 4x
                          "2200022013000330"  // 5x
                          "1200022012103330"  // 6x
                          "2200022013000330"  // 7x
                          "0200222010103330"  // 8x
                          "2200222013100300"  // 9x
                          "2220222012103330"  // Ax
                          "2200222013103330"  // Bx
                          "2200222012103330"  // Cx
                          "2200022013000330"  // Dx
                          "2200222012103330"  // Ex
                          "2200022013000330"; // Fx

// Matches the eight conditional branches $10, $30, $50 through $F0, whose low five bits are all
// 10000.
bool isBranch(std::uint8_t o) {
    return (o & 0x1F) == 0x10;
}

} // namespace

int documentedSize(std::uint8_t opcode) {
    // The table holds one digit per opcode, 256 in all plus the terminator, so every uint8_t
    // indexes inside it.
    return kSizes[opcode] - '0';
}

bool readCpuWindow(const std::string &nesPath, CpuWindow &out) {
    std::ifstream in(nesPath, std::ios::binary);
    const std::vector<std::uint8_t> f((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
    if (f.size() < 16) return false;
    out.prgPages = f[4];
    out.mapper = (f[6] >> 4) | (f[7] & 0xF0);
    // Byte 6 bit 2 marks a 512-byte trainer between the header and the PRG.
    const std::size_t prg = 16 + ((f[6] & 0x04) ? 512 : 0);
    const std::size_t page = 16384;
    if (out.prgPages == 0 || f.size() < prg + page * static_cast<std::size_t>(out.prgPages))
        return false;
    // The page shown at $C000 is page 0 again for a one-page game and the last page for mapper 2
    // (eight pages give page 7). Any other game gets page 1.
    const std::size_t last = out.prgPages == 1 ? 0
                             : out.mapper == 2 ? static_cast<std::size_t>(out.prgPages - 1)
                                               : 1;
    out.bytes.assign(f.begin() + static_cast<std::ptrdiff_t>(prg),
                     f.begin() + static_cast<std::ptrdiff_t>(prg + page));
    const auto hi = f.begin() + static_cast<std::ptrdiff_t>(prg + last * page);
    out.bytes.insert(out.bytes.end(), hi, hi + static_cast<std::ptrdiff_t>(page));
    return true;
}

std::vector<std::uint8_t> reachWalk(const CpuWindow &w, bool withIrq) {
    return reachWalk(w, withIrq, {});
}

std::vector<std::uint8_t> reachWalk(const CpuWindow &w, bool withIrq,
                                    const std::vector<std::int32_t> &moreStarts) {
    std::vector<std::uint8_t> role(0x8000, 0);
    // A stack: the further starts lie under the vectors, so the vectors' routes are walked
    // first and come out as without them.
    std::vector<std::int32_t> todo(moreStarts.rbegin(), moreStarts.rend());
    todo.push_back(w.vector(0xFFFC));
    todo.push_back(w.vector(0xFFFA));
    if (withIrq) todo.push_back(w.vector(0xFFFE));
    auto idx = [](std::int32_t a) { return static_cast<std::size_t>(a - 0x8000); };
    while (!todo.empty()) {
        std::int32_t p = todo.back();
        todo.pop_back();
        for (;;) {
            // A 4 marks an instruction start already walked, so a route that rejoins walked code
            // ends here.
            if (p < 0x8000 || p >= 0xFFFA || role[idx(p)] == 4) break;
            const std::uint8_t o = w.at(p);
            const int n = documentedSize(o);
            // BRK ($00) and undocumented opcodes (size 0) end a route, as does an instruction
            // whose bytes would reach the vector table at $FFFA.
            if (n == 0 || o == 0x00 || p + n > 0xFFFA) break;
            bool overlaps = false;
            for (int k = 0; k < n; ++k)
                overlaps = overlaps || role[idx(p + k)] != 0;
            if (overlaps) break;
            role[idx(p)] = 4;
            for (int k = 1; k < n; ++k)
                role[idx(p + k)] = 5;
            const std::int32_t operand = n == 3 ? w.vector(p + 1) : 0;
            if (isBranch(o)) {
                // The offset is signed and counted from the byte after the branch. For example,
                // operand $FE at $8010 gives $8010 + 2 - 2 = $8010, already marked 4, so that
                // route stops at once; the fall-through goes on in this loop.
                const int offset = w.at(p + 1) < 0x80 ? w.at(p + 1) : w.at(p + 1) - 256;
                todo.push_back(p + 2 + offset);
            } else if (o == 0x20) {
                // The JSR target is walked later, and the walk carries on after the call as if it
                // returns.
                todo.push_back(operand);
            } else if (o == 0x4C) {
                todo.push_back(operand);
                break;
            } else if (o == 0x6C || o == 0x60 || o == 0x40) {
                // JMP (ind), RTS and RTI end the route, because their targets are not in the
                // operand.
                break;
            }
            p += n;
        }
    }
    return role;
}

} // namespace orvane::test
