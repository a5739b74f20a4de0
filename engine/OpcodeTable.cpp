/*
 * Defines kOpcodes, the 256-entry table that OpcodeTable.h declares, with one OpInfo per opcode
 * value. The rows are the high nibble and the columns the low nibble, so value 0x6C sits in row
 * 6x, column xC. Slots for documented instructions are filled by op or cf, and every other slot
 * holds X. Sizes, targets and route ends are not stored in the table: sizeOfMode derives sizes
 * from each entry's mode, procSetOpSize copies them into OpSizeTable, and flowTarget and endsRoute
 * read each entry's flow.
 */
#include "engine/OpcodeTable.h"

namespace orvane {

namespace {
// This is the entry for every undocumented value. Its empty mnemonic marks it as no instruction,
// and Mode::None makes sizeOfMode return 0. Its flow is Next, so flowTarget gives -1 for it, and
// endsRoute and hasWordTarget are false.
constexpr OpInfo X{"", Mode::None, Flow::Next};
// An instruction that runs on to the next one.
constexpr OpInfo op(const char *m, Mode mode) {
    // With Flow::Next, flowTarget returns -1 and endsRoute is false, so the instruction leads only
    // to the byte after its operands. The operand count comes from its mode: op("LDA",M::Abs) at
    // 0xAD is 3 bytes.
    return OpInfo{m, mode, Flow::Next};
}
// An instruction that changes the flow of control.
constexpr OpInfo cf(const char *m, Mode mode, Flow flow) {
    // The flow decides the target. For BPL at $8000 with offset byte $FE, branchTarget gives $8000
    // + 2 - 2 = $8000. For JSR (0x20), JMP (0x4C) and JMP (ind) (0x6C), the target is lo | hi <<
    // 8, so lo $34 and hi $12 give $1234. RTS, RTI and BRK give -1. Of these, only BRK does not
    // end a route.
    return OpInfo{m, mode, flow};
}
using M = Mode;
using F = Flow;
} // namespace

// clang-format off
const OpInfo kOpcodes[256] = {
//  x0                  x1                  x2                  x3  x4                  x5                  x6                  x7  x8                  x9                  xA                  xB  xC                  xD                  xE                  xF
/*0x*/ cf("BRK",M::Imp,F::Break), op("ORA",M::Izx), X,                 X,  X,                  op("ORA",M::Zp),  op("ASL",M::Zp),  X,  op("PHP",M::Imp), op("ORA",M::Imm), op("ASL",M::Acc), X,  X,                  op("ORA",M::Abs), op("ASL",M::Abs), X,
/*1x*/ cf("BPL",M::Rel,F::Branch), op("ORA",M::Izy), X,                 X,  X,                  op("ORA",M::Zpx), op("ASL",M::Zpx), X,  op("CLC",M::Imp), op("ORA",M::Aby), X,                 X,  X,                  op("ORA",M::Abx), op("ASL",M::Abx), X,
/*2x*/ cf("JSR",M::Abs,F::Call), op("AND",M::Izx), X,                 X,  op("BIT",M::Zp),  op("AND",M::Zp),  op("ROL",M::Zp),  X,  op("PLP",M::Imp), op("AND",M::Imm), op("ROL",M::Acc), X,  op("BIT",M::Abs), op("AND",M::Abs), op("ROL",M::Abs), X,
/*3x*/ cf("BMI",M::Rel,F::Branch), op("AND",M::Izy), X,                 X,  X,                  op("AND",M::Zpx), op("ROL",M::Zpx), X,  op("SEC",M::Imp), op("AND",M::Aby), X,                 X,  X,                  op("AND",M::Abx), op("ROL",M::Abx), X,
/*4x*/ cf("RTI",M::Imp,F::ReturnFromInterrupt), op("EOR",M::Izx), X,                 X,  X,                  op("EOR",M::Zp),  op("LSR",M::Zp),  X,  op("PHA",M::Imp), op("EOR",M::Imm), op("LSR",M::Acc), X,  cf("JMP",M::Abs,F::Jump), op("EOR",M::Abs), op("LSR",M::Abs), X,
/*5x*/ cf("BVC",M::Rel,F::Branch), op("EOR",M::Izy), X,                 X,  X,                  op("EOR",M::Zpx), op("LSR",M::Zpx), X,  op("CLI",M::Imp), op("EOR",M::Aby), X,                 X,  X,                  op("EOR",M::Abx), op("LSR",M::Abx), X,
/*6x*/ cf("RTS",M::Imp,F::Return), op("ADC",M::Izx), X,                 X,  X,                  op("ADC",M::Zp),  op("ROR",M::Zp),  X,  op("PLA",M::Imp), op("ADC",M::Imm), op("ROR",M::Acc), X,  cf("JMP",M::Ind,F::IndirectJump), op("ADC",M::Abs), op("ROR",M::Abs), X,
/*7x*/ cf("BVS",M::Rel,F::Branch), op("ADC",M::Izy), X,                 X,  X,                  op("ADC",M::Zpx), op("ROR",M::Zpx), X,  op("SEI",M::Imp), op("ADC",M::Aby), X,                 X,  X,                  op("ADC",M::Abx), op("ROR",M::Abx), X,
/*8x*/ X,                op("STA",M::Izx), X,                 X,  op("STY",M::Zp),  op("STA",M::Zp),  op("STX",M::Zp),  X,  op("DEY",M::Imp), X,                 op("TXA",M::Imp), X,  op("STY",M::Abs), op("STA",M::Abs), op("STX",M::Abs), X,
/*9x*/ cf("BCC",M::Rel,F::Branch), op("STA",M::Izy), X,                 X,  op("STY",M::Zpx), op("STA",M::Zpx), op("STX",M::Zpy), X,  op("TYA",M::Imp), op("STA",M::Aby), op("TXS",M::Imp), X,  X,                  op("STA",M::Abx), X,                 X,
/*Ax*/ op("LDY",M::Imm), op("LDA",M::Izx), op("LDX",M::Imm), X,  op("LDY",M::Zp),  op("LDA",M::Zp),  op("LDX",M::Zp),  X,  op("TAY",M::Imp), op("LDA",M::Imm), op("TAX",M::Imp), X,  op("LDY",M::Abs), op("LDA",M::Abs), op("LDX",M::Abs), X,
/*Bx*/ cf("BCS",M::Rel,F::Branch), op("LDA",M::Izy), X,                 X,  op("LDY",M::Zpx), op("LDA",M::Zpx), op("LDX",M::Zpy), X,  op("CLV",M::Imp), op("LDA",M::Aby), op("TSX",M::Imp), X,  op("LDY",M::Abx), op("LDA",M::Abx), op("LDX",M::Aby), X,
/*Cx*/ op("CPY",M::Imm), op("CMP",M::Izx), X,                 X,  op("CPY",M::Zp),  op("CMP",M::Zp),  op("DEC",M::Zp),  X,  op("INY",M::Imp), op("CMP",M::Imm), op("DEX",M::Imp), X,  op("CPY",M::Abs), op("CMP",M::Abs), op("DEC",M::Abs), X,
/*Dx*/ cf("BNE",M::Rel,F::Branch), op("CMP",M::Izy), X,                 X,  X,                  op("CMP",M::Zpx), op("DEC",M::Zpx), X,  op("CLD",M::Imp), op("CMP",M::Aby), X,                 X,  X,                  op("CMP",M::Abx), op("DEC",M::Abx), X,
/*Ex*/ op("CPX",M::Imm), op("SBC",M::Izx), X,                 X,  op("CPX",M::Zp),  op("SBC",M::Zp),  op("INC",M::Zp),  X,  op("INX",M::Imp), op("SBC",M::Imm), op("NOP",M::Imp), X,  op("CPX",M::Abs), op("SBC",M::Abs), op("INC",M::Abs), X,
/*Fx*/ cf("BEQ",M::Rel,F::Branch), op("SBC",M::Izy), X,                 X,  X,                  op("SBC",M::Zpx), op("INC",M::Zpx), X,  op("SED",M::Imp), op("SBC",M::Aby), X,                 X,  X,                  op("SBC",M::Abx), op("INC",M::Abx), X,
};
// clang-format on

} // namespace orvane
