// Exported sources of small hand-made games: what the source says for each rule, and that
// the folder's own Makefile rebuilds the game byte for byte.
#include "tests/export/ExportRig.h"

#include "core/FileIo.h"
#include "core/SettingsTable.h"
#include "tests/support/CliRun.h"

#include <filesystem>
#include <functional>

using namespace orvane;
using namespace orvane::test;

namespace {

struct Case {
    const char *name;
    std::function<RomBuilder()> game;
    std::vector<std::pair<const char *, const char *>> settings;
    std::vector<std::string> inSource; // texts the source holds, worked out by hand
    std::vector<std::string> inConfig;
    bool chr;
};

// A 16 KB game without CHR placed at $C000: operands above $C000 stay as written, a call
// into RAM gets an equate, the register write its name.
RomBuilder sixteenK() {
    return RomBuilder(1, 0)
        .at(0xC000, {0x20, 0x01, 0xD7, 0xAD, 0x01, 0xD7, 0x8D, 0x00, 0x20, 0x20, 0x00, 0x03})
        .at(0xC00C, {0x4C, 0x0C, 0xC0})
        .at(0xD701, {0x60})
        .vectors(0xC00C, 0xC000, 0xD701);
}

// A wait loop, and a table of undefined opcodes whose middle the IRQ vector points at.
RomBuilder tableWithIrqInside() {
    return RomBuilder(2, 1)
        .at(0x8000, {0x4C, 0x00, 0x80})
        .at(0x8100, std::vector<std::uint8_t>(16, 0xFF))
        .vectors(0x8000, 0x8000, 0x8104);
}

const Case kCases[] = {
    {"16 KB game at $C000",
     sixteenK,
     {},
     {"LBL_0300 = $0300\n",
      "LBL_vRST:\n\tJSR LBL_D701\n\tLDA LBL_D701\n\tSTA PPUCTRL\t; PPU1\n\tJSR LBL_0300\n\n"
      // The zeros after the wait loop and after the RTS are padding, left to the linker's fill:
      // the code before them may grow, and what follows (the RTS, the vectors) stays put.
      "LBL_C00C:\n\tJMP LBL_C00C\t; Wait for interrupt\n\n.segment \"PRG00_D701\"\n"
      "\t.org $D701\nLBL_D701:\n\tRTS\n\n.segment \"PRG00_VECTORS\"\n\t.org $FFFA\n",
      "\t.addr LBL_C00C\t; NMI / VBLANK vector: $C00C\n"
      "\t.addr LBL_vRST\t; Reset vector: $C000\n"
      "\t.addr LBL_D701\t; IRQ / BRK vector: $D701\n"},
     {"PRG00:   start = $C000, size = $1701, type = ro, file = %O, fill = yes;\n"
      "    PRG00_D701: start = $D701, size = $28F9, type = ro, file = %O, fill = yes;\n"
      "    PRG00_VECTORS: start = $FFFA, size = $0006,"},
     false},
    {"16 KB game placed at $8000",
     sixteenK,
     {{"valAddrStart16k", "1"}},
     {"LBL_0300 = $0300\nLBL_C00C = $C00C\nLBL_D701 = $D701\n", "\tJSR LBL_D701\n",
      "LBL_9701:\n\tRTS\n", "\t.addr $C00C\t; NMI / VBLANK vector: $C00C\n",
      "\t.addr $C000\t; Reset vector: $C000\n"},
     {"PRG00:   start = $8000, size = $1701,", "PRG00_VECTORS: start = $BFFA, size = $0006,"},
     false},
    {"absolute operands below $0100",
     [] {
         return RomBuilder(2, 1)
             .at(0x8000, {0xAE, 0x12, 0x00, 0xA6, 0x12, 0xBD, 0x34, 0x00, 0xB6, 0x12, 0x99, 0x00,
                          0x02, 0x4C, 0x0D, 0x80})
             .chr(0, 0, {1, 2, 3})
             .vectors(0x800D, 0x8000, 0x800D);
     },
     {},
     {"\tLDX a:$0012\n\tLDX $12\n\tLDA a:$0034,X\n\tLDX $12,Y\n\tSTA $0200,Y\n",
      "\n.segment \"CHR\"\n\t.incbin \"game.chr\"\n"},
     {"PRG00:   start = $8000, size = $7FFA,", "CHR:     start = $0000, size = $2000,"},
     true},
    {"branch into an instruction",
     [] {
         return RomBuilder(2, 1)
             .at(0x8000, {0xEA, 0x2C, 0xA9, 0x01, 0xD0, 0xFC, 0x4C, 0x06, 0x80})
             .vectors(0x8006, 0x8000, 0x8006);
     },
     {},
     {"LBL_8001:\n\tBIT $01A9\nLBL_8002 := LBL_8001 + 1\n\tBNE LBL_8002\n"},
     {},
     true},
    {"label inside a data run",
     tableWithIrqInside,
     {},
     {"\n.segment \"PRG00_8100\"\n\t.org $8100\n\t.byte $FF,$FF,$FF,$FF\t; $8100\n\nLBL_vIRQ:\n"
      // The zeros after the table are its tail as far as an index from its name reaches.
      "\t.byte $FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF\t; $8104\n\t.byte $FF,$FF,$FF,$FF\n"
      "\t.res 244, $00\n\n.segment \"PRG00_VECTORS\"\n",
      "\t.addr LBL_8000\t; NMI / VBLANK vector: $8000\n",
      "\t.addr LBL_vIRQ\t; IRQ / BRK vector: $8104\n"},
     {},
     true},
    {"unused IRQ vector into data",
     tableWithIrqInside,
     {{"NoIrqVector", "1"}},
     {"\t.byte $FF,$FF,$FF,$FF\t; $8100\n\nLBL_8104:\n"
      "\t.byte $FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF\t; $8104\n",
      "\t.addr LBL_8104\t; IRQ / BRK vector: $8104 (Not Used)\n"},
     {},
     true},
    {"mapper 2: a branch from the fixed page into the first",
     [] {
         return RomBuilder(4, 1)
             .mapper(2)
             .at(0xBFF0, {0x60})
             .at(0xC000, {0x18, 0x90, 0xED, 0x4C, 0x03, 0xC0})
             .vectors(0xC003, 0xC000, 0xC003);
     },
     {},
     {"LBL_BFF0:\n\tRTS\n", "\n.segment \"PRG03\"\n\t.org $C000\nLBL_vRST:\n\tCLC\n"
                            "\tBCC LBL_BFF0\n"},
     {"PRG00:   start = $8000, size = $3FF0,", "PRG00_BFF0: start = $BFF0, size = $0010,",
      "PRG01:   start = $8000, size = $4000,", "PRG02:   start = $8000, size = $4000,",
      "PRG03:   start = $C000, size = $3FFA,"},
     true},
    {"trainer",
     [] {
         return RomBuilder(2, 1)
             .trainer()
             .at(0x8000, {0x4C, 0x00, 0x80})
             .vectors(0x8000, 0x8000, 0x8000);
     },
     {},
     {"\n.segment \"TRAINER\"\n\t.byte $EE,$EE,$EE,$EE,$EE,$EE,$EE,$EE\n",
      "\t.byte $04\t; No specialized chip in cart\n"},
     {"TRAINER: start = $7000, size = $0200,"},
     true},
    {"two-byte BRK, which ca65 cannot write",
     [] {
         return RomBuilder(2, 1)
             .at(0x8000, {0x00, 0x12, 0x4C, 0x02, 0x80})
             .vectors(0x8002, 0x8000, 0x8002);
     },
     {{"valBRKas1byte", "0"}},
     {"LBL_vRST:\n\t.byte $00,$12\t; BRK $12\n\nLBL_8002:\n\tJMP LBL_8002\t; Wait for interrupt\n"},
     {},
     true},
    // The linear scan judges the branch with BRK one byte long, where $8003 starts STA.
    {"branch into a two-byte BRK",
     [] {
         return RomBuilder(2, 1)
             .at(0x8000, {0xA9, 0x01, 0x00, 0x99, 0x66, 0x99, 0x60, 0xA9, 0x02, 0x10, 0xF8, 0x60,
                          0x4C, 0x0C, 0x80})
             .vectors(0x800C, 0x8000, 0x800C);
     },
     {{"valBRKas1byte", "0"}, {"RunTrace", "0"}},
     {"\n\t.byte $00,$99\t; BRK $99\nLBL_8003 := LBL_8002 + 1\n\tROR $99\n", "\tBPL LBL_8003\n"},
     {},
     true},
    {"a prefix and comment symbol ca65 cannot take",
     sixteenK,
     {{"labelPrefix", "LABEL."}, {"commCoreSymb", "//"}},
     {"LABEL_vRST:\n\tJSR LABEL_D701\n", "\tSTA PPUCTRL\t; PPU1\n"},
     {},
     false},
};

} // namespace

TEST(Export, EachRuleInAHandMadeGame) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        ExportRig r;
        for (auto [name, value] : c.settings) {
            std::string err;
            ASSERT_TRUE(setOptionByName(r.ws.options, name, value, err)) << err;
        }
        const RomBuilder game = c.game();
        ASSERT_EQ(r.run(game), 0) << r.ws.status.line(0);
        const std::string src = r.source();
        for (const std::string &s : c.inSource)
            EXPECT_NE(src.find(s), std::string::npos) << "missing:\n" << s << "\nin:\n" << src;
        const std::string cfg = r.file("game.cfg");
        for (const std::string &s : c.inConfig)
            EXPECT_NE(cfg.find(s), std::string::npos) << s << "\nin:\n" << cfg;
        std::set<std::string> expected{"game.s", "game.cfg", "Makefile", ".nes-orvane-export"};
        if (c.chr) expected.insert("game.chr");
        EXPECT_EQ(filesIn(r.req.outDir), expected);
        EXPECT_EQ(cfg.find("CHR") != std::string::npos, c.chr);
        EXPECT_EQ(r.file("Makefile").find(".chr") != std::string::npos, c.chr);
        if (!haveBuildTools()) continue;
        EXPECT_EQ(makeBuild(r.req.outDir, "game"), game.bytes());
    }
}

TEST(Export, CountsTheInstructionBytesOfTheListing) {
    // NOP, BIT $01A9, BNE and JMP: 1 + 3 + 2 + 3 bytes, the BIT's inner LDA not counted twice.
    ExportRig r;
    ASSERT_EQ(r.run(RomBuilder(2, 1)
                        .at(0x8000, {0xEA, 0x2C, 0xA9, 0x01, 0xD0, 0xFC, 0x4C, 0x06, 0x80})
                        .vectors(0x8006, 0x8000, 0x8006)),
              0);
    EXPECT_EQ(r.res.listedInstructionBytes, 9);
    EXPECT_EQ(r.res.exportedInstructionBytes, 9);
}

TEST(Export, LogAndLabelFileAddCodeAndNames) {
    // The trace stops at JSR $0300 and leaves the routine after it as data; a code/data log
    // that saw it run makes it code, and a label file's name replaces the label of the call
    // target. Both come in as they do for the listing.
    ExportRig r;
    std::string log(16384, '\0');
    log[0x0F] = log[0x10] = log[0x11] = 1; // $C00F-$C011 ran as code
    ASSERT_TRUE(writeNewFile(r.tmp.path("game.cdl"), log));
    ASSERT_TRUE(writeNewFile(r.tmp.path("game.mlb"), "P:1701:PlaySound:Plays one sound\n"));
    r.eng->factSources = {r.tmp.path("game.cdl"), {r.tmp.path("game.mlb")}};
    ASSERT_EQ(r.run(sixteenK().at(0xC00F, {0xA9, 0x01, 0x60})), 0);
    const std::string src = r.source();
    EXPECT_NE(src.find("\tJSR PlaySound\n"), std::string::npos) << src;
    // The name reaches the data read of the same place, the comment the line above it.
    EXPECT_NE(src.find("\tLDA PlaySound\n"), std::string::npos);
    EXPECT_NE(src.find("; Plays one sound\nPlaySound:\n\tRTS\n"), std::string::npos);
    EXPECT_NE(src.find("\tLDA #$01\n\tRTS\n"), std::string::npos);
    EXPECT_EQ(r.res.exportedInstructionBytes, r.res.listedInstructionBytes);
}

TEST(Export, VerifiesWithCa65) {
    if (!haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    ExportRig r;
    r.req.verify = true;
    ASSERT_EQ(r.run(sixteenK()), 0);
    EXPECT_EQ(r.ws.status.line(1), "Verifying with ca65 and ld65...");
    EXPECT_EQ(r.ws.status.line(0), "Verified: 16400 bytes identical.");
    EXPECT_TRUE(r.res.verified);
    // The scratch build leaves nothing behind.
    EXPECT_EQ(filesIn(r.req.outDir),
              (std::set<std::string>{"game.s", "game.cfg", "Makefile", ".nes-orvane-export"}));
}

TEST(Export, BuildCheckNamesTheFirstDifferenceOrTheToolsComplaint) {
    if (!haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    ExportRig r;
    const RomBuilder game = sixteenK();
    ASSERT_EQ(r.run(game), 0);
    std::vector<std::uint8_t> other = game.bytes();
    other[0x1234] ^= 0xFF;
    const std::string ca65 = findTool("ca65"), ld65 = findTool("ld65");
    BuildCheck c = buildAndCompare(r.req.outDir, "game", other, ca65, ld65);
    EXPECT_EQ(c.outcome, BuildCheck::Outcome::Differs);
    EXPECT_EQ(c.firstDifference, 0x1234);
    other.push_back(0);
    other[0x1234] ^= 0xFF;
    c = buildAndCompare(r.req.outDir, "game", other, ca65, ld65);
    EXPECT_EQ(c.outcome, BuildCheck::Outcome::Differs);
    EXPECT_EQ(c.firstDifference, 16400); // the rebuilt file is one byte short

    const std::string src = r.source() + "\tLDA #$\n";
    ASSERT_TRUE(writeNewFile(r.req.outDir + "game.s", src));
    c = buildAndCompare(r.req.outDir, "game", game.bytes(), ca65, ld65);
    EXPECT_EQ(c.outcome, BuildCheck::Outcome::ToolFailed);
    EXPECT_EQ(c.message.rfind("ca65: ", 0), 0u) << c.message;
}

TEST(Export, GuiActionExportsIntoTheOutputPathAndVerifiesWhenItCan) {
    ExportRig r;
    r.ws.txtOutPath = r.tmp.path("out/");
    ASSERT_TRUE(std::filesystem::create_directory(r.ws.txtOutPath));
    r.ws.txtInPathAndFln = sixteenK().write(r.tmp.path("Game One.nes"));
    ASSERT_EQ(GoClickExportSource(r.ws, *r.eng), 0);
    const std::string dir = r.tmp.path("out/Game One_src/");
    EXPECT_EQ(filesIn(dir), (std::set<std::string>{"Game One.s", "Game One.cfg", "Makefile",
                                                   ".nes-orvane-export"}));
    if (haveBuildTools()) {
        EXPECT_EQ(r.ws.status.line(0), "Verified: 16400 bytes identical.");
        EXPECT_EQ(makeBuild(dir, "Game One"), sixteenK().bytes());
    } else {
        EXPECT_EQ(r.ws.status.line(0).rfind("Not verified: ", 0), 0u);
    }
}
