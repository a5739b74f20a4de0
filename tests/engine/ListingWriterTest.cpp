// procWrite layouts, blank lines and labels, from hand-made engine state.
#include "tests/engine/EngineRig.h"

#include <sys/stat.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// One hand-made listing line; write() puts its opcode byte into the ROM and gives the model its
// role and label kind, so the writer sees the same state the analysis would leave.
struct Line {
    std::int32_t addr;
    std::string text;
    std::uint8_t opcode; // byte at addr (RTS, JMP ... decide blank lines)
    std::uint8_t code;   // ByteRole's value: 1 data, 4 instruction
    std::uint8_t label;  // LabelKind's value: 0 none, 1 branch, 2 jump
    // When set, write() also registers a branch label at addr through setBranchLabelAt, apart from
    // the model's label kind; the blank-line rule before branch targets reads this.
    bool branchTarget = false;
};

// A 32 KB game with Reset at $D000 whose listing is exactly `lines`.
std::vector<std::string> write(EngineRig &r, const std::vector<Line> &lines, int pages = 2,
                               std::uint16_t reset = 0xD000, std::uint16_t nmi = 0xE000) {
    // The IRQ vector is 0, so it names no listed line.
    RomBuilder b(pages, 0);
    b.vectors(nmi, reset, 0);
    r.load(b);
    // With no header, the split listing holds only the lines given, so a test can compare the
    // whole output.
    r.ws.options.valIncludeHeader = 0;
    // Starts the model fresh, so the only roles and labels are the ones set below.
    r.eng.model.reset(0x8000, 0x8000);
    std::int32_t i = 0;
    for (const Line &l : lines) {
        // Blank-line choices read the ROM byte at the line's address, not the line's text, so the
        // byte must be placed.
        r.ws.game.setRom(r.ws.game.retRomIndex(l.addr), l.opcode);
        r.eng.setLineAddrAt(i, l.addr);
        r.eng.setLineText(i, l.text);
        const ByteRole role = static_cast<ByteRole>(l.code);
        r.eng.model.setRole(l.addr, role, role, Provenance::VectorTrace);
        r.eng.model.setLabel(l.addr, static_cast<LabelKind>(l.label));
        if (l.branchTarget) r.eng.setBranchLabelAt(l.addr);
        ++i;
    }
    // Only indexes below lineCount are written; entries set past it by a test stay outside the
    // listing.
    r.eng.lineCount = i;
    // procWrite returns 0 when the listing was written and 1 when it failed.
    EXPECT_EQ(procWrite(r.ws, r.eng), 0);
    return splitCrLf(r.listing());
}

using Lines = std::vector<std::string>;

} // namespace

TEST(ListingWriter, SameLineLabelsAndAlignment) {
    const std::vector<Line> lines = {{0xC000, "SEI", 0x78, 4, 2}, {0xC001, "CLD", 0xD8, 4, 0}};
    {
        EngineRig r;
        // A jump label (kind 2) goes on its line as "LBL_C000: ", and an unlabelled line gets one
        // tab after its address.
        EXPECT_EQ(write(r, lines), (Lines{"C000: LBL_C000: SEI", "C001: \tCLD"}));
    }
    {
        EngineRig r;
        r.ws.options.valAssumeSimpleEditor = 1;
        EXPECT_EQ(write(r, lines), (Lines{"C000: LBL_C000: SEI", "C001: \t\tCLD"}));
    }
    // A simple editor gets tabs up to the labelled column, at most four.
    for (const auto &c :
         {std::pair<int, const char *>{4, "C001: \t\t\tCLD"}, {2, "C001: \t\t\t\tCLD"}}) {
        // "LBL_C000: " is 10 characters: tab size 4 takes three tabs to pass it, and tab size 2
        // would need five, so it is held at four.
        EngineRig r;
        r.ws.options.valAssumeSimpleEditor = 1;
        r.ws.options.TabSize = static_cast<std::int16_t>(c.first);
        EXPECT_EQ(write(r, lines), (Lines{"C000: LBL_C000: SEI", c.second}));
    }
    {
        EngineRig r;
        r.ws.options.valSeperateLines = 1;
        // A label on its own line keeps its trailing space, and each address is followed by a tab
        // instead of a space.
        EXPECT_EQ(write(r, lines), (Lines{"LBL_C000: ", "C000:\tSEI", "C001:\tCLD"}));
    }
    {
        EngineRig r;
        r.ws.options.valSeperateLines = 1;
        r.ws.options.valTabSpaceCode = 1;
        r.ws.options.labelPrefix = "LABEL.";
        r.ws.options.setAsterixBeforeLabels(1);
        r.ws.options.setColonAfterLabels(0);
        // With tab-spaced code, the label line ends in a tab; the asterisk, prefix and missing
        // colon all come from the options set above.
        EXPECT_EQ(write(r, lines), (Lines{"*LABEL.C000\t", "C000:\tSEI", "C001:\tCLD"}));
    }
}

TEST(ListingWriter, LeadTabWithoutLabelsOrAddresses) {
    for (int simple : {0, 1}) {
        EngineRig r;
        r.ws.options.UseLabels = 0;
        r.ws.options.valIncludeAddress = 0;
        r.ws.options.valTabNonLabels = 1;
        r.ws.options.valAssumeSimpleEditor = static_cast<Flag>(simple);
        // Neither mode adds an address or a label, so each line is one tab and its text, even the
        // SEI that has a jump label.
        EXPECT_EQ(write(r, {{0xC000, "SEI", 0x78, 4, 2}, {0xC001, "CLD", 0xD8, 4, 0}}),
                  (Lines{"\tSEI", "\tCLD"}));
    }
}

TEST(ListingWriter, AddressWidthsAndOnePageOffset) {
    // In a one-page game, line addresses at $8000 are printed at $C000 by default; addrLen pads
    // them with zeros to 4, 6 or 8 digits.
    const std::vector<Line> lines = {{0x8000, "SEI", 0x78, 4, 2}, {0x8001, "CLD", 0xD8, 4, 0}};
    const struct {
        int len;
        Lines expected;
    } cases[] = {
        {4, {"C000: LBL_C000: SEI", "C001: \tCLD"}},
        {6, {"00C000: LBL_C000: SEI", "00C001: \tCLD"}},
        {8, {"0000C000: LBL_C000: SEI", "0000C001: \tCLD"}},
    };
    for (const auto &c : cases) {
        EngineRig r;
        r.ws.options.addrLen = static_cast<std::int16_t>(c.len);
        EXPECT_EQ(write(r, lines, 1, 0xC000), c.expected);
    }
    EngineRig shown8000;
    // This option prints the same lines at $8000, which also changes the label names.
    shown8000.ws.options.valAddrStart16k = 1;
    EXPECT_EQ(write(shown8000, lines, 1, 0xC000), (Lines{"8000: LBL_8000: SEI", "8001: \tCLD"}));
}

TEST(ListingWriter, BlankLinesAfterReturnsAndJumps) {
    // RTS, then a line that a conditional branch targets.
    const std::vector<Line> beforeBranch = {{0xC000, "RTS", 0x60, 4, 0},
                                            {0xC001, "INX", 0xE8, 4, 1, true},
                                            {0xC002, "BNE LBL_C001", 0xD0, 4, 0}};
    {
        EngineRig r;
        // By default an RTS gets no blank line when the next line is a branch target.
        EXPECT_EQ(write(r, beforeBranch),
                  (Lines{"C000: \tRTS", "C001: LBL_C001: INX", "C002: \tBNE LBL_C001"}));
    }
    {
        EngineRig r;
        r.ws.options.valNoBlankIfBeforeBranch = 0;
        EXPECT_EQ(write(r, beforeBranch),
                  (Lines{"C000: \tRTS", "", "C001: LBL_C001: INX", "C002: \tBNE LBL_C001"}));
    }
    {
        // A JMP before a call target: one blank line, not two.
        EngineRig r;
        // JMP ends a route and the next line has a jump label, which gives one blank line, not
        // two; the last RTS also gets its blank line.
        EXPECT_EQ(write(r, {{0xC000, "JMP LBL_C000", 0x4C, 4, 2}, {0xC003, "RTS", 0x60, 4, 2}}),
                  (Lines{"C000: LBL_C000: JMP LBL_C000", "", "C003: LBL_C003: RTS", ""}));
    }
    {
        // A data byte $60 is not a return.
        EngineRig r;
        // The byte $60 with role 1 is data, so only the RTS whose role is instruction gets a blank
        // line.
        EXPECT_EQ(write(r, {{0xC000, ".db $60", 0x60, 1, 0}, {0xC001, "RTS", 0x60, 4, 0}}),
                  (Lines{"C000: \t.db $60", "C001: \tRTS", ""}));
    }
}

TEST(ListingWriter, LastLineHasNoNextLine) {
    // A stale address past the last line must not count as the next line.
    EngineRig r;
    // Index 1 is past the one line write() sets up; if it were read as the next line, the branch
    // label there would remove the blank line after RTS.
    r.eng.setLineAddrAt(1, 0xC001);
    r.eng.setBranchLabelAt(0xC001);
    EXPECT_EQ(write(r, {{0xC000, "RTS", 0x60, 4, 0}}), (Lines{"C000: \tRTS", ""}));
}

TEST(ListingWriter, BlankLinesBeforeLabels) {
    const std::vector<Line> lines = {
        {0xC000, "INX", 0xE8, 4, 1}, {0xC001, "INX", 0xE8, 4, 1}, {0xC002, "INY", 0xC8, 4, 2}};
    {
        EngineRig r;
        // Branch labels (kind 1) get no blank line before them by default, while a jump label
        // (kind 2) gets one.
        EXPECT_EQ(write(r, lines),
                  (Lines{"C000: LBL_C000: INX", "C001: LBL_C001: INX", "", "C002: LBL_C002: INY"}));
    }
    {
        EngineRig r;
        r.ws.options.NoBlankWithBranchLabel = 0;
        EXPECT_EQ(write(r, lines), (Lines{"C000: LBL_C000: INX", "", "C001: LBL_C001: INX", "",
                                          "C002: LBL_C002: INY"}));
    }
    {
        EngineRig r;
        r.ws.options.BranchToLabels = 0;
        // With branch targets unlabelled, C000 and C001 print bare, and the blank line before the
        // jump label stays.
        EXPECT_EQ(write(r, lines),
                  (Lines{"C000: \tINX", "C001: \tINX", "", "C002: LBL_C002: INY"}));
    }
}

TEST(ListingWriter, VectorLabels) {
    // Reset at $C000 and NMI at $C001; an address label wins over a vector name.
    const std::vector<Line> lines = {
        {0xBFFF, "NOP", 0xEA, 4, 0}, {0xC000, "SEI", 0x78, 4, 0}, {0xC001, "CLD", 0xD8, 4, 2}};
    {
        EngineRig r;
        // Reset at $C000 is named LBL_vRST and followed by a tab. The jump label at $C001 wins
        // over the NMI name, and a blank line comes before each labelled line.
        EXPECT_EQ(write(r, lines, 2, 0xC000, 0xC001),
                  (Lines{"BFFF: \tNOP", "", "C000: LBL_vRST:\tSEI", "", "C001: LBL_C001: CLD"}));
    }
    {
        EngineRig r;
        r.ws.options.valSeperateLines = 1;
        EXPECT_EQ(
            write(r, lines, 2, 0xC000, 0xC001),
            (Lines{"BFFF:\tNOP", "LBL_vRST:", "", "C000:\tSEI", "", "LBL_C001: ", "C001:\tCLD"}));
    }
    {
        EngineRig r;
        r.ws.options.valVectorsAsLabels = 0;
        // With vectors unnamed, $C000 gets neither a label nor a blank line before it.
        EXPECT_EQ(write(r, lines, 2, 0xC000, 0xC001),
                  (Lines{"BFFF: \tNOP", "C000: \tSEI", "", "C001: LBL_C001: CLD"}));
    }
}

TEST(Labels, Precedence) {
    EngineRig r;
    RomBuilder b(2, 0);
    b.vectors(0xC000, 0xC000, 0xC000);
    r.load(b);
    r.eng.setLineAddrAt(0, 0xC000);
    // IsALabel gives -2 for Reset, -3 for NMI, -4 for IRQ, -1 for no label, and the address for a
    // model label.
    EXPECT_EQ(IsALabel(r.ws, r.eng, 0), -2); // Reset wins over NMI and IRQ
    r.ws.game.resetVector = 0xD000;
    EXPECT_EQ(IsALabel(r.ws, r.eng, 0), -3);
    r.ws.game.nmiVector = 0xD000;
    EXPECT_EQ(IsALabel(r.ws, r.eng, 0), -4);
    r.ws.options.NoIrqVector = 1;
    EXPECT_EQ(IsALabel(r.ws, r.eng, 0), -1);
    r.eng.model.setLabel(0xC000, LabelKind::Branch);
    // A branch label counts only while BranchToLabels is on; a jump label counts either way.
    EXPECT_EQ(IsALabel(r.ws, r.eng, 0), 0xC000);
    r.ws.options.BranchToLabels = 0;
    EXPECT_EQ(IsALabel(r.ws, r.eng, 0), -1);
    r.eng.model.setLabel(0xC000, LabelKind::Jump);
    EXPECT_EQ(IsALabel(r.ws, r.eng, 0), 0xC000);
}

TEST(Labels, OnePageVectorsMatchFoldedLines) {
    // Line addresses of a one-page game are folded; a vector written as $Cxxx or $8xxx names the
    // line.
    for (std::uint16_t v : {std::uint16_t{0xC005}, std::uint16_t{0x8005}}) {
        EngineRig r;
        r.load(RomBuilder(1, 0).vectors(0x0000, v, 0x0000));
        r.eng.setLineAddrAt(0, 0x8005);
        // Both spellings of the vector match the line at $8005.
        EXPECT_EQ(IsALabel(r.ws, r.eng, 0), -2) << v;
    }
}

TEST(ListingWriter, UnwritableListingIsReported) {
    EngineRig r;
    // A directory at the listing's path makes the file impossible to open.
    ASSERT_EQ(::mkdir(r.listingPath().c_str(), 0755), 0); // a directory stands where the file goes
    r.load(RomBuilder(2, 0));
    r.eng.setLineAddrAt(0, 0xC000);
    r.eng.setLineText(0, "NOP");
    r.eng.lineCount = 1;
    EXPECT_EQ(procWrite(r.ws, r.eng), 1);
    EXPECT_EQ(r.ws.status.line(0).rfind("Attempt failed: ", 0), 0u);
    // A failed write must not also post a completion message in the first three status lines.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(r.ws.status.line(k).find("Complete. "), std::string::npos);
}
