/*
 * These tests check the engine's 6502 opcode tables opcode by opcode: OpSizeTable's byte counts,
 * kOpcodes' mnemonics and addressing modes, and the flow helpers flowOf, endsRoute, hasWordTarget
 * and flowTarget. A size of 0 marks an opcode that has no mnemonic and is not taken as an
 * instruction. Every one of the 256 values is checked for size and flow. Targets are checked
 * through worked cases at the edges of the branch range.
 */
#include "engine/OpcodeTable.h"
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;

TEST(OpcodeTable, SizesPerModeAndCounts) {
    auto eng = std::make_unique<Engine>();
    int counts[4] = {};
    for (int o = 0; o < 256; ++o) {
        const int n = eng->OpSizeTable[o];
        // Sizes must stay within 0..3 so they can index counts.
        ASSERT_LE(n, 3);
        ++counts[n];
        // Every instruction has a mnemonic and only instructions have one.
        EXPECT_EQ(n == 0, kOpcodes[o].mnemonic[0] == '\0') << o;
    }
    // 105 + 29 + 74 + 48 = 256, so 151 opcodes are instructions.
    EXPECT_EQ(counts[0], 105);
    EXPECT_EQ(counts[1], 29);
    EXPECT_EQ(counts[2], 74);
    EXPECT_EQ(counts[3], 48);
    const int oneByte[] = {0x00, 0x08, 0x0A, 0x18, 0x28, 0x2A, 0x38, 0x40, 0x48, 0x4A,
                           0x58, 0x60, 0x68, 0x6A, 0x78, 0x88, 0x8A, 0x98, 0x9A, 0xA8,
                           0xAA, 0xB8, 0xBA, 0xC8, 0xCA, 0xD8, 0xE8, 0xEA, 0xF8};
    for (int o : oneByte)
        EXPECT_EQ(eng->OpSizeTable[o], 1) << o;
    // Samples of every multi-byte mode.
    const struct {
        int op;
        int size;
        const char *mn;
        Mode mode;
    } samples[] = {
        {0xA9, 2, "LDA", Mode::Imm}, {0x85, 2, "STA", Mode::Zp},  {0xB4, 2, "LDY", Mode::Zpx},
        {0xB6, 2, "LDX", Mode::Zpy}, {0xA1, 2, "LDA", Mode::Izx}, {0x91, 2, "STA", Mode::Izy},
        {0xD0, 2, "BNE", Mode::Rel}, {0x8D, 3, "STA", Mode::Abs}, {0xBD, 3, "LDA", Mode::Abx},
        {0xBE, 3, "LDX", Mode::Aby}, {0x6C, 3, "JMP", Mode::Ind}, {0x20, 3, "JSR", Mode::Abs},
        {0x9E, 0, "", Mode::None},   {0x89, 0, "", Mode::None},   {0xFF, 0, "", Mode::None}};
    for (const auto &s : samples) {
        EXPECT_EQ(eng->OpSizeTable[s.op], s.size) << s.op;
        EXPECT_STREQ(kOpcodes[s.op].mnemonic, s.mn);
        EXPECT_EQ(kOpcodes[s.op].mode, s.mode);
    }
}

// Every opcode value against the flows written out by hand: the 13 that change the flow of
// control, and all the others run on.
TEST(OpcodeTable, FlowOfEveryOpcode) {
    const struct {
        int op;
        Flow flow;
    } changes[] = {
        {0x00, Flow::Break},
        {0x10, Flow::Branch},
        {0x20, Flow::Call},
        {0x30, Flow::Branch},
        {0x40, Flow::ReturnFromInterrupt},
        {0x4C, Flow::Jump},
        {0x50, Flow::Branch},
        {0x60, Flow::Return},
        {0x6C, Flow::IndirectJump},
        {0x70, Flow::Branch},
        {0x90, Flow::Branch},
        {0xB0, Flow::Branch},
        {0xD0, Flow::Branch},
        {0xF0, Flow::Branch},
    };
    for (int o = 0; o < 256; ++o) {
        // Each opcode not listed in changes must flow on to the next instruction.
        Flow want = Flow::Next;
        for (const auto &c : changes)
            if (c.op == o) want = c.flow;
        EXPECT_EQ(flowOf(static_cast<std::uint8_t>(o)), want) << o;
        // Only RTI, JMP, RTS and JMP indirect end a route; BRK, branches and JSR do not.
        const bool ends = o == 0x40 || o == 0x4C || o == 0x60 || o == 0x6C;
        EXPECT_EQ(endsRoute(kOpcodes[o].flow), ends) << o;
        // Only JSR and absolute JMP carry their target as the operand word; indirect JMP's word is
        // the pointer's address.
        EXPECT_EQ(hasWordTarget(kOpcodes[o].flow), o == 0x20 || o == 0x4C) << o;
    }
}

// Targets as the CPU computes them: offsets +127 and -128 from the byte after the branch, the
// operand word little-endian, none for the flows that name no place.
TEST(OpcodeTable, FlowTargets) {
    // Branches count from pc + 2: $8002 + 127 = $8081, $8002 - 128 = $7F82, and $C012 - 2 = $C010.
    // Word targets read lo then hi, so $34 and $12 give $1234, and flows that name no place give
    // -1.
    const struct {
        Flow flow;
        std::int32_t pc;
        std::uint8_t lo, hi;
        std::int32_t target;
    } cases[] = {
        {Flow::Branch, 0x8000, 0x7F, 0x00, 0x8081},
        {Flow::Branch, 0x8000, 0x80, 0x00, 0x7F82},
        {Flow::Branch, 0xC010, 0xFE, 0x00, 0xC010}, // to itself
        {Flow::Branch, 0x8000, 0x00, 0x00, 0x8002},
        {Flow::Call, 0x8000, 0x34, 0x12, 0x1234},
        {Flow::Jump, 0x9000, 0x00, 0xC0, 0xC000},
        {Flow::IndirectJump, 0x9000, 0xFF, 0x02, 0x02FF},
        {Flow::Return, 0x9000, 0x12, 0x34, -1},
        {Flow::ReturnFromInterrupt, 0x9000, 0x12, 0x34, -1},
        {Flow::Break, 0x9000, 0x12, 0x34, -1},
        {Flow::Next, 0x9000, 0x12, 0x34, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(flowTarget(c.flow, c.pc, c.lo, c.hi), c.target) << static_cast<int>(c.flow);
}
