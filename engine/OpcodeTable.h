// Facts of every 6502 opcode value: mnemonic, addressing mode and how it moves the program on.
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

/// Where the CPU goes after an instruction.
enum class Flow : std::uint8_t {
    Next,                // on to the next instruction (also every value that is none)
    Branch,              // to its relative target or on to the next instruction
    Jump,                // to its absolute target only (JMP abs)
    Call,                // to its absolute target, back after it later (JSR)
    Return,              // back after the call that led here (RTS)
    ReturnFromInterrupt, // back to where an interrupt came in (RTI)
    IndirectJump,        // to the address stored at its operand (JMP (abs))
    Break,               // through the IRQ/BRK vector (BRK)
};

struct OpInfo {
    const char *mnemonic; // "" when not an instruction
    Mode mode;
    Flow flow;
};

/// The documented NMOS 6502 instruction set, indexed by opcode value.
extern const OpInfo kOpcodes[256];

/// How the instruction with opcode value o moves the program on.
inline Flow flowOf(std::uint8_t o) {
    return kOpcodes[o].flow;
}
/// The CPU never runs on to the next instruction after it (JMP, JMP (ind), RTS, RTI).
constexpr bool endsRoute(Flow f) {
    return f == Flow::Jump || f == Flow::IndirectJump || f == Flow::Return ||
           f == Flow::ReturnFromInterrupt;
}
/// Its operand word is the address it goes to (JSR, JMP abs).
constexpr bool hasWordTarget(Flow f) {
    return f == Flow::Call || f == Flow::Jump;
}
/// Target of a branch at pc with offset byte off: the byte after the branch plus the signed
/// offset.
constexpr std::int32_t branchTarget(std::int32_t pc, std::uint8_t off) {
    return pc + 2 + (off <= 127 ? off : off - 256);
}
/// Where the instruction at pc with opcode o and operand bytes lo, hi leads: a branch's
/// target, the word of a call or jump, the pointer's address of an indirect jump; -1 for an
/// instruction that names no place to go.
constexpr std::int32_t flowTarget(Flow f, std::int32_t pc, std::uint8_t lo, std::uint8_t hi) {
    switch (f) {
    case Flow::Branch:
        return branchTarget(pc, lo);
    case Flow::Jump:
    case Flow::Call:
    case Flow::IndirectJump:
        return lo | hi << 8;
    default:
        return -1;
    }
}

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
