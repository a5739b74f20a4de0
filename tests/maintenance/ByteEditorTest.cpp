#include "maintenance/ByteEditor.h"
#include "core/FileIo.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unwritable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace orvane;
using orvane::test::RomBuilder;
using orvane::test::TempDir;

namespace {

std::string hex(int v, const char *fmt = "%X") {
    char buf[16];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

struct Fixture {
    TempDir tmp;
    Workspace ws;
    Engine eng;
    std::unique_ptr<ByteEditor> ed;
    std::string path;

    // Writes the game, opens the editor on it and expects it to open.
    ByteEditor &open(const RomBuilder &b) {
        path = b.write(tmp.path("game.nes"));
        ws.txtInPathAndFln = path;
        ed = std::make_unique<ByteEditor>(ws, eng);
        EXPECT_EQ(ed->Form_Load(), 0);
        return *ed;
    }
    ByteEditor &list(const std::string &start) {
        ed->txtStartPos_Change(start);
        EXPECT_TRUE(ed->cmdListEnabled()) << start;
        ed->cmdList_Click();
        return *ed;
    }
};

// A 32 KB game: LDA #$1F / JSR $8000 / NOP / undefined $FF / JMP $8000 from $8000.
RomBuilder game32(std::uint16_t reset = 0x8000) {
    return RomBuilder(2, 1)
        .at(0x8000, {0xA9, 0x1F, 0x20, 0x00, 0x80, 0xEA, 0xFF, 0x4C, 0x00, 0x80, 0x60, 0x02, 0x03})
        .vectors(0x8000, reset, 0x8000);
}

} // namespace

TEST(ByteEditor, OpensAtTheResetVector) {
    Fixture f;
    ByteEditor &ed = f.open(game32());
    EXPECT_EQ(ed.txtStartPos(), "8000");
    EXPECT_EQ(ed.editPos(), 0x8000);
    EXPECT_TRUE(ed.cmdListEnabled());
    const char *bytes[] = {"A9", "1F", "20", "00", "80", "EA", "FF", "4C", "00", "80", "60", "02"};
    for (int k = 0; k < ByteEditor::kBytes; ++k) {
        EXPECT_EQ(ed.lblPos(k), hex(0x8000 + k));
        EXPECT_EQ(ed.txt1stByte(k), bytes[k]);
        EXPECT_EQ(ed.byteBackground(k), ByteEditor::kWhite);
    }
    EXPECT_EQ(ed.txtListInstr(), "LDA #$1F");
}

TEST(ByteEditor, InstructionTextAtEachPosition) {
    const struct {
        const char *start;
        const char *text;
    } cases[] = {
        {"8000", "LDA #$1F"}, {"8002", "JSR LBL_8000"}, {"8005", "NOP"},
        {"8006", "Invalid"},  {"8001", "Invalid"}, // $1F is no instruction
        {"800A", "RTS"},
    };
    Fixture f;
    f.open(game32());
    for (const auto &c : cases)
        EXPECT_EQ(f.list(c.start).txtListInstr(), c.text) << c.start;

    f.ws.options.valTabSpaceCode = 1;
    EXPECT_EQ(f.list("8000").txtListInstr(), "LDA\t#$1F");
}

TEST(ByteEditor, OnePageGameAtC000) {
    // JSR $C010 at $C004 (a NOP before it, an RTS at the target); at $C008 a JSR into the stack
    // page.
    Fixture f;
    ByteEditor &ed = f.open(
        RomBuilder(1, 1)
            .prg(0, {0, 1, 2, 0xEA, 0x20, 0x10, 0xC0, 0xEA, 0x20, 0x00, 0x01, 11, 12, 13, 14, 15})
            .at(0xC010, {0x60})
            .vectors(0xC000, 0xC004, 0xC000));
    EXPECT_EQ(f.ws.game.prgBase, 0xC000);
    EXPECT_EQ(ed.txtStartPos(), "C004");
    const char *bytes[] = {"20", "10", "C0", "EA", "20", "00", "01", "0B", "0C", "0D", "0E", "0F"};
    for (int k = 0; k < ByteEditor::kBytes; ++k) {
        EXPECT_EQ(ed.lblPos(k), hex(0xC004 + k));
        EXPECT_EQ(ed.txt1stByte(k), bytes[k]);
    }
    // Checked and decoded at the same position, and named as the listing of this game names it.
    EXPECT_EQ(ed.txtListInstr(), "JSR LBL_C010");
    EXPECT_EQ(f.list("C008").txtListInstr(), "Invalid");
    EXPECT_EQ(f.eng.addToThisPos, 0) << "the engine's display offset is left as it was";
}

TEST(ByteEditor, CallIntoRamKeepsItsAddress) {
    // Shown at $C000, but a call into RAM names the RAM address, as the listing does.
    Fixture f;
    ByteEditor &ed = f.open(RomBuilder(1, 1)
                                .at(0xC004, {0x20, 0xBB, 0x02, 0x4C, 0xBB, 0x02})
                                .vectors(0xC000, 0xC004, 0xC000));
    EXPECT_EQ(ed.txtListInstr(), "JSR LBL_02BB");
    EXPECT_EQ(f.list("C007").txtListInstr(), "JMP LBL_02BB");
}

TEST(ByteEditor, OpcodeSizesFollowTheCurrentSettings) {
    // The same bytes give the same text before and after a disassembly run changed the table.
    Fixture f;
    f.open(game32().at(0x8000, {0xF8, 0x00, 0x44, 0xEA}));
    EXPECT_EQ(f.list("8000").txtListInstr(), "Invalid") << "SED is no instruction by default";
    EXPECT_EQ(f.list("8001").txtListInstr(), "BRK");
    f.ws.options.SEDasInvalid = 0;
    f.ws.options.valBRKas1byte = 0;
    EXPECT_EQ(f.list("8000").txtListInstr(), "SED");
    ByteEditor &ed = f.list("8001");
    EXPECT_EQ(ed.txtListInstr(), "BRK $44");
    ed.cmdNextOp_Click();
    EXPECT_EQ(ed.editPos(), 0x8003) << "a two-byte BRK is stepped over whole";
}

TEST(ByteEditor, MovesStayWithinTheProgram) {
    Fixture f;
    ByteEditor &ed = f.open(game32().at(0xFFF8, {0xAD})); // LDA $xxxx two bytes from the top

    ed.cmdDecPos_Click();
    EXPECT_EQ(ed.editPos(), 0x8000) << "- 1 byte at prgBase";
    ed.cmdNextOp_Click();
    EXPECT_EQ(ed.editPos(), 0x8002) << "LDA # is two bytes";
    ed.cmdNextOp_Click();
    EXPECT_EQ(ed.editPos(), 0x8005) << "JSR is three";
    ed.cmdNextOp_Click();
    EXPECT_EQ(ed.editPos(), 0x8006) << "NOP is one";
    ed.cmdNextOp_Click();
    EXPECT_EQ(ed.editPos(), 0x8007) << "undefined opcode: one byte";
    ed.cmdIncPos_Click();
    ed.cmdDecPos_Click();
    ed.cmdDecPos_Click();
    EXPECT_EQ(ed.editPos(), 0x8006);
    EXPECT_EQ(ed.txtStartPos(), "8000") << "moves leave the start box alone";

    f.list("8001"); // $1F: marked invalid
    ed.cmdNextOp_Click();
    EXPECT_EQ(ed.editPos(), 0x8002);

    f.list("FFF8");
    ed.cmdNextOp_Click();
    EXPECT_EQ(ed.editPos(), 0xFFF9);
    ed.cmdIncPos_Click();
    EXPECT_EQ(ed.editPos(), 0xFFF9) << "+ 1 byte at $FFF9";

    ed.cmdUsevRst_Click();
    EXPECT_EQ(ed.editPos(), 0x8000);
}

TEST(ByteEditor, ResetVectorOutsideTheProgramOpensAtTheNearestBound) {
    const struct {
        RomBuilder rom;
        std::int32_t pos;
        const char *start;
    } cases[] = {
        {RomBuilder(2, 0), 0x8000, "0"},                          // blank game
        {RomBuilder(2, 0).vectors(0, 0x0300, 0), 0x8000, "300"},  // into RAM
        {RomBuilder(2, 0).vectors(0, 0xFFFC, 0), 0xFFF9, "FFFC"}, // into the vectors
        {RomBuilder(1, 0).vectors(0, 0xC000, 0).prg(0, {0xEA}), 0xC000, "C000"},
    };
    for (const auto &c : cases) {
        Fixture f;
        ByteEditor &ed = f.open(c.rom);
        EXPECT_EQ(ed.editPos(), c.pos) << c.start;
        EXPECT_EQ(ed.txtStartPos(), c.start);
        EXPECT_EQ(ed.cmdListEnabled(), c.pos == 0xC000) << c.start;
        ed.cmdIncPos_Click();
        ed.cmdUsevRst_Click();
        EXPECT_EQ(ed.editPos(), c.pos) << c.start;
    }
}

TEST(ByteEditor, ListIsEnabledOnlyForAddressesInTheProgram) {
    const struct {
        const char *text;
        bool at8000, atC000;
    } cases[] = {
        {"7FFF", false, false}, {"8000", true, false},   {"BFFF", true, false},
        {"C000", true, true},   {"fff9", true, true},    {"FFFA", false, false},
        {"", false, false},     {"12345", false, false}, {"8g00", false, false},
        {"800", false, false},  {"0", false, false},
    };
    Fixture f8, fc;
    ByteEditor &e8 = f8.open(RomBuilder(2, 0).vectors(0, 0x8000, 0));
    ByteEditor &ec = fc.open(RomBuilder(1, 0).vectors(0, 0xC000, 0));
    for (const auto &c : cases) {
        e8.txtStartPos_Change(c.text);
        ec.txtStartPos_Change(c.text);
        EXPECT_EQ(e8.cmdListEnabled(), c.at8000) << c.text;
        EXPECT_EQ(ec.cmdListEnabled(), c.atC000) << c.text;
        EXPECT_EQ(e8.txtStartPos(), c.text);
    }
    e8.txtStartPos_Change("7FFF");
    e8.cmdList_Click();
    EXPECT_EQ(e8.editPos(), 0x8000) << "a disabled List does nothing";
    e8.txtStartPos_Change("c010");
    e8.cmdList_Click();
    EXPECT_EQ(e8.editPos(), 0xC010);
}

TEST(ByteEditor, ByteBoxesAcceptTwoHexDigits) {
    Fixture f;
    ByteEditor &ed = f.open(game32());
    const std::vector<std::uint8_t> before = test::readAll(f.path);

    ed.txt1stByte_Change(3, "e");
    EXPECT_EQ(ed.byteBackground(3), ByteEditor::kWhite);
    ed.txt1stByte_Change(3, "eg");
    EXPECT_EQ(ed.byteBackground(3), ByteEditor::kRed);
    ed.txt1stByte_LostFocus(3);
    EXPECT_EQ(ed.txt1stByte(3), "00");
    EXPECT_EQ(ed.byteBackground(3), ByteEditor::kWhite);
    ed.txt1stByte_Change(3, "");
    EXPECT_EQ(ed.byteBackground(3), ByteEditor::kWhite);
    ed.txt1stByte_LostFocus(3);
    EXPECT_EQ(ed.txt1stByte(3), "00") << "an empty box shows its byte again";
    ed.txt1stByte_Change(3, "7");
    ed.txt1stByte_LostFocus(3);
    EXPECT_EQ(ed.txt1stByte(3), "00") << "one digit is no byte";
    EXPECT_EQ(f.ws.game.rom(0x8003), 0x00);

    ed.txt1stByte_Change(3, "ea");
    ed.txt1stByte_LostFocus(3);
    EXPECT_EQ(ed.txt1stByte(3), "EA");
    EXPECT_EQ(f.ws.game.rom(0x8003), 0xEA);
    ed.txt1stByte_Change(0, "4c");
    ed.txt1stByte_LostFocus(0);
    EXPECT_EQ(ed.txtListInstr(), "LDA #$1F") << "not redrawn until the next move";
    EXPECT_EQ(test::readAll(f.path), before) << "nothing saved yet";

    ASSERT_EQ(ed.cmdWriteNes_Click(), 0);
    std::vector<std::uint8_t> expected = before;
    expected[16 + 0] = 0x4C;
    expected[16 + 3] = 0xEA;
    EXPECT_EQ(test::readAll(f.path), expected);
}

TEST(ByteEditor, SavingOnePageGameWritesTheMatchingPrgOffsets) {
    Fixture f;
    ByteEditor &ed =
        f.open(RomBuilder(1, 1).fillPrg(0x11).chr(0, 0, {9, 9, 9}).vectors(0xC000, 0xC004, 0xC000));
    const std::vector<std::uint8_t> before = test::readAll(f.path);
    ed.txt1stByte_Change(3, "EA"); // $C007
    ed.txt1stByte_LostFocus(3);
    f.list("FFF9");
    for (int k = 1; k <= 6; ++k) { // all three vectors
        ed.txt1stByte_Change(k, hex(0xA0 + k));
        ed.txt1stByte_LostFocus(k);
    }
    ASSERT_EQ(ed.cmdWriteNes_Click(), 0);
    std::vector<std::uint8_t> expected = before;
    expected[16 + 7] = 0xEA;
    for (int k = 1; k <= 6; ++k)
        expected[16 + 0x3FF9 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(0xA0 + k);
    EXPECT_EQ(test::readAll(f.path), expected);
}

TEST(ByteEditor, EditedBytesAreCheckedAfresh) {
    Fixture f;
    ByteEditor &ed = f.open(game32());
    EXPECT_EQ(f.list("8006").txtListInstr(), "Invalid");
    ed.txt1stByte_Change(0, "EA");
    ed.txt1stByte_LostFocus(0);
    ed.cmdIncPos_Click();
    ed.cmdDecPos_Click();
    EXPECT_EQ(ed.txtListInstr(), "NOP");
}

TEST(ByteEditor, NoByteBeyondFFFF) {
    Fixture f;
    ByteEditor &ed = f.open(game32(0xFFF9).at(0xFFF9, {0x60}));
    ASSERT_EQ(ed.editPos(), 0xFFF9);
    EXPECT_EQ(ed.lblPos(6), "FFFF");
    EXPECT_EQ(ed.txt1stByte(6), "80"); // high byte of the IRQ vector $8000
    EXPECT_TRUE(ed.byteEditable(6));
    for (int k = 7; k < ByteEditor::kBytes; ++k) {
        EXPECT_EQ(ed.lblPos(k), hex(0x10000 + k - 7));
        EXPECT_EQ(ed.txt1stByte(k), "--");
        EXPECT_FALSE(ed.byteEditable(k));
    }
    ed.txt1stByte_Change(7, "12");
    ed.txt1stByte_LostFocus(7);
    EXPECT_EQ(ed.txt1stByte(7), "--");
    EXPECT_EQ(f.ws.game.rom(0x10000), 0);
    EXPECT_EQ(ed.txtListInstr(), "RTS");
}

TEST(ByteEditor, FixedLastPageOfAMapper2Game) {
    Fixture f;
    ByteEditor &ed = f.open(RomBuilder(4, 0)
                                .mapper(2)
                                .at(0xC000, {0xEA, 0x60})
                                .prg(0x4000, {0x77})
                                .vectors(0xC000, 0xC000, 0xC000));
    EXPECT_EQ(ed.txt1stByte(0), "EA");
    EXPECT_EQ(ed.txtListInstr(), "NOP");
    ed.txt1stByte_Change(1, "A1");
    ed.txt1stByte_LostFocus(1);
    ASSERT_EQ(ed.cmdWriteNes_Click(), 0);
    EXPECT_EQ(test::readAll(f.path)[16 + 3 * 16384 + 1], 0xA1);
    EXPECT_EQ(test::readAll(f.path)[16 + 0x4000], 0x77);
}

TEST(ByteEditor, ReturnThrowsUnsavedChangesAway) {
    Fixture f;
    ByteEditor &ed = f.open(game32());
    const std::vector<std::uint8_t> before = test::readAll(f.path);
    ed.txt1stByte_Change(1, "00");
    ed.txt1stByte_LostFocus(1);
    ed.cmdReturn_Click();
    EXPECT_EQ(f.ws.game.rom(0x8000), 0);
    EXPECT_EQ(test::readAll(f.path), before);
}

TEST(ByteEditor, RefusalsAreReported) {
    Fixture f;
    f.path = RomBuilder(2, 0).truncateTo(100).write(f.tmp.path("small.nes"));
    f.ws.txtInPathAndFln = f.path;
    ByteEditor small(f.ws, f.eng);
    EXPECT_EQ(small.Form_Load(), 1);
    EXPECT_EQ(f.ws.status.line(0), ".Nes file too small. No actions taken.");

    ByteEditor &ed = f.open(game32());
    const std::vector<std::uint8_t> before = test::readAll(f.path);
    ed.txt1stByte_Change(0, "00");
    ed.txt1stByte_LostFocus(0);
    {
        test::Unwritable ro(f.path);
        if (!ro.writable()) {
            EXPECT_EQ(ed.cmdWriteNes_Click(), 1);
            EXPECT_EQ(f.ws.status.line(0), "Attempt failed: Cannot write to the game file.");
        }
    }
    EXPECT_EQ(test::readAll(f.path), before);
    ASSERT_TRUE(removeFile(f.path));
    const long posted = f.ws.status.posted();
    EXPECT_EQ(ed.cmdWriteNes_Click(), 1);
    EXPECT_EQ(f.ws.status.posted(), posted + 1);
    EXPECT_EQ(fileLength(f.path), -1) << "saving never creates the game";
}
