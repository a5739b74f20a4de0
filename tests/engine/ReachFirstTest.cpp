// The reachability-first analysis on hand-made games whose code is known by construction:
// each shape below loses reachable code in the default analysis and keeps it with the setting.
#include "tests/engine/EngineRig.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// "code" where the listing has an instruction line starting at addr, "data" where the byte is
// on a data line, "inside" where it lies within an instruction that starts before it. Lines
// run in address order; a byte belongs to the last line starting at or before it.
std::string listedAt(const EngineRig &r, std::int32_t addr) {
    std::int32_t line = -1;
    for (std::int32_t i = 0; i < r.eng.lineCount && r.eng.lineAddrAt(i) <= addr; ++i)
        line = i;
    if (line < 0) return "none";
    const std::string &db = r.ws.options.textDB;
    if (r.eng.lineTextAt(line).substr(0, db.size()) == db) return "data";
    return r.eng.lineAddrAt(line) == addr ? "code" : "inside";
}

struct Shape {
    const char *name;
    RomBuilder game;
    std::vector<std::int32_t> code; // instruction starts a 6502 reaches
    std::vector<std::int32_t> data; // bytes it never runs
};

std::vector<Shape> shapes() {
    std::vector<Shape> s;
    // A call into zero-page code marks its caller invalid, and that spreads back through the
    // straight-line code to the Reset routine.
    // $8000: SEI; JSR $8010; JMP $8004 | $8010: LDA #$01; JSR $0000; STA $0300; RTS
    s.push_back({"call into zero page",
                 RomBuilder(2, 0)
                     .at(0x8000, {0x78, 0x20, 0x10, 0x80, 0x4C, 0x04, 0x80})
                     .at(0x8010, {0xA9, 0x01, 0x20, 0x00, 0x00, 0x8D, 0x00, 0x03, 0x60})
                     .vectors(0x8000, 0x8000, 0x8000),
                 {0x8000, 0x8001, 0x8004, 0x8010, 0x8012, 0x8015, 0x8018},
                 {}});
    // A routine that begins with a JSR right after table bytes has no proper predecessor.
    // $8000: JSR $8013; JMP $8003 | $8010: .db $02,$02,$02 | $8013: JSR $8020; RTS
    // $8020: LDA #$01; RTS
    s.push_back({"routine right after a table",
                 RomBuilder(2, 0)
                     .at(0x8000, {0x20, 0x13, 0x80, 0x4C, 0x03, 0x80})
                     .at(0x8010, {0x02, 0x02, 0x02, 0x20, 0x20, 0x80, 0x60})
                     .at(0x8020, {0xA9, 0x01, 0x60})
                     .vectors(0x8000, 0x8000, 0x8000),
                 {0x8000, 0x8003, 0x8013, 0x8016, 0x8020, 0x8022},
                 {0x8010, 0x8011, 0x8012}});
    // The path goes on after a call into work RAM.
    // $8000: LDA #$00; JSR $02BB; JMP $020D
    s.push_back({"path after a call into RAM",
                 RomBuilder(2, 0)
                     .at(0x8000, {0xA9, 0x00, 0x20, 0xBB, 0x02, 0x4C, 0x0D, 0x02})
                     .vectors(0x8000, 0x8000, 0x8000),
                 {0x8000, 0x8002, 0x8005},
                 {}});
    // Split tables of low and high bytes loaded into the pointer of a JMP (ind); the third
    // entry points at an undefined opcode, which the validity scan refuses.
    // $8000: LDX $76; LDA $8020,X; STA $1B; LDA $8023,X; STA $1C; JMP ($001B)
    // $8020: .db $30,$38,$40 | $8023: .db $80,$80,$80 | $8030, $8038: LDA #n; RTS | $8040: $02
    s.push_back({"split jump table",
                 RomBuilder(2, 0)
                     .at(0x8000, {0xA6, 0x76, 0xBD, 0x20, 0x80, 0x85, 0x1B, 0xBD, 0x23, 0x80, 0x85,
                                  0x1C, 0x6C, 0x1B, 0x00})
                     .at(0x8020, {0x30, 0x38, 0x40, 0x80, 0x80, 0x80})
                     .at(0x8030, {0xA9, 0x01, 0x60})
                     .at(0x8038, {0xA9, 0x02, 0x60})
                     .at(0x8040, {0x02})
                     .vectors(0x8000, 0x8000, 0x8000),
                 {0x8000, 0x800C, 0x8030, 0x8032, 0x8038, 0x803A},
                 {0x8020, 0x8025, 0x8040}});
    // A table of words right after the JMP (ind), loaded with an instruction in between; it
    // ends where the first routine it points to begins.
    // $8000: LDA $FD; ASL A; TAX; LDA $8013,X; STA $00; LDA $8014,X; STA $01; LDA $FF;
    //        JMP ($0000) | $8013: .addr $8019, $801C, $801F | LDA #n; RTS three times
    s.push_back({"word jump table",
                 RomBuilder(2, 0)
                     .at(0x8000, {0xA5, 0xFD, 0x0A, 0xAA, 0xBD, 0x13, 0x80, 0x85, 0x00, 0xBD, 0x14,
                                  0x80, 0x85, 0x01, 0xA5, 0xFF, 0x6C, 0x00, 0x00})
                     .at(0x8013, {0x19, 0x80, 0x1C, 0x80, 0x1F, 0x80, 0xA9, 0x01, 0x60, 0xA9, 0x02,
                                  0x60, 0xA9, 0x03, 0x60})
                     .vectors(0x8000, 0x8000, 0x8000),
                 {0x8000, 0x8010, 0x8019, 0x801C, 0x801F, 0x8021},
                 {0x8013, 0x8014, 0x8015, 0x8016, 0x8017, 0x8018}});
    return s;
}

} // namespace

TEST(ReachabilityFirst, KeepsReachableCodeTheDefaultAnalysisDrops) {
    for (const Shape &s : shapes()) {
        SCOPED_TRACE(s.name);
        EngineRig off;
        ASSERT_EQ(analyseGame(off, s.game, false), 0);
        int lost = 0;
        for (std::int32_t a : s.code)
            lost += listedAt(off, a) == "code" ? 0 : 1;
        EXPECT_GT(lost, 0) << "the default analysis already keeps this shape";

        EngineRig on;
        ASSERT_EQ(analyseGame(on, s.game, true), 0);
        for (std::int32_t a : s.code)
            EXPECT_EQ(listedAt(on, a), "code") << std::hex << a;
        for (std::int32_t a : s.data)
            EXPECT_EQ(listedAt(on, a), "data") << std::hex << a;
    }
}

TEST(ReachabilityFirst, PathsEndWhereNoRouteGoesOn) {
    // Reset: LDA $8020; STA $1B; LDA $8021; STA $1C; JMP ($001B), then bytes that decode:
    // the loads are not indexed, so no table is taken, and its own paths end at the jump.
    // NMI $8030: LDX #$00; BRK; INX; RTI. The target of the pointer, $8040, is never listed.
    // What the default rules list past the jump and the BRK stays listed: the stronger
    // analysis never lists less.
    const RomBuilder game = RomBuilder(2, 0)
                                .at(0x8000, {0xAD, 0x20, 0x80, 0x85, 0x1B, 0xAD, 0x21, 0x80, 0x85,
                                             0x1C, 0x6C, 0x1B, 0x00, 0xA9, 0x02, 0x60})
                                .at(0x8020, {0x40, 0x80})
                                .at(0x8030, {0xA2, 0x00, 0x00, 0xE8, 0x40})
                                .at(0x8040, {0xA9, 0x01, 0x60})
                                .vectors(0x8030, 0x8000, 0x0000);
    const std::pair<std::int32_t, std::pair<const char *, const char *>> rows[] = {
        // address, listed off, listed on
        {0x800A, {"code", "code"}}, // JMP ($001B)
        {0x800D, {"code", "code"}}, // after the jump
        {0x8032, {"code", "code"}}, // BRK
        {0x8033, {"code", "code"}}, // after it
        {0x8040, {"data", "data"}}, // no table, no entry
    };
    EngineRig off, on;
    ASSERT_EQ(analyseGame(off, game, false), 0);
    ASSERT_EQ(analyseGame(on, game, true), 0);
    for (const auto &[a, want] : rows) {
        EXPECT_EQ(listedAt(off, a), want.first) << std::hex << a;
        EXPECT_EQ(listedAt(on, a), want.second) << std::hex << a;
    }
    EXPECT_TRUE(on.eng.tableEntries.empty());
}

TEST(ReachabilityFirst, NoCodeBelow8000StillRefusesCallsIntoRam) {
    // Reset: SEI; JSR $0000; JMP $8004 - the user has said no code lives below $8000.
    const RomBuilder game = RomBuilder(2, 0)
                                .at(0x8000, {0x78, 0x20, 0x00, 0x00, 0x4C, 0x04, 0x80})
                                .vectors(0x8000, 0x8000, 0x8000);
    for (Flag below : {0, 1}) {
        EngineRig r;
        r.ws.options.NoCodeBelow8000 = below;
        ASSERT_EQ(analyseGame(r, game, true), 0);
        EXPECT_EQ(listedAt(r, 0x8001), below ? "data" : "code");
    }
}
