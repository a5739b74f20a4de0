// procScanPos in listing and scan mode, with operands and comments.
#include "tests/engine/EngineRig.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct DecodeCase {
    const char *expected;
    std::vector<std::uint8_t> bytes;
    int lastByte; // curAddr afterwards, as offset from the start
};

// Decodes bytes placed at `at` in listing mode and returns lineBuf.
std::string decode(EngineRig &r, std::int32_t at, int withComments = 1) {
    // Cleared first, so an address the decoder refuses yields an empty string rather than an
    // earlier line; PastGameEndIsInvalid shows that a refused call leaves lineBuf untouched.
    r.eng.lineBuf.clear();
    // The fourth argument 1 selects listing mode, which writes text into lineBuf;
    // ScanModeMarksCodeMap passes 0 here for scan mode.
    procScanPos(r.ws, r.eng, at, 1, withComments);
    return r.eng.lineBuf;
}

} // namespace

TEST(Decoder, EveryAddressingMode) {
    const DecodeCase cases[] = {
        {"CLC", {0x18}, 0},
        {"ASL A", {0x0A}, 0},
        {"ROR A", {0x6A}, 0},
        {"LDA #$1F", {0xA9, 0x1F}, 1},
        {"STA $10", {0x85, 0x10}, 1},
        {"LDY $10,X", {0xB4, 0x10}, 1},
        {"LDX $10,Y", {0xB6, 0x10}, 1},
        {"LDA ($10,X)", {0xA1, 0x10}, 1},
        {"STA ($10),Y", {0x91, 0x10}, 1},
        {"STA $2006", {0x8D, 0x06, 0x20}, 2},
        {"LDA $0300,Y", {0xB9, 0x00, 0x03}, 2},
        {"LDA $0300,X", {0xBD, 0x00, 0x03}, 2},
        {"CMP #$FF", {0xC9, 0xFF}, 1},
        {"JMP ($FFFC)", {0x6C, 0xFC, 0xFF}, 2},
        {"BRK", {0x00}, 0},
        {"RTS", {0x60}, 0},
        {"RTI", {0x40}, 0},
        {"", {0x02}, 0}, // undefined: no text, no move
    };
    // Each case gets a fresh rig, so labels and code marks from one case cannot carry into the
    // next.
    for (const DecodeCase &c : cases) {
        EngineRig r;
        r.load(RomBuilder(2, 0).at(0x9000, c.bytes));
        EXPECT_EQ(decode(r, 0x9000), c.expected);
        // curAddr is left on the instruction's last byte, not past it: the three-byte STA $2006 at
        // $9000 leaves $9002, and a one-byte CLC leaves $9000.
        EXPECT_EQ(r.eng.curAddr, 0x9000 + c.lastByte) << c.expected;
    }
}

TEST(Decoder, SettingDependentOpcodes) {
    EngineRig r;
    r.load(RomBuilder(2, 0).at(0x9000, {0x00, 0x44, 0xF8}));
    // Raising BRK's size to two makes the decoder take the following byte as its operand, so the
    // text gains $44 and curAddr moves to $9001.
    r.eng.OpSizeTable[0x00] = 2;
    EXPECT_EQ(decode(r, 0x9000), "BRK $44");
    EXPECT_EQ(r.eng.curAddr, 0x9001);
    r.eng.OpSizeTable[0xF8] = 0; // the byte editor may still show it
    EXPECT_EQ(decode(r, 0x9002), "SED");
    // A size of zero still yields the mnemonic, but curAddr does not move off $9002.
    EXPECT_EQ(r.eng.curAddr, 0x9002);
}

TEST(Decoder, TabSpacingKeepsRorSpace) {
    EngineRig r;
    r.load(RomBuilder(2, 0).at(0x9000, {0x0A, 0x6A, 0xA5, 0x05}));
    // With tab spacing, a tab replaces the space between mnemonic and operand for ASL A and LDA
    // $05, while ROR A keeps its space.
    r.ws.options.valTabSpaceCode = 1;
    EXPECT_EQ(decode(r, 0x9000), "ASL\tA");
    EXPECT_EQ(decode(r, 0x9001), "ROR A");
    EXPECT_EQ(decode(r, 0x9002), "LDA\t$05");
}

TEST(Decoder, BranchesLabelsAndComments) {
    EngineRig r;
    r.load(RomBuilder(2, 0)
               .at(0xC0F3, {0xD0, 0x05})
               .at(0xC000, {0xF0, 0x00, 0x60})
               .at(0xC010, {0xD0, 0xFE})
               .at(0xC020, {0xD0, 0x80}));
    // Target $C0F3 + 2 + $05 = $C0FA. The comment's +07 is that target minus the branch's own
    // address, and the branch records a Branch label there.
    EXPECT_EQ(decode(r, 0xC0F3), "BNE LBL_C0FA\t; $C0FA +07");
    EXPECT_EQ(r.eng.curAddr, 0xC0F4);
    EXPECT_EQ(r.eng.labelAt(0xC0FA), LabelKind::Branch);
    EXPECT_EQ(r.eng.branchLabelAt(0xC0FA), 0xC0FA);
    // The (Return) note appears because the byte at the target $C002 is the RTS; with comments
    // off, only the label remains.
    EXPECT_EQ(decode(r, 0xC000), "BEQ LBL_C002\t; $C002 +02 (Return)");
    EXPECT_EQ(decode(r, 0xC000, 0), "BEQ LBL_C002");
    // Offset $FE (-2) lands on the branch itself: $C012 - 2 = $C010, shown as +00. Offset $80 at
    // $C020 gives $C022 - $80 = $BFA2, shown as -7E.
    EXPECT_EQ(decode(r, 0xC010), "BNE LBL_C010\t; $C010 +00");
    EXPECT_EQ(decode(r, 0xC020), "BNE LBL_BFA2\t; $BFA2 -7E");

    r.eng.setLabelAt(0xC0FA, LabelKind::Jump); // a call target stays one
    decode(r, 0xC0F3);
    EXPECT_EQ(r.eng.labelAt(0xC0FA), LabelKind::Jump);

    // With BranchToLabels off, the raw offset byte is printed and the target comment stays; once
    // the map is cleared, no branch label is recorded.
    r.ws.options.BranchToLabels = 0;
    r.eng.clearBranchLabelMap();
    EXPECT_EQ(decode(r, 0xC0F3), "BNE $05\t; $C0FA +07");
    EXPECT_EQ(r.eng.branchLabelAt(0xC0FA), -1);
}

TEST(Decoder, OnePageGameShownAtC000) {
    EngineRig r;
    r.load(RomBuilder(1, 0).at(0x8000,
                               {0x20, 0x00, 0xC1, 0xAD, 0x00, 0xC1, 0x6C, 0xFC, 0xFF, 0xD0, 0x05}));
    // addToThisPos shifts shown addresses by $4000, so the page loaded at $8000 is listed at
    // $C000. The JSR target is recorded as a label at $8100, its internal address, while its text
    // shows $C100. The branch at $8009 reaches $8010, shown as LBL_C010.
    r.eng.addToThisPos = 0x4000;
    EXPECT_EQ(decode(r, 0x8000), "JSR LBL_C100");
    EXPECT_EQ(r.eng.labelAt(0x8100), LabelKind::Jump);
    EXPECT_EQ(decode(r, 0x8003), "LDA $8100");
    EXPECT_EQ(decode(r, 0x8006), "JMP ($BFFC)");
    EXPECT_EQ(decode(r, 0x8009), "BNE LBL_C010\t; $C010 +07");
}

TEST(Decoder, DisplayOffsetOnlyForTargetsInTheProgramWindow) {
    // A one-page game shown at $C000 calling and jumping into RAM: the operand names the RAM
    // address, as the same call in a 32 KB game does.
    EngineRig r;
    r.load(RomBuilder(1, 0).at(0x8000, {0x20, 0xBB, 0x02, 0x4C, 0xBB, 0x02, 0x20, 0x00, 0x80}));
    // The RAM target $02BB is printed unshifted, while the call to $8000 inside the window appears
    // as $C000, both with labels and without.
    r.eng.addToThisPos = 0x4000;
    EXPECT_EQ(decode(r, 0x8000), "JSR LBL_02BB");
    EXPECT_EQ(decode(r, 0x8003), "JMP LBL_02BB");
    EXPECT_EQ(decode(r, 0x8006), "JSR LBL_C000");
    r.ws.options.UseLabels = 0;
    EXPECT_EQ(decode(r, 0x8000), "JSR $02BB");
    EXPECT_EQ(decode(r, 0x8003), "JMP $02BB");
    EXPECT_EQ(decode(r, 0x8006), "JSR $C000");
}

// Offsets are signed bytes added to the address after the two-byte branch at $9000: $7F gives
// $9002 + 127 = $9081, and $80 gives $9002 - 128 = $8F82.
TEST(Decoder, BranchOffsetExtremes) {
    const struct {
        std::uint8_t offset;
        std::int32_t target;
        const char *text;
    } cases[] = {
        {0x7F, 0x9081, "BNE LBL_9081\t; $9081 +81"}, // +127: the farthest forward
        {0x80, 0x8F82, "BNE LBL_8F82\t; $8F82 -7E"}, // -128: the farthest back
        {0xFE, 0x9000, "BNE LBL_9000\t; $9000 +00"}, // to itself
    };
    for (const auto &c : cases) {
        EngineRig r;
        r.load(RomBuilder(2, 0).at(0x9000, {0xD0, c.offset}));
        EXPECT_EQ(decode(r, 0x9000), c.text);
        EXPECT_EQ(r.eng.labelAt(c.target), LabelKind::Branch) << c.text;
        // Whatever the offset, a branch occupies two bytes, so curAddr ends at $9001.
        EXPECT_EQ(r.eng.curAddr, 0x9001) << c.text;
    }
}

TEST(Decoder, JumpToItselfAndLabelsOff) {
    EngineRig r;
    r.load(RomBuilder(2, 0).at(0xC000, {0x4C, 0x00, 0xC0}).at(0xC003, {0x20, 0x00, 0xC1}));
    // With valRepJMPtoSelf set, the self-jump is written as HERE and no label is recorded at
    // $C000; curAddr ends on the JMP's last byte, $C002.
    r.ws.options.valRepJMPtoSelf = 1;
    EXPECT_EQ(decode(r, 0xC000), "JMP HERE\t; Wait for interrupt");
    EXPECT_EQ(r.eng.labelAt(0xC000), LabelKind::None);
    EXPECT_EQ(r.eng.curAddr, 0xC002);
    r.ws.options.valRepJMPtoSelf = 0;
    EXPECT_EQ(decode(r, 0xC000), "JMP LBL_C000\t; Wait for interrupt");
    EXPECT_EQ(r.eng.labelAt(0xC000), LabelKind::Jump);
    // With UseLabels off, the operand is the plain address, and the test expects the wait comment
    // to be gone as well.
    r.ws.options.UseLabels = 0;
    EXPECT_EQ(decode(r, 0xC000), "JMP $C000");
    EXPECT_EQ(decode(r, 0xC003), "JSR $C100");
}

TEST(Decoder, ScanModeMarksCodeMap) {
    EngineRig r;
    r.load(
        RomBuilder(2, 0).at(0x9000, {0x8D, 0x00, 0x20, 0x4C, 0x00, 0x95, 0x20, 0x00, 0x96, 0x02}));
    // Scan mode runs with listing and comments off, and curAddr is set before the call.
    r.eng.curAddr = 0x9000;
    procScanPos(r.ws, r.eng, 0, 0, 0);
    EXPECT_EQ(r.eng.curAddr, 0x9002);
    // STA $2000 covers three bytes, one Start followed by two Operand marks, and the register
    // address gets no label.
    EXPECT_EQ(r.eng.codeAt(0x9000), ByteRole::Start);
    EXPECT_EQ(r.eng.codeAt(0x9001), ByteRole::Operand);
    EXPECT_EQ(r.eng.codeAt(0x9002), ByteRole::Operand);
    EXPECT_EQ(r.eng.labelAt(0x2000), LabelKind::None);
    EXPECT_TRUE(r.eng.lineBuf.empty());
    procScanPos(r.ws, r.eng, 0x9003, 0, 0);
    EXPECT_EQ(r.eng.labelAt(0x9500),
              LabelKind::None); // JMP targets are recorded by the listing pass
    // The JSR at $9006, unlike the JMP before it, records its target $9600 as a Jump label; the
    // undefined byte at $9009 is then marked Data.
    procScanPos(r.ws, r.eng, 0x9006, 0, 0);
    EXPECT_EQ(r.eng.labelAt(0x9600), LabelKind::Jump);
    procScanPos(r.ws, r.eng, 0x9009, 0, 0);
    EXPECT_EQ(r.eng.codeAt(0x9009), ByteRole::Data);
}

TEST(Decoder, PastGameEndIsInvalid) {
    EngineRig r;
    r.load(RomBuilder(2, 0).at(0xFFFA, {0xEA}));
    // lineBuf is seeded with a marker to show that the refused decode writes nothing. The byte at
    // $FFFA is flagged invalid and Data, and curAddr stays put.
    r.eng.lineBuf = "x";
    procScanPos(r.ws, r.eng, 0xFFFA, 1, 1);
    EXPECT_EQ(r.eng.lineBuf, "x");
    EXPECT_EQ(r.eng.curAddr, 0xFFFA);
    EXPECT_EQ(r.eng.invalidAt(0xFFFA), 1);
    EXPECT_EQ(r.eng.codeAt(0xFFFA), ByteRole::Data);
}

TEST(Decoder, StackTrickMakesTheNextByteData) {
    // JSR to a routine that pulls its return address; the byte after the JSR is an argument.
    EngineRig r;
    r.load(RomBuilder(2, 0)
               .at(0xC000, {0x20, 0x00, 0xD0, 0x05})
               .at(0xD000, {0xEA, 0x68})
               .at(0xC100, {0x20, 0x00, 0xD1})
               .at(0xD100, {0x48, 0x68}));
    // With ByteAfterStackTrickJSRInv set, the byte after a JSR whose target pulls from the stack
    // is flagged invalid. The routine at $D100 pushes before it pulls, so its caller's next byte
    // stays valid.
    r.ws.options.ByteAfterStackTrickJSRInv = 1;
    decode(r, 0xC000);
    EXPECT_EQ(r.eng.invalidAt(0xC003), 1);
    decode(r, 0xC100); // PHA first: no trick
    EXPECT_EQ(r.eng.invalidAt(0xC103), 0);
    EXPECT_EQ(checkForStackTrick(r.ws, r.eng, 0xD000), 1);
    EXPECT_EQ(checkForStackTrick(r.ws, r.eng, 0xD100), 0);
}

TEST(Decoder, StackTrickLooksAtTheFirstSixBytesOnly) {
    // A PLA starting at the routine's sixth byte (addr + 5) counts; one at addr + 6 does not.
    EngineRig r;
    // The window is counted in bytes while instructions are stepped by their size. At $D200 a
    // three-byte LDA and a two-byte LDA put the PLA at +5, which counts; at $D300 two three-byte
    // loads push it to +6, which does not.
    r.load(RomBuilder(2, 0)
               .at(0xD000, {0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0x68})
               .at(0xD100, {0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0x68})
               .at(0xD200, {0xAD, 0x00, 0x02, 0xA9, 0x00, 0x68}) // LDA abs, LDA #, PLA at +5
               .at(0xD300, {0xAD, 0x00, 0x02, 0xAD, 0x00, 0x02, 0x68})); // PLA at +6
    EXPECT_EQ(checkForStackTrick(r.ws, r.eng, 0xD000), 1);
    EXPECT_EQ(checkForStackTrick(r.ws, r.eng, 0xD100), 0);
    EXPECT_EQ(checkForStackTrick(r.ws, r.eng, 0xD200), 1);
    EXPECT_EQ(checkForStackTrick(r.ws, r.eng, 0xD300), 0);
}

TEST(Comments, RegistersAndBranchComment) {
    EngineRig r;
    r.load(RomBuilder(2, 0));
    // commentRegisters appends a tab and a comment naming the register when it knows the address;
    // the addresses in the loop below return the text unchanged.
    EXPECT_EQ(commentRegisters(r.ws, 0x2007, "STA $2007"), "STA $2007\t; VRAM I/O Register");
    EXPECT_EQ(commentRegisters(r.ws, 0x4016, "x"), "x\t; Gamepad #1");
    EXPECT_EQ(commentRegisters(r.ws, 0x4002, "x"), "x\t; pAPU Pulse #1 Fine Tune (FT) Register");
    for (std::int32_t a : {0x0007, 0x2008, 0x3000, 0x400D, 0x4018})
        EXPECT_EQ(commentRegisters(r.ws, a, "x"), "x") << a;
    // Without tab comments the separator is a space; setSymbols is called after changing
    // commCoreSymb so that the new symbol is used.
    r.ws.options.valTabComments = 0;
    r.ws.options.commCoreSymb = "//";
    r.ws.options.setSymbols();
    EXPECT_EQ(commentRegisters(r.ws, 0x2000, "x"), "x // PPU1");
}
