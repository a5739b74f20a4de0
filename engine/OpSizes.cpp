// Opcode sizes and operand words.
#include "engine/OpcodeTable.h"
#include "engine/Steps.h"

namespace orvane {

// Undocumented values get size 0. Running this after setOpSizesFromSettings puts BRK and SED back
// to their mode size of 1.
void procSetOpSize(Engine &eng) {
    for (int o = 0; o < 256; ++o)
        eng.OpSizeTable[o] = static_cast<std::uint8_t>(sizeOfMode(kOpcodes[o].mode));
}

bool setOpSizesFromSettings(Engine &eng, const Options &opt) {
    const std::uint8_t brk = opt.valBRKas1byte == 1 ? 1 : 2;
    const std::uint8_t sed = opt.SEDasInvalid == 1 ? 0 : 1;
    // This is compared before the writes below, so the result is true only when either entry
    // actually changes.
    const bool changed = eng.OpSizeTable[0x00] != brk || eng.OpSizeTable[0xF8] != sed;
    eng.OpSizeTable[0x00] = brk;
    eng.OpSizeTable[0xF8] = sed;
    return changed;
}

} // namespace orvane
