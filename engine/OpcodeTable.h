// Facts of every 6502 opcode value: mnemonic and addressing mode.
#pragma once

#include <cstdint>

namespace orvane {

enum class Mode : std::uint8_t {
    None, // not a documented instruction
    Imp,  // implied (BRK included)
    Acc,  // accumulator
    Imm,
    Zp,
    Zpx,
    Zpy,
    Izx, // (zp,X)
    Izy, // (zp),Y
    Abs,
    Abx,
    Aby,
    Ind, // JMP (abs)
    Rel,
};

struct OpInfo {
    const char *mnemonic; // "" when not an instruction
    Mode mode;
};

/// The documented NMOS 6502 instruction set, indexed by opcode value.
extern const OpInfo kOpcodes[256];

/// Standard byte count of an addressing mode (0 for None).
constexpr int sizeOfMode(Mode m) {
    switch (m) {
    case Mode::None:
        return 0;
    case Mode::Imp:
    case Mode::Acc:
        return 1;
    case Mode::Abs:
    case Mode::Abx:
    case Mode::Aby:
    case Mode::Ind:
        return 3;
    default:
        return 2;
    }
}

} // namespace orvane
