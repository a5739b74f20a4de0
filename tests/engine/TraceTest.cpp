// The trace, its abandon rules and ThreadBurn; the linear scan.
#include "tests/engine/EngineRig.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// What the driver does before the trace: the eight descending validity passes.
void validityPasses(EngineRig &r) {
    r.eng.OpSizeTable[0xF8] = 0;
    const std::int32_t end = r.ws.game.gameEnd;
    for (std::int32_t a = end; a >= 0x8000; --a)
        procScanPosValid(r.ws, r.eng, a);
    for (int pass = 1; pass <= 7; ++pass)
        for (std::int32_t a = end + 1; a >= 0x8000; --a)
            procScanPosValid(r.ws, r.eng, a);
}

// CodeMap roles as their values: 1 data, 4 instruction start, 5 operand.
std::vector<int> codeMap(const EngineRig &r, std::int32_t from, int count) {
    std::vector<int> out;
    for (int k = 0; k < count; ++k)
        out.push_back(static_cast<int>(r.eng.codeAt(from + k)));
    return out;
}

} // namespace

TEST(Trace, ResetEndingInJumpToItself) {
    EngineRig r;
    // SEI; JSR $C010; JMP $C004 | $C010: LDA #$00; RTS
    r.load(RomBuilder(2, 0)
               .at(0xC000, {0x78, 0x20, 0x10, 0xC0, 0x4C, 0x04, 0xC0})
               .at(0xC010, {0xA9, 0x00, 0x60})
               .vectors(0xC010, 0xC000, 0x0000));
    validityPasses(r);
    EXPECT_EQ(procTrace(r.ws, r.eng), 0);
    EXPECT_EQ(r.eng.traceFailed, 0);
    EXPECT_EQ(codeMap(r, 0xC000, 8), (std::vector<int>{4, 4, 5, 5, 4, 5, 5, 1}));
    EXPECT_EQ(codeMap(r, 0xC010, 4), (std::vector<int>{4, 5, 4, 1}));
    EXPECT_EQ(r.eng.labelAt(0xC004), LabelKind::Jump);
    EXPECT_EQ(r.eng.labelAt(0xC010), LabelKind::Jump);
    EXPECT_EQ(r.eng.codeAt(0x8000), ByteRole::Data);
    EXPECT_EQ(r.ws.status.line(0), "Tracing from Vectors...");
}

TEST(Trace, RunningPastTheProgramEnd) {
    // NOP; BNE back, the last instruction before the vectors falls through into them.
    for (int stop : {1, 0}) {
        EngineRig r;
        r.ws.options.StopTraceOnEnd = static_cast<Flag>(stop);
        r.load(RomBuilder(2, 0).at(0xFFF7, {0xEA, 0xD0, 0xFD}).vectors(0xFFF7, 0xFFF7, 0));
        validityPasses(r);
        EXPECT_EQ(procTrace(r.ws, r.eng), stop);
        EXPECT_EQ(r.eng.traceFailed, stop);
        EXPECT_EQ(r.ws.status.line(0), "Error during trace: End of file reached.");
    }
}

TEST(Trace, InvalidOpcodesAbandonOrCount) {
    // Three threads, each a JSR followed by an undefined byte.
    RomBuilder b(2, 0);
    b.at(0xC000, {0x20, 0x20, 0xC0, 0x02})
        .at(0xC010, {0x20, 0x20, 0xC0, 0x02})
        .at(0xC020, {0x60})
        .at(0xC030, {0x20, 0x20, 0xC0, 0x02})
        .vectors(0xC010, 0xC000, 0xC030);
    {
        EngineRig r;
        r.load(b);
        validityPasses(r);
        EXPECT_EQ(procTrace(r.ws, r.eng), 0);
        EXPECT_EQ(r.ws.status.line(1),
                  "Initial trace complete. 3 threads stopped due to invalid opcodes");
        EXPECT_EQ(r.ws.status.line(0), "ThreadBurn complete - Broken thread endings removed");
    }
    {
        EngineRig r;
        r.ws.options.UseThreadBurn = 0;
        r.load(b);
        validityPasses(r);
        EXPECT_EQ(procTrace(r.ws, r.eng), 0);
        EXPECT_EQ(r.ws.status.line(0),
                  "Initial trace complete. 3 threads stopped due to invalid opcodes");
    }
    {
        EngineRig r;
        r.ws.options.StopTraceOnInvalidOp = 1;
        r.load(b);
        validityPasses(r);
        EXPECT_EQ(procTrace(r.ws, r.eng), 1);
        EXPECT_EQ(r.eng.traceFailed, 1);
        EXPECT_EQ(r.ws.status.line(0), "Error during trace - Invalid opcode found @ $C003.");
    }
}

TEST(Trace, ThreadBurnTurnsTheRunIntoDataBackToTheBranch) {
    EngineRig r;
    // BNE +0; LDA #$01; INX; then a byte no instruction may start at.
    r.load(RomBuilder(2, 0)
               .at(0xC000, {0xD0, 0x00, 0xA9, 0x01, 0xE8, 0xEA})
               .vectors(0xC000, 0xC000, 0));
    r.eng.setInvalidAt(0xC005, 1);
    EXPECT_EQ(procTrace(r.ws, r.eng), 0);
    EXPECT_EQ(codeMap(r, 0xC000, 6), (std::vector<int>{4, 5, 1, 5, 1, 1}));
    EXPECT_EQ(r.ws.status.line(1),
              "Initial trace complete. 1 threads stopped due to invalid opcodes");
}

TEST(Trace, CallsAndJumpsOutOfTheImage) {
    EngineRig r;
    // JSR $0300 ends the thread; the NMI routine: NOP; JMP ($0200) continues; JMP $0400.
    r.load(RomBuilder(2, 0)
               .at(0xC000, {0x20, 0x00, 0x03, 0xEA})
               .at(0xC010, {0xEA, 0x6C, 0x00, 0x02, 0xEA, 0x4C, 0x00, 0x04})
               .vectors(0xC010, 0xC000, 0));
    validityPasses(r);
    EXPECT_EQ(procTrace(r.ws, r.eng), 0);
    EXPECT_EQ(r.eng.codeAt(0xC003), ByteRole::Data);
    EXPECT_EQ(r.eng.labelAt(0x0300), LabelKind::None);
    EXPECT_EQ(codeMap(r, 0xC010, 8), (std::vector<int>{4, 4, 5, 5, 4, 4, 5, 5}));
    EXPECT_EQ(r.eng.labelAt(0x0400), LabelKind::Jump);
}

TEST(Trace, LabelPrecedenceAndNoIrqVector) {
    EngineRig r;
    // Reset: JSR $C010; BEQ $C010; RTS.  IRQ-only code at $C020 is left as data when unused.
    r.load(RomBuilder(2, 0)
               .at(0xC000, {0x20, 0x10, 0xC0, 0xF0, 0x0B, 0x60})
               .at(0xC010, {0x60})
               .at(0xC020, {0xEA, 0x60})
               .vectors(0xC000, 0xC000, 0xC020));
    r.ws.options.NoIrqVector = 1;
    validityPasses(r);
    EXPECT_EQ(procTrace(r.ws, r.eng), 0);
    EXPECT_EQ(r.eng.labelAt(0xC010), LabelKind::Jump);
    EXPECT_EQ(r.eng.codeAt(0xC020), ByteRole::Data);
    r.ws.options.NoIrqVector = 0;
    EXPECT_EQ(procTrace(r.ws, r.eng), 0);
    EXPECT_EQ(r.eng.codeAt(0xC020), ByteRole::Start);
}

TEST(Trace, VectorsIntoRamStartNoThread) {
    EngineRig r;
    r.load(RomBuilder(2, 0).fillPrg(0xEA).vectors(0x0000, 0x0300, 0x7FFF));
    validityPasses(r);
    EXPECT_EQ(procTrace(r.ws, r.eng), 0);
    for (std::int32_t a : {0x8000, 0x9000, 0xFFF9})
        EXPECT_EQ(r.eng.codeAt(a), ByteRole::Data) << a;
}

TEST(Trace, EntryPointsFromOutsideAreTracedLikeVectors) {
    EngineRig r;
    // Reset: JMP to itself. $C010 is reached by nothing the vectors lead to; $0300 is RAM and
    // $FFF0 lies past the program end.
    r.load(RomBuilder(2, 0)
               .at(0xC000, {0x4C, 0x00, 0xC0})
               .at(0xC010, {0xA9, 0x01, 0x60})
               .vectors(0xC000, 0xC000, 0x0000));
    validityPasses(r);
    r.eng.entryPoints = {0xC010, 0x0300};
    EXPECT_EQ(procTrace(r.ws, r.eng), 0);
    EXPECT_EQ(codeMap(r, 0xC010, 4), (std::vector<int>{4, 5, 4, 1}));
    r.eng.entryPoints.clear();
    EXPECT_EQ(procTrace(r.ws, r.eng), 0);
    EXPECT_EQ(codeMap(r, 0xC010, 4), (std::vector<int>{1, 1, 1, 1}));
}

TEST(LinearScan, DataBeforeTheFirstLabel) {
    EngineRig r;
    // $8000-$80FF: a table that would decode; JMP $8104; RTS; NOP; NOP; BNE $8105; RTS.
    RomBuilder b(2, 0);
    b.fillPrg(0x60)
        .at(0x8000, std::vector<std::uint8_t>(0x100, 0xA9))
        .at(0x8100, {0x4C, 0x04, 0x81, 0x60, 0xEA, 0xEA, 0xD0, 0xFD, 0x60})
        .vectors(0xC000, 0xC000, 0xC000);
    r.load(b);
    validityPasses(r);
    procLinearScan(r.ws, r.eng);
    EXPECT_EQ(r.eng.labelAt(0x8104), LabelKind::None); // a JMP target is not a first label
    EXPECT_EQ(r.eng.firstLabelPosition, 0x8105);
    EXPECT_EQ(r.eng.invalidAt(0x8000), 1);
    EXPECT_EQ(r.eng.codeAt(0x80FF), ByteRole::Data);
    EXPECT_EQ(r.eng.codeAt(0x8104), ByteRole::Data);
    EXPECT_EQ(r.eng.codeAt(0x8105), ByteRole::Start);
}

TEST(LinearScan, NothingTurnsIntoDataWhenCodeStartsAt8000OrNoLabelExists) {
    {
        EngineRig r;
        r.load(RomBuilder(2, 0).fillPrg(0x60).vectors(0x8000, 0x8000, 0x8000));
        validityPasses(r);
        procLinearScan(r.ws, r.eng);
        EXPECT_EQ(r.eng.firstLabelPosition, 0x8000);
        EXPECT_EQ(r.eng.codeAt(0x8000), ByteRole::Start);
    }
    {
        EngineRig r;
        r.load(RomBuilder(2, 0).fillPrg(0x60).vectors(0x0300, 0x0300, 0x0300));
        validityPasses(r);
        procLinearScan(r.ws, r.eng);
        EXPECT_EQ(r.eng.firstLabelPosition, -1);
        EXPECT_EQ(r.eng.codeAt(0x8000), ByteRole::Start);
        EXPECT_EQ(r.eng.invalidAt(0x8000), 0);
    }
    {
        // A one-page game: vectors compare as read ($C000 and up), labels are folded.
        EngineRig r;
        r.load(RomBuilder(1, 0)
                   .fillPrg(0x60)
                   .at(0x9000, {0xD0, 0x00})
                   .vectors(0xC000, 0xC000, 0xC000));
        validityPasses(r);
        procLinearScan(r.ws, r.eng);
        EXPECT_EQ(r.eng.firstLabelPosition, 0x9002);
    }
}
