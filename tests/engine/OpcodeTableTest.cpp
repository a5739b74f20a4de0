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
        ASSERT_LE(n, 3);
        ++counts[n];
        // Every instruction has a mnemonic and only instructions have one.
        EXPECT_EQ(n == 0, kOpcodes[o].mnemonic[0] == '\0') << o;
    }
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
