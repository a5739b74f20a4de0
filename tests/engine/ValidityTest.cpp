// procScanPosValid and inRangeAndValid.
#include "tests/engine/EngineRig.h"

#include <random>

using namespace orvane;
using namespace orvane::test;

namespace {

struct ValidityCase {
    const char *name;
    std::vector<std::uint8_t> bytes; // at $C000 of a 32 KB game, preceded by NOP at $BFFF
    int noCodeBelow8000;
    int marked; // expected InvalidMap at $C000 after one step
};

} // namespace

TEST(Validity, OneStepMarksByOpcode) {
    const ValidityCase cases[] = {
        {"branch to itself", {0xD0, 0xFE}, 0, 1},
        {"branch into own operand", {0xD0, 0xFF}, 0, 1},
        {"branch to valid code", {0xD0, 0x00, 0xEA}, 0, 0},
        {"branch to undefined opcode", {0xD0, 0x00, 0x02}, 0, 1},
        {"JSR to itself", {0x20, 0x00, 0xC0}, 0, 1},
        {"JSR into own operand", {0x20, 0x02, 0xC0}, 0, 1},
        {"JSR to the stack page", {0x20, 0x00, 0x01}, 0, 1},
        {"JSR to work RAM", {0x20, 0x00, 0x03}, 0, 0},
        {"JSR to work RAM, no code below $8000", {0x20, 0x00, 0x03}, 1, 1},
        {"JSR to $07FC", {0x20, 0xFC, 0x07}, 0, 1},
        {"JSR past the program", {0x20, 0xFA, 0xFF}, 0, 1},
        {"JMP to itself", {0x4C, 0x00, 0xC0}, 0, 0},
        {"JMP to cartridge RAM", {0x4C, 0x00, 0x60}, 0, 1},
        {"JMP indirect through I/O pointer", {0x6C, 0x00, 0x20}, 0, 1},
        {"JMP indirect through $7FFF", {0x6C, 0xFF, 0x7F}, 0, 1},
        {"JMP indirect through $0200", {0x6C, 0x00, 0x02}, 0, 0},
        {"JMP indirect through $8000", {0x6C, 0x00, 0x80}, 0, 0},
        {"LDA falls into an undefined opcode", {0xA9, 0x00, 0x02}, 0, 1},
        {"STA falls into valid code", {0x8D, 0x00, 0x20, 0xEA}, 0, 0},
        {"SED is not an instruction", {0xF8}, 0, 1},
        {"RTS before an undefined opcode", {0x60, 0x02}, 0, 0},
    };
    for (const ValidityCase &c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig r;
        r.ws.options.NoCodeBelow8000 = static_cast<Flag>(c.noCodeBelow8000);
        RomBuilder b(2, 0);
        b.at(0xBFFF, {0xEA}).at(0xC000, c.bytes);
        r.load(b);
        r.eng.OpSizeTable[0xF8] = 0; // SEDasInvalid as a run sets it
        // Positions above are scanned first in a real pass; mark the undefined ones.
        for (std::int32_t a = 0xC000 + static_cast<std::int32_t>(c.bytes.size()) - 1; a > 0xC000;
             --a)
            procScanPosValid(r.ws, r.eng, a);
        procScanPosValid(r.ws, r.eng, 0xC000);
        EXPECT_EQ(r.eng.invalidAt(0xC000), c.marked);
    }
}

TEST(Validity, JumpsNeedAProperPredecessor) {
    // The bytes before $C000 decide: size-1 at -1, size-2 at -2 or size-3 at -3 that are not
    // invalid.
    const struct {
        std::vector<std::uint8_t> before;
        int marked;
    } cases[] = {
        {{0x02, 0x02, 0x02}, 1}, // nothing could end right before the jump
        {{0x02, 0x02, 0xEA}, 0}, // NOP
        {{0x02, 0xA9, 0x02}, 0}, // LDA #imm
        {{0xAD, 0x02, 0x02}, 0}, // LDA abs
        {{0x02, 0xEA, 0x02}, 1}, // one-byte opcode two bytes back does not count
    };
    for (std::uint8_t op : {std::uint8_t{0x4C}, std::uint8_t{0x20}, std::uint8_t{0x6C}}) {
        for (const auto &c : cases) {
            EngineRig r;
            RomBuilder b(2, 0);
            b.at(0xBFFD, c.before).at(0xC000, {op, 0x00, 0x90}).at(0x9000, {0xEA});
            r.load(b);
            procScanPosValid(r.ws, r.eng, 0xC000);
            EXPECT_EQ(r.eng.invalidAt(0xC000), c.marked) << int(op) << " " << int(c.before[2]);
        }
    }
}

TEST(Validity, InRangeAndValidBounds) {
    EngineRig r;
    r.load(RomBuilder(2, 0).fillPrg(0xEA));
    EXPECT_EQ(inRangeAndValid(r.ws, r.eng, 0x0200), 1);
    EXPECT_EQ(inRangeAndValid(r.ws, r.eng, 0x0300), 1);
    EXPECT_EQ(inRangeAndValid(r.ws, r.eng, 0x07FC), 0);
    EXPECT_EQ(inRangeAndValid(r.ws, r.eng, 0x01FF), 0);
    EXPECT_EQ(inRangeAndValid(r.ws, r.eng, 0x8000), 1);
    EXPECT_EQ(inRangeAndValid(r.ws, r.eng, 0xFFF9), 1);
    EXPECT_EQ(inRangeAndValid(r.ws, r.eng, 0xFFFA), 0);
    r.ws.options.NoCodeBelow8000 = 1;
    EXPECT_EQ(inRangeAndValid(r.ws, r.eng, 0x0300), 0);
}

TEST(Validity, OperandWordsFoldForOnePageGames) {
    EngineRig r;
    r.load(RomBuilder(1, 0).at(0x8000, {0xAD, 0x34, 0xD2}).at(0x8003, {0xAD, 0x34, 0x72}));
    EXPECT_EQ(retAddr16(r.ws.game, 0x8000), 0x9234);
    EXPECT_EQ(retAddr16(r.ws.game, 0x8003), 0x7234);

    EngineRig two;
    two.load(RomBuilder(2, 0).at(0x8000, {0xAD, 0x34, 0xD2}));
    EXPECT_EQ(retAddr16(two.ws.game, 0x8000), 0xD234);
}

TEST(Validity, PassesMatchEightFullDescendingPasses) {
    // The driver skips positions already marked and stops once a pass marks nothing; the map
    // must come out as eight plain passes over every position leave it.
    std::mt19937 rng(777);
    const struct {
        int pages;
        int mapper;
    } shapes[] = {{1, 0}, {2, 0}, {8, 2}};
    for (const auto &s : shapes) {
        for (int round = 0; round < 3; ++round) {
            RomBuilder b(s.pages, 0);
            b.mapper(s.mapper);
            std::vector<std::uint8_t> prg(static_cast<std::size_t>(s.pages) * 16384);
            // Mostly branches, calls and jumps, so marks travel far across the passes.
            const std::uint8_t pool[] = {0xD0, 0x20, 0x4C, 0xEA, 0xA9, 0x02,
                                         0x10, 0xF0, 0x60, 0xC0, 0x80, 0x90};
            for (auto &v : prg)
                v = (rng() % 4 == 0) ? static_cast<std::uint8_t>(rng()) : pool[rng() % 12];
            b.prg(0, prg);
            EngineRig fast;
            fast.load(b);
            fast.eng.OpSizeTable[0xF8] = 0;
            runValidityPasses(fast.ws, fast.eng);
            EngineRig plain;
            plain.load(b);
            plain.eng.OpSizeTable[0xF8] = 0;
            const std::int32_t end = plain.ws.game.gameEnd;
            for (std::int32_t a = end; a >= 0x8000; --a)
                procScanPosValid(plain.ws, plain.eng, a);
            for (int pass = 1; pass <= 7; ++pass)
                for (std::int32_t a = end + 1; a >= 0x8000; --a)
                    procScanPosValid(plain.ws, plain.eng, a);
            int marks = 0;
            for (std::int32_t i = Game::kRomLow; i <= Game::kRomHigh; ++i) {
                ASSERT_EQ(fast.eng.invalidAt(i), plain.eng.invalidAt(i))
                    << s.pages << " " << round << " " << i;
                marks += plain.eng.invalidAt(i);
            }
            EXPECT_GT(marks, 0);
            EXPECT_EQ(fast.eng.scanPass, 8);
        }
    }
}
