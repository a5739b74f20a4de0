// Code reached through the program's own data (reachability first): tables of addresses,
// pushed return addresses, dispatchers and text after a call. Small hand-made games show each
// shape and what the model keeps of it; generated banked games, whose every pointer is known
// by construction, give the figures.
#include "engine/Steps.h"
#include "engine/WholeRom.h"
#include "tests/engine/EngineRig.h"
#include "tests/support/BankedGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace orvane;
using namespace orvane::test;

namespace {

RomBuilder game() {
    RomBuilder b(2, 0);
    b.fillPrg(0xFF); // no instruction starts with $FF: stray bytes end every table
    b.vectors(0x8000, 0x8000, 0x8000);
    return b;
}

// Routines the tables lead to: $8030 INX / RTS, $8038 DEX / RTS.
RomBuilder &targets(RomBuilder &b) {
    return b.at(0x8030, {0xE8, 0x60}).at(0x8038, {0xCA, 0x60});
}

// Reset: LDX #0 / JSR $8010 / JMP $8005, the dispatch at $8010.
RomBuilder dispatchAt8010(std::initializer_list<std::uint8_t> dispatch) {
    RomBuilder b = game();
    b.at(0x8000, {0xA2, 0x00, 0x20, 0x10, 0x80, 0x4C, 0x05, 0x80}).at(0x8010, dispatch);
    return targets(b);
}

// The text printer at $8040: pulls its return address into $06/$07, writes the bytes after
// the call up to $FF to the PPU, then returns past the $FF.
RomBuilder &printer(RomBuilder &b) {
    return b.at(0x8040,
                {0x68, 0x85, 0x06, 0x68, 0x85, 0x07, 0xA0, 0x01,             // PLA/STA/PLA/STA/LDY
                 0xB1, 0x06, 0xC9, 0xFF, 0xF0, 0x06, 0x8D, 0x07, 0x20,       // LDA (),Y/CMP/BEQ/STA
                 0xC8, 0xD0, 0xF4,                                           // INY / BNE loop
                 0x98, 0x18, 0x65, 0x06, 0x85, 0x06, 0x90, 0x02, 0xE6, 0x07, // advance
                 0xA5, 0x07, 0x48, 0xA5, 0x06, 0x48, 0x60});                 // push it back, RTS
}

struct TableShape {
    const char *name;
    RomBuilder game;
    TableKind kind;
    std::int32_t lo, hi;
    std::vector<std::int32_t> targets;
};

std::vector<TableShape> tableShapes() {
    std::vector<TableShape> s;
    // LDA $8021,X / PHA / LDA $8020,X / PHA / RTS; .word $802F, $8037
    s.push_back({"RTS words",
                 dispatchAt8010({0xBD, 0x21, 0x80, 0x48, 0xBD, 0x20, 0x80, 0x48, 0x60})
                     .at(0x8020, {0x2F, 0x80, 0x37, 0x80}),
                 TableKind::RtsWords,
                 0x8020,
                 -1,
                 {0x8030, 0x8038}});
    // The same ending in a JMP to a routine that returns.
    s.push_back({"RTS words, JMP on",
                 dispatchAt8010({0xBD, 0x21, 0x80, 0x48, 0xBD, 0x20, 0x80, 0x48, 0x4C, 0x50, 0x80})
                     .at(0x8020, {0x2F, 0x80, 0x37, 0x80})
                     .at(0x8050, {0xEA, 0x60}),
                 TableKind::RtsWords,
                 0x8020,
                 -1,
                 {0x8030, 0x8038}});
    // LDA $8022,Y / PHA / LDA $8020,Y / PHA / RTS; low bytes $2F,$37, high bytes $80,$80
    s.push_back({"RTS split",
                 dispatchAt8010({0xB9, 0x22, 0x80, 0x48, 0xB9, 0x20, 0x80, 0x48, 0x60})
                     .at(0x8020, {0x2F, 0x37, 0x80, 0x80}),
                 TableKind::RtsSplit,
                 0x8020,
                 0x8022,
                 {0x8030, 0x8038}});
    // LDA $8020,X / STA $02 / LDA $8022,X / STA $03 / JMP ($0002)
    s.push_back({"JMP (ptr) split",
                 dispatchAt8010(
                     {0xBD, 0x20, 0x80, 0x85, 0x02, 0xBD, 0x22, 0x80, 0x85, 0x03, 0x6C, 0x02, 0x00})
                     .at(0x8020, {0x30, 0x38, 0x80, 0x80}),
                 TableKind::Split,
                 0x8020,
                 0x8022,
                 {0x8030, 0x8038}});
    // LDA $8020,Y / STA $02 / INY / LDA $8020,Y / STA $03 / JMP ($0002): one table, stepped
    s.push_back({"JMP (ptr) words, index stepped",
                 dispatchAt8010({0xB9, 0x20, 0x80, 0x85, 0x02, 0xC8, 0xB9, 0x20, 0x80, 0x85, 0x03,
                                 0x6C, 0x02, 0x00})
                     .at(0x8020, {0x30, 0x80, 0x38, 0x80}),
                 TableKind::Words,
                 0x8020,
                 -1,
                 {0x8030, 0x8038}});
    // Entry 0 leads nowhere ($FFFF+1): an index the program never uses; the table is taken
    // from the next entry on.
    s.push_back({"an unused first entry",
                 dispatchAt8010({0xBD, 0x21, 0x80, 0x48, 0xBD, 0x20, 0x80, 0x48, 0x60})
                     .at(0x8020, {0xFF, 0xFF, 0x2F, 0x80, 0x37, 0x80}),
                 TableKind::RtsWords,
                 0x8022,
                 -1,
                 {0x8030, 0x8038}});
    // The second entry leads to $FF, where no instruction starts: the table ends before it,
    // and the third entry is never read.
    s.push_back({"a rejected target ends the table",
                 dispatchAt8010({0xBD, 0x21, 0x80, 0x48, 0xBD, 0x20, 0x80, 0x48, 0x60})
                     .at(0x8020, {0x2F, 0x80, 0x5F, 0x80, 0x37, 0x80}),
                 TableKind::RtsWords,
                 0x8020,
                 -1,
                 {0x8030}});
    // Right after the table's two words, $8024 is a routine the program calls (JSR $8024 in
    // the first target): read as a word it would lead to $80A9+1, a valid place; the label
    // there ends the table first.
    {
        RomBuilder b = dispatchAt8010({0xBD, 0x21, 0x80, 0x48, 0xBD, 0x20, 0x80, 0x48, 0x60})
                           .at(0x8020, {0x2F, 0x80, 0x37, 0x80, 0xA9, 0x80, 0x60})
                           .at(0x8030, {0x20, 0x24, 0x80, 0x60})
                           .at(0x80AA, {0xEA, 0x60});
        s.push_back({"a called place ends the table",
                     b,
                     TableKind::RtsWords,
                     0x8020,
                     -1,
                     {0x8030, 0x8038}});
    }
    // LDA #1 / JSR $8060 / .word $8030, $8038 — the dispatcher pulls the return address and
    // jumps through the word A chooses.
    {
        RomBuilder b = game();
        b.at(0x8000, {0xA9, 0x01, 0x20, 0x60, 0x80, 0x30, 0x80, 0x38, 0x80})
            .at(0x8060, {0x0A, 0xA8, 0xC8, 0x68, 0x85, 0x04, 0x68, 0x85, 0x05, 0xB1, 0x04,
                         0xAA, 0xC8, 0xB1, 0x04, 0x85, 0x05, 0x86, 0x04, 0x6C, 0x04, 0x00});
        s.push_back({"words after a JSR to a dispatcher",
                     targets(b),
                     TableKind::Words,
                     0x8005,
                     -1,
                     {0x8030, 0x8038}});
    }
    return s;
}

TEST(Tables, EachTableShapeIsFoundRecordedAndItsTargetsListed) {
    for (const TableShape &shape : tableShapes()) {
        SCOPED_TRACE(shape.name);
        for (const bool reach : {false, true}) {
            EngineRig r;
            ASSERT_EQ(analyseGame(r, shape.game, reach), 0);
            const ByteModel &m = r.eng.model;
            if (!reach) {
                // The classic rules know no tables. (The JMP (ptr) shapes are found by the
                // reachability rule's own trace as well, so only the default is checked here.)
                EXPECT_TRUE(m.tables.empty());
                continue;
            }
            ASSERT_EQ(m.tables.size(), 1u);
            const FoundTable &t = m.tables[0];
            EXPECT_EQ(t.kind, shape.kind);
            EXPECT_EQ(t.lo, shape.lo);
            EXPECT_EQ(t.hi, shape.hi);
            EXPECT_EQ(t.targets, shape.targets);
            EXPECT_EQ(t.count, static_cast<std::int32_t>(shape.targets.size()));
            EXPECT_EQ(t.stride, shape.hi < 0 ? 2 : 1);
            for (std::int32_t a : shape.targets) {
                EXPECT_TRUE(m.listedAsInstruction(a)) << std::hex << a;
                EXPECT_EQ(m.label(a), LabelKind::Jump) << std::hex << a;
            }
            for (std::int32_t a = t.lo; a < t.lo + 2 * t.count; ++a)
                EXPECT_EQ(m.role(a), ByteRole::Data) << std::hex << a;
            EXPECT_FALSE(m.listedAsInstruction(0x80AA));
            EXPECT_FALSE(m.listedAsInstruction(0x805F));
        }
    }
}

// LDA #>($8030-1) / PHA / LDA #<($8030-1) / PHA / JMP $8040 (which returns): the RTS lands on
// $8030, which nothing else leads to.
TEST(Tables, APushedReturnAddressLeadsToCode) {
    RomBuilder b = game();
    b.at(0x8000, {0xA9, 0x80, 0x48, 0xA9, 0x2F, 0x48, 0x4C, 0x40, 0x80})
        .at(0x8030, {0xE8, 0x4C, 0x30, 0x80})
        .at(0x8040, {0xEA, 0x60});
    for (const bool reach : {false, true}) {
        EngineRig r;
        ASSERT_EQ(analyseGame(r, b, reach), 0);
        const ByteModel &m = r.eng.model;
        EXPECT_EQ(m.listedAsInstruction(0x8030), reach);
        if (!reach) continue;
        ASSERT_EQ(m.pushed.size(), 1u);
        EXPECT_EQ(m.pushed[0].hiOperand, 0x8001);
        EXPECT_EQ(m.pushed[0].loOperand, 0x8004);
        EXPECT_EQ(m.pushed[0].target, 0x8030);
        EXPECT_TRUE(m.listedAsInstruction(0x8031));
        EXPECT_EQ(m.at(0x8030).from, Provenance::TableWalk);
    }
}

// JSR $8040 / "HI" $FF / INX / JMP $8006: the routine reads the text through its return address
// and returns past the $FF. The text is data, the code after it is code.
TEST(Tables, TextReadThroughTheReturnAddressIsDataAndCodeResumesAfterIt) {
    RomBuilder b = game();
    b.at(0x8000, {0x20, 0x40, 0x80, 0x48, 0x49, 0xFF, 0xE8, 0x4C, 0x06, 0x80});
    printer(b);
    EngineRig r;
    ASSERT_EQ(analyseGame(r, b, true), 0);
    const ByteModel &m = r.eng.model;
    ASSERT_EQ(m.inlineData.size(), 1u);
    EXPECT_EQ(m.inlineData[0].start, 0x8003);
    EXPECT_EQ(m.inlineData[0].end, 0x8005);
    EXPECT_EQ(m.inlineData[0].routine, 0x8040);
    for (std::int32_t a = 0x8003; a <= 0x8005; ++a)
        EXPECT_EQ(m.role(a), ByteRole::Data) << std::hex << a;
    EXPECT_TRUE(m.listedAsInstruction(0x8006));
    EXPECT_TRUE(m.listedAsInstruction(0x8007));
    EXPECT_TRUE(m.listedAsInstruction(0x8040));
    // A routine that reads through a pointer of its own (no pull) is an ordinary call: the
    // bytes after the call are code.
    RomBuilder plain = game();
    plain.at(0x8000, {0x20, 0x40, 0x80, 0xE8, 0x4C, 0x03, 0x80})
        .at(0x8040, {0xA0, 0x00, 0xB1, 0x06, 0xC9, 0xFF, 0xF0, 0x03, 0xC8, 0xD0, 0xF7, 0x60});
    EngineRig q;
    ASSERT_EQ(analyseGame(q, plain, true), 0);
    EXPECT_TRUE(q.eng.model.inlineData.empty());
    EXPECT_TRUE(q.eng.model.listedAsInstruction(0x8003));
}

// A routine that reads a fixed count of bytes through its return address (LDY #1 / read /
// INY / read) and returns past them; one that moves the return address on in the stack
// itself; one that reads a count of bytes in a loop; a JMP built in RAM from immediates; a
// call to the text printer whose pointer the caller set itself (the bytes after it are code).
TEST(Tables, FixedReadsBuiltJumpsAndCallerSetPointers) {
    struct Case {
        const char *name;
        std::vector<std::uint8_t> reset;
        std::vector<std::int32_t> code, data;
        std::size_t inlineRuns;
    };
    const Case cases[] = {
        {"two bytes read",
         {0x20, 0x60, 0x80, 0x20, 0x21, 0xE8, 0x4C, 0x05, 0x80},
         {0x8005, 0x8006, 0x8060},
         {0x8003, 0x8004},
         1},
        // JSR $8080 (TSX / ... / ADC #2 / STA $0101,X) / 2 bytes / INX / JMP *
        {"arguments skipped through the stack",
         {0x20, 0x80, 0x80, 0x12, 0x34, 0xE8, 0x4C, 0x05, 0x80},
         {0x8005, 0x8006, 0x8080},
         {0x8003, 0x8004},
         1},
        // JSR $80A0 (a loop of LDA ($00),Y / INY / INX / CPX #3) / 3 bytes / INX / JMP *
        {"a counted loop",
         {0x20, 0xA0, 0x80, 0x01, 0x02, 0x03, 0xE8, 0x4C, 0x06, 0x80},
         {0x8006, 0x8007, 0x80A0},
         {0x8003, 0x8004, 0x8005},
         1},
        // LDA #$4C / STA $0700 / LDA #$30 / STA $0701 / LDA #$80 / STA $0702 / JMP *
        {"JMP built in RAM",
         {0xA9, 0x4C, 0x8D, 0x00, 0x07, 0xA9, 0x30, 0x8D, 0x01, 0x07, 0xA9, 0x80, 0x8D, 0x02, 0x07,
          0x4C, 0x0F, 0x80},
         {0x8030, 0x8031},
         {},
         0},
        // LDA #0 / STA $06 / LDA #$81 / STA $07 / JSR printer / INX / JMP *
        {"pointer set by the caller",
         {0xA9, 0x00, 0x85, 0x06, 0xA9, 0x81, 0x85, 0x07, 0x20, 0x40, 0x80, 0xE8, 0x4C, 0x0C, 0x80},
         {0x800B, 0x800C},
         {},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RomBuilder b = game();
        b.at(0x8000, c.reset);
        targets(b);
        printer(b);
        // The fixed reader: pulls the return address, reads two bytes, pushes it back 2 on.
        b.at(0x8060, {0x68, 0x85, 0x06, 0x68, 0x85, 0x07, 0xA0, 0x01, 0xB1, 0x06, 0x8D, 0x06, 0x20,
                      0xC8, 0xB1, 0x06, 0x8D, 0x06, 0x20, 0xA5, 0x06, 0x18, 0x69, 0x02, 0x85, 0x06,
                      0x90, 0x02, 0xE6, 0x07, 0xA5, 0x07, 0x48, 0xA5, 0x06, 0x48, 0x60});
        // TSX / LDA $0101,X / CLC / ADC #2 / STA $0101,X / BCC / INC $0102,X / RTS
        b.at(0x8080, {0xBA, 0xBD, 0x01, 0x01, 0x18, 0x69, 0x02, 0x9D, 0x01, 0x01, 0x90, 0x03, 0xFE,
                      0x02, 0x01, 0x60});
        // Pulls the return address into $00/$01, steps it to the first byte, copies three
        // bytes in a loop counted by X, and returns past them.
        b.at(0x80A0, {0x68, 0x85, 0x00, 0x68, 0x85, 0x01, 0xE6, 0x00, 0xA0, 0x00, 0xA2,
                      0x00, 0xB1, 0x00, 0x95, 0x20, 0xC8, 0xE8, 0xE0, 0x03, 0xD0, 0xF6,
                      0xA5, 0x01, 0x48, 0xA5, 0x00, 0x18, 0x69, 0x02, 0x48, 0x60});
        for (const bool reach : {false, true}) {
            EngineRig r;
            ASSERT_EQ(analyseGame(r, b, reach), 0);
            const ByteModel &m = r.eng.model;
            if (!reach) {
                EXPECT_TRUE(m.inlineData.empty());
                continue;
            }
            for (std::int32_t a : c.code)
                EXPECT_EQ(m.role(a) == ByteRole::Start || m.role(a) == ByteRole::Operand, true)
                    << std::hex << a;
            for (std::int32_t a : c.data)
                EXPECT_EQ(m.role(a), ByteRole::Data) << std::hex << a;
            EXPECT_EQ(m.inlineData.size(), c.inlineRuns);
        }
    }
}

// Code only the image's bytes lead to, found once the trace and the tables lead nowhere new:
// a JMP (zp) whose pointer listed code sets from immediates, a run of JMPs nothing names, and
// a word beside text (a record of a test list) that leads to a routine calling listed code.
// The bytes around them that lead nowhere stay data.
TEST(Tables, PointersFromImmediatesJumpRunsAndWordsToRoutines) {
    struct Case {
        const char *name;
        std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> bytes;
        std::vector<std::int32_t> code, data;
        std::int32_t word; // a table of one entry the analysis keeps there, or -1
    };
    const Case cases[] = {
        // LDA #$50 / STA $10 / LDA #$80 / STA $11 / JMP ($0010); $8050 INX/INY/INX/INY/RTS
        {"JMP (zp) set from immediates",
         {{0x8000, {0xA9, 0x50, 0x85, 0x10, 0xA9, 0x80, 0x85, 0x11, 0x6C, 0x10, 0x00}},
          {0x8050, {0xE8, 0xC8, 0xE8, 0xC8, 0x60}}},
         {0x8050, 0x8054},
         {0x8055},
         -1},
        // JMP * at reset; after an RTS, JMP $8030 / JMP $8038 / JMP $8050 at $8020, and two
        // JMPs at $8060 (too few to be a run) to the same places.
        {"a run of JMPs",
         {{0x8000, {0x4C, 0x00, 0x80}},
          {0x801F, {0x60, 0x4C, 0x30, 0x80, 0x4C, 0x38, 0x80, 0x4C, 0x50, 0x80}},
          {0x8050, {0xE8, 0x60}},
          {0x805F, {0x60, 0x4C, 0x30, 0x80, 0x4C, 0x38, 0x80}}},
         {0x8020, 0x8023, 0x8026, 0x8030, 0x8038, 0x8050},
         {0x8060, 0x8063},
         -1},
        // JSR $8030 / JMP *; "HI",$FF,.word $8068,"!" at $8040; $8068 LDA #1 / JSR $8030 / RTS.
        // The word at $8070 leads to $FF bytes.
        {"a word beside text",
         {{0x8000, {0x20, 0x30, 0x80, 0x4C, 0x03, 0x80}},
          {0x8040, {0x48, 0x49, 0xFF, 0x68, 0x80, 0x21}},
          {0x8068, {0xA9, 0x01, 0x20, 0x30, 0x80, 0x60}},
          {0x8070, {0x90, 0x80}}},
         {0x8068, 0x806A, 0x806D},
         {0x8040, 0x8043, 0x8044, 0x8090},
         0x8043},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RomBuilder b = game();
        targets(b);
        for (const auto &[at, bytes] : c.bytes)
            b.at(at, bytes);
        for (const bool reach : {false, true}) {
            EngineRig r;
            ASSERT_EQ(analyseGame(r, b, reach), 0);
            const ByteModel &m = r.eng.model;
            if (!reach) {
                EXPECT_FALSE(m.listedAsInstruction(c.code.front()));
                continue;
            }
            for (std::int32_t a : c.code)
                EXPECT_TRUE(m.listedAsInstruction(a)) << std::hex << a;
            for (std::int32_t a : c.data)
                EXPECT_EQ(m.role(a), ByteRole::Data) << std::hex << a;
            const auto word = std::find_if(m.tables.begin(), m.tables.end(),
                                           [&](const FoundTable &t) { return t.lo == c.word; });
            EXPECT_EQ(word != m.tables.end(), c.word >= 0);
            if (word != m.tables.end()) {
                EXPECT_EQ(word->count, 1);
                EXPECT_EQ(word->targets, std::vector<std::int32_t>{0x8068});
            }
        }
    }
}

// LDX #0 / LDA $8040,X / STA $0300,X / INX / CPX #$10 / BNE / JSR $0300 / JMP *: the block
// at $8040 runs at $0300, entered there and, through its own JMP $0305, at $8045. It is listed
// where it lies, recorded with its run address, and no label names its PRG places. A copy
// the program never calls into stays data.
TEST(Tables, CodeCopiedToRamIsListedWhereItLies) {
    RomBuilder b = game();
    b.at(0x8000, {0xA2, 0x00, 0xBD, 0x40, 0x80, 0x9D, 0x00, 0x03, 0xE8, 0xE0, 0x10, 0xD0, 0xF5,
                  0x20, 0x00, 0x03, 0x4C, 0x10, 0x80})
        .at(0x8040, {0xE8, 0xC8, 0x4C, 0x05, 0x03, 0xCA, 0x88, 0x60});
    RomBuilder uncalled = b;
    uncalled.at(0x800D, {0xEA, 0xEA, 0xEA});
    for (const bool reach : {false, true}) {
        EngineRig r;
        ASSERT_EQ(analyseGame(r, b, reach), 0);
        const ByteModel &m = r.eng.model;
        EXPECT_EQ(m.listedAsInstruction(0x8040), reach);
        if (!reach) continue;
        for (std::int32_t a : {0x8041, 0x8042, 0x8045, 0x8046, 0x8047})
            EXPECT_TRUE(m.listedAsInstruction(a)) << std::hex << a;
        EXPECT_EQ(m.at(0x8040).from, Provenance::TableWalk);
        EXPECT_EQ(m.label(0x8040), LabelKind::None);
        EXPECT_EQ(m.label(0x8045), LabelKind::None);
        ASSERT_EQ(m.copies.size(), 1u);
        EXPECT_EQ(m.copies[0].start, 0x8040);
        EXPECT_EQ(m.copies[0].end, 0x804F);
        EXPECT_EQ(m.copies[0].runAt, 0x0300);
        // The listing names the RAM the block runs at, above the line of its first byte.
        std::string text;
        procWriteLines(r.ws, r.eng, text);
        const std::vector<std::string> lines = splitCrLf(text);
        const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string &l) {
            return l.rfind("8040:", 0) == 0;
        });
        ASSERT_NE(first, lines.end());
        ASSERT_NE(first, lines.begin());
        EXPECT_EQ(*(first - 1), "; Copied to RAM: $8040-$804F runs at $0300-$030F");
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string &l) { return l.find("Copied") != l.npos; }),
                  1);
    }
    EngineRig q;
    ASSERT_EQ(analyseGame(q, uncalled, true), 0);
    EXPECT_FALSE(q.eng.model.listedAsInstruction(0x8040));
    EXPECT_TRUE(q.eng.model.copies.empty());
}

// ------------------------------------------------------------------------------------------
// Generated games.

struct Figures {
    long long code = 0, codeListed = 0, data = 0, dataListed = 0;
};

double pct(long long part, long long whole) {
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

Figures measure(const BankedGameTruth &truth, const WholeRomAnalysis &rom) {
    Figures f;
    for (int b = 0; b < truth.banks; ++b) {
        const BankAnalysis &a = rom.banks[static_cast<std::size_t>(b)];
        const std::string &map = truth.map[static_cast<std::size_t>(b)];
        if (a.bytes.size() != map.size()) return {};
        for (std::size_t k = 0; k < map.size(); ++k) {
            const bool listed = a.roleAt(k) == ByteRole::Start || a.roleAt(k) == ByteRole::Operand;
            const bool code = map[k] == 'O' || map[k] == 'o';
            (code ? f.code : f.data) += 1;
            (code ? f.codeListed : f.dataListed) += listed;
        }
    }
    return f;
}

TableKind kindOf(const std::string &k) {
    return k == "split"      ? TableKind::Split
           : k == "rtswords" ? TableKind::RtsWords
           : k == "rtssplit" ? TableKind::RtsSplit
                             : TableKind::Words;
}

// Whether the bank's model holds the truth's pointer: a table of its kind whose entry lies at
// its low byte and leads to its target, or the pushed address with both operands.
bool recorded(const BankAnalysis &a, const TruthPointer &p) {
    if (p.kind == "pushed")
        return std::any_of(a.model.pushed.begin(), a.model.pushed.end(), [&](const auto &x) {
            return x.hiOperand == p.hi && x.loOperand == p.lo && x.target == p.target;
        });
    for (const FoundTable &t : a.model.tables) {
        if (t.kind != kindOf(p.kind) || p.lo < t.lo || (p.lo - t.lo) % t.stride != 0) continue;
        const std::int32_t k = (p.lo - t.lo) / t.stride;
        if (k < t.count && t.targets[static_cast<std::size_t>(k)] == p.target &&
            (t.hi < 0 || t.hi + k == p.hi))
            return true;
    }
    return false;
}

// Slow part: assembling and analysing five generated games (about 10 s).
TEST(TablesFixtures, GeneratedGamesWithIndirectCodeListTheirCodeAndNotTheirData) {
    if (!haveCc65()) GTEST_SKIP() << "ca65/ld65 not installed";
    const BankedGamePlan plans[] = {
        indirectPlan(4, 16, 31, "mmc3_ind"),  indirectPlan(1, 8, 32, "mmc1_ind"),
        indirectPlan(2, 8, 33, "uxrom_ind"),  indirectPlan(0, 2, 34, "nrom_ind"),
        indirectPlan(0, 1, 35, "nrom16_ind"),
    };
    for (const BankedGamePlan &plan : plans) {
        SCOPED_TRACE(plan.name);
        TempDir dir;
        BankedGameTruth truth;
        ASSERT_EQ(makeBankedGame(plan, dir.dir(), truth), "");
        EngineRig r;
        r.ws.options.SEDasInvalid = 0;
        r.ws.options.ReachabilityFirst = 1;
        r.ws.txtInPathAndFln = dir.path(plan.name + ".nes");
        WholeRomAnalysis rom;
        ASSERT_EQ(analyseWholeRom(r.ws, r.eng, rom), 0);
        ASSERT_EQ(rom.banks.size(), static_cast<std::size_t>(truth.banks));
        const Figures f = measure(truth, rom);
        ASSERT_GT(f.code, 0);
        std::map<std::string, std::pair<int, int>> kinds; // recorded, all
        for (const TruthPointer &p : truth.pointers) {
            auto &k = kinds[p.kind];
            ++k.second;
            k.first += recorded(rom.banks[static_cast<std::size_t>(p.bank)], p);
        }
        int texts = 0;
        for (const TruthInline &d : truth.inlines) {
            const auto &in = rom.banks[static_cast<std::size_t>(d.bank)].model.inlineData;
            texts += std::any_of(in.begin(), in.end(), [&](const InlineData &x) {
                return x.start == d.start && x.end == d.end && x.routine == d.routine;
            });
        }
        std::printf("%s: %.2f%% of %lld code bytes listed as instructions, %.2f%% of %lld data "
                    "bytes; text runs %d of %zu;",
                    plan.name.c_str(), pct(f.codeListed, f.code), f.code, pct(f.dataListed, f.data),
                    f.data, texts, truth.inlines.size());
        for (const auto &[kind, n] : kinds)
            std::printf(" %s %d of %d;", kind.c_str(), n.first, n.second);
        std::printf("\n");
        EXPECT_GE(pct(f.codeListed, f.code), 98.0);
        EXPECT_LE(pct(f.dataListed, f.data), 1.0);
        for (const auto &[kind, n] : kinds)
            EXPECT_GE(pct(n.first, n.second), 95.0) << kind;
        EXPECT_GE(pct(texts, static_cast<long long>(truth.inlines.size())), 95.0);
    }
}

} // namespace
