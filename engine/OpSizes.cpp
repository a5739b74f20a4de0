// Opcode sizes and operand words.
#include "engine/OpcodeTable.h"
#include "engine/Steps.h"

namespace orvane {

void procSetOpSize(Engine &eng) {
    for (int o = 0; o < 256; ++o)
        eng.OpSizeTable[o] = static_cast<std::uint8_t>(sizeOfMode(kOpcodes[o].mode));
}

bool setOpSizesFromSettings(Engine &eng, const Options &opt) {
    const std::uint8_t brk = opt.valBRKas1byte == 1 ? 1 : 2;
    const std::uint8_t sed = opt.SEDasInvalid == 1 ? 0 : 1;
    const bool changed = eng.OpSizeTable[0x00] != brk || eng.OpSizeTable[0xF8] != sed;
    eng.OpSizeTable[0x00] = brk;
    eng.OpSizeTable[0xF8] = sed;
    return changed;
}

std::int32_t foldCpu(const Game &g, std::int32_t addr) {
    return (g.prgPages == 1 && addr >= 0xC000) ? addr - 0x4000 : addr;
}

std::int32_t retAddr16(const Game &g, std::int32_t opcodeAddr) {
    // Each operand byte is translated on its own, so a word across $BFFF/$C000 of a
    // mapper-2 game reads its high byte from the fixed bank.
    const std::int32_t low = g.rom(g.retRomIndex(opcodeAddr + 1));
    const std::int32_t high = g.rom(g.retRomIndex(opcodeAddr + 2));
    return foldCpu(g, high * 256 + low);
}

} // namespace orvane
