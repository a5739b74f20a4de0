// The whole-ROM export: one ca65 module per PRG bank. Analyses made by hand and from the
// generated games' truth stand in for the engine's, so instructions, labels and references
// between banks are exercised whatever the engine's analysis finds.
#include "tests/export/ExportRig.h"

#include "core/BankLayout.h"
#include "core/FileIo.h"
#include "core/SettingsTable.h"
#include "engine/WholeRom.h"
#include "export/SourceWriter.h"
#include "tests/support/BankedGame.h"
#include "tests/support/CliRun.h"

#include <cctype>
#include <cstdio>

using namespace orvane;
using namespace orvane::test;

namespace {

// Names of the equates "LBL_03_A000 = $A000" that a bank file defines for another bank.
std::vector<std::string> crossBankEquates(const std::string &text) {
    auto hexRun = [&](std::size_t at, std::size_t n) {
        if (at + n > text.size()) return false;
        for (std::size_t k = 0; k < n; ++k)
            if (!std::isxdigit(static_cast<unsigned char>(text[at + k])) ||
                std::islower(static_cast<unsigned char>(text[at + k])))
                return false;
        return true;
    };
    std::vector<std::string> names;
    for (std::size_t at = text.find("LBL_"); at != std::string::npos;
         at = text.find("LBL_", at + 1)) {
        // LBL_ hh _ hhhh " = $" hhhh newline
        if (hexRun(at + 4, 2) && text.compare(at + 6, 1, "_") == 0 && hexRun(at + 7, 4) &&
            text.compare(at + 11, 4, " = $") == 0 && hexRun(at + 15, 4) &&
            text.compare(at + 19, 1, "\n") == 0)
            names.push_back(text.substr(at, 11));
    }
    return names;
}

// An analysis of the game file with every bank data, each at its layout's home window or at
// the window given for it.
WholeRomAnalysis allData(const std::vector<std::uint8_t> &file,
                         const std::vector<int> &windows = {}) {
    WholeRomAnalysis a;
    a.file = file;
    a.layout = BankLayout::fromHeader(file.data(), static_cast<std::int64_t>(file.size()));
    for (std::int32_t b = 0; b < a.layout.bankCount(); ++b) {
        BankAnalysis k;
        k.bank = b;
        k.window = a.layout.homeWindow(b);
        if (static_cast<std::size_t>(b) < windows.size()) k.window.start = windows[b];
        k.fileOffset =
            a.layout.prgFileOffset() + static_cast<std::int64_t>(b) * a.layout.bankSize();
        const auto from = a.file.begin() + k.fileOffset;
        k.bytes.assign(from, from + a.layout.bankSize());
        k.model.reset(k.start(), k.bytes.size());
        for (std::int32_t cpu = k.start(); cpu < k.end(); ++cpu)
            k.model.setRole(cpu, ByteRole::Data, ByteRole::Data, Provenance::VectorTrace);
        a.banks.push_back(std::move(k));
    }
    return a;
}

// Marks an instruction of n bytes at cpu, as the analysis marks one.
void code(BankAnalysis &b, std::int32_t cpu, int n) {
    b.model.setRole(cpu, ByteRole::Start, ByteRole::Start, Provenance::VectorTrace);
    for (int k = 1; k < n; ++k)
        b.model.setRole(cpu + k, ByteRole::Operand, ByteRole::Operand, Provenance::VectorTrace);
}

// A mapper-2 game of four 16 KB banks, 0-2 switchable at $8000 and 3 fixed at $C000, worked by
// hand: the fixed bank calls bank 1 (the one bank with a label at $8000), $8010 (labelled in
// banks 0 and 2, so no one bank) and RAM; bank 1 branches into its own instruction, calls the
// fixed bank and has a label in a data run and two bytes the analysis wrongly calls code.
struct UxRomCase {
    RomBuilder rom = RomBuilder(4, 0).mapper(2);
    WholeRomAnalysis a;

    UxRomCase() {
        rom.prg(3 * 0x4000,
                {0x20, 0x00, 0x80, 0x20, 0x10, 0x80, 0x20, 0x00, 0x03, 0x4C, 0x09, 0xC0})
            .prg(0x4000, {0xA9, 0x01, 0x2C, 0xA9, 0x02, 0xD0, 0xFC, 0x20, 0x09, 0xC0, 0x60, 0x11,
                          0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xFF, 0x4C})
            .vectors(0xC009, 0xC000, 0xC009);
        a = allData(rom.bytes());
        BankAnalysis &fixed = a.banks[3];
        for (std::int32_t at : {0xC000, 0xC003, 0xC006, 0xC009})
            code(fixed, at, 3);
        BankAnalysis &b1 = a.banks[1];
        code(b1, 0x8000, 2);
        code(b1, 0x8002, 3);
        code(b1, 0x8005, 2);
        code(b1, 0x8007, 3);
        code(b1, 0x800A, 1);
        code(b1, 0x8015, 1); // $FF: no instruction
        code(b1, 0x8016, 1); // JMP without its operand bytes
        b1.model.setLabel(0x8000, LabelKind::Jump);
        b1.model.setLabel(0x800F, LabelKind::Jump);
        a.banks[0].model.setLabel(0x8010, LabelKind::Jump);
        a.banks[2].model.setLabel(0x8010, LabelKind::Jump);
    }
};

} // namespace

TEST(BankedExport, HandWorkedReferencesBetweenBanks) {
    UxRomCase c;
    ExportRig r;
    r.game = c.rom.write(r.tmp.path("game.nes"));
    r.ws.txtInPathAndFln = r.game;
    r.req.verify = haveBuildTools();
    ASSERT_EQ(GoClickExportBanks(r.ws, *r.eng, c.a, r.req, &r.res), 0) << r.ws.status.line(0);

    EXPECT_EQ(
        filesIn(r.req.outDir),
        (std::set<std::string>{"game.s", "game_bank00.s", "game_bank01.s", "game_bank02.s",
                               "game_bank03.s", "game.cfg", "Makefile", ".nes-orvane-export"}));
    const std::string fixed = r.file("game_bank03.s");
    for (const char *s :
         {"; Targets outside this bank (RAM, registers, other banks)\nLBL_0300 = $0300\n"
          "LBL_01_8000 = $8000\nLBL_8010 = $8010\n\n.segment \"PRG03\"\n\t.org $C000\n"
          "LBL_vRST:\n\tJSR LBL_01_8000\n\tJSR LBL_8010\n\tJSR LBL_0300\n\n"
          "LBL_C009:\n\tJMP LBL_C009\t; Wait for interrupt\n\n"
          ".segment \"PRG03_VECTORS\"\n\t.org $FFFA\n\t.addr LBL_C009",
          "\t.addr LBL_C009\t; NMI / VBLANK vector: $C009\n"
          "\t.addr LBL_vRST\t; Reset vector: $C000\n"
          "\t.addr LBL_C009\t; IRQ / BRK vector: $C009\n",
          "PPUCTRL    = $2000\t; PPU1\n"})
        EXPECT_NE(fixed.find(s), std::string::npos) << "missing:\n" << s << "\nin:\n" << fixed;
    const std::string b1 = r.file("game_bank01.s");
    for (const char *s :
         {"; Targets outside this bank (RAM, registers, other banks)\nLBL_C009 = $C009\n\n"
          ".segment \"PRG01\"\n\t.org $8000\nLBL_01_8000:\n\tLDA #$01\n\n"
          "LBL_01_8002:\n\tBIT $02A9\nLBL_01_8003 := LBL_01_8002 + 1\n"
          "\tBNE LBL_01_8003\t; $8003 -02\n\tJSR LBL_C009\n\tRTS\n\n"
          "\t.byte $11,$22,$33,$44\n\nLBL_01_800F:\n"
          "\t.byte $55,$66,$77,$88,$99,$AA,$FF,$4C\n"})
        EXPECT_NE(b1.find(s), std::string::npos) << "missing:\n" << s << "\nin:\n" << b1;
    EXPECT_EQ(b1.find(".addr"), std::string::npos) << "a switchable bank has no vectors";
    EXPECT_NE(r.file("game_bank00.s")
                  .find("\t.byte $00,$00,$00,$00,$00,$00,$00,$00\n"
                        "\t.byte $00,$00,$00,$00,$00,$00,$00,$00\n\n"
                        "LBL_00_8010:\n"),
              std::string::npos);
    const std::string cfg = r.file("game.cfg");
    for (const char *s :
         {"HEADER:  start = $0000, size = $0010,", "PRG00:   start = $8000, size = $4000,",
          "PRG03:   start = $C000, size = $3FFA,", "PRG03_VECTORS: start = $FFFA, size = $0006,"})
        EXPECT_NE(cfg.find(s), std::string::npos) << s << "\nin:\n" << cfg;
    EXPECT_EQ(cfg.find("CHR"), std::string::npos);
    const std::string make = r.file("Makefile");
    EXPECT_NE(make.find("\t$(CA65) -o 'build/game_bank02.o' 'game_bank02.s'\n"), std::string::npos);
    EXPECT_NE(make.find("\t$(LD65) -C 'game.cfg' -o 'build/game.nes' 'build/game.o' "
                        "'build/game_bank00.o' 'build/game_bank01.o' 'build/game_bank02.o' "
                        "'build/game_bank03.o'\n"),
              std::string::npos)
        << make;
    // Four JSR/JMP in the fixed bank, LDA, BIT, BNE, JSR and RTS in bank 1; not the $FF nor
    // the JMP whose operand the analysis left as data, which the analysis counts.
    EXPECT_EQ(r.res.listedInstructionBytes, 25);
    EXPECT_EQ(r.res.exportedInstructionBytes, 23);
    if (!r.req.verify) GTEST_SKIP() << "cc65 not installed";
    EXPECT_EQ(r.ws.status.line(0), "Verified: 65552 bytes identical.");
    EXPECT_EQ(makeBuild(r.req.outDir, "game"), c.rom.bytes());
}

TEST(BankedExport, TrainerChrAndTrailingBytesStayInTheMainSource) {
    // An MMC3 game with 8 KB banks, a trainer, two CHR pages and bytes after them.
    std::vector<std::uint8_t> file = RomBuilder(2, 2).mapper(4).trainer().fillPrg(0xEA).bytes();
    file.insert(file.end(), {0xDE, 0xAD});
    TempDir tmp;
    const std::string game = tmp.path("game.nes");
    ASSERT_TRUE(writeNewFile(game, std::string(file.begin(), file.end())));
    ExportRig r;
    r.ws.txtInPathAndFln = game;
    r.req.verify = haveBuildTools();
    ASSERT_EQ(GoClickExportBanks(r.ws, *r.eng, allData(file), r.req, &r.res), 0)
        << r.ws.status.line(0);
    const std::string main = r.file("game.s");
    for (const char *s : {"\n.segment \"TRAINER\"\n\t.byte $EE,$EE,$EE,$EE,$EE,$EE,$EE,$EE\n",
                          "\n.segment \"CHR\"\n\t.incbin \"game.chr\"\n",
                          "\n; Bytes after the last page\n.segment \"EXTRA\"\n\t.byte $DE,$AD\n"})
        EXPECT_NE(main.find(s), std::string::npos) << s << "\nin:\n" << main;
    EXPECT_EQ(main.find(".org"), std::string::npos) << "no program bytes in the main source";
    EXPECT_EQ(r.file("game.chr").size(), 2u * 8192u);
    EXPECT_EQ(filesIn(r.req.outDir).count("game_bank03.s"), 1u);
    EXPECT_EQ(filesIn(r.req.outDir).count("game_bank04.s"), 0u);
    if (!r.req.verify) GTEST_SKIP() << "cc65 not installed";
    EXPECT_EQ(r.ws.status.line(0),
              "Verified: " + std::to_string(file.size()) + " bytes identical.");
}

namespace {

// The generated game's truth as the analysis would state it: starts and operands where the
// truth has an instruction, a jump label on every entry point.
WholeRomAnalysis fromTruth(const std::vector<std::uint8_t> &file, const BankedGameTruth &t) {
    WholeRomAnalysis a = allData(file, t.window);
    for (BankAnalysis &b : a.banks) {
        const std::string &map = t.map[static_cast<std::size_t>(b.bank)];
        for (std::size_t k = 0; k < map.size() && k < b.bytes.size(); ++k) {
            const ByteRole r = map[k] == 'O'   ? ByteRole::Start
                               : map[k] == 'o' ? ByteRole::Operand
                                               : ByteRole::Data;
            b.model.setRole(b.start() + static_cast<std::int32_t>(k), r, r,
                            Provenance::VectorTrace);
        }
    }
    for (const TruthEntry &e : t.entries) {
        BankAnalysis &b = a.banks[static_cast<std::size_t>(e.bank)];
        if (b.holds(e.addr)) b.model.setLabel(e.addr, LabelKind::Jump);
    }
    return a;
}

long long truthCodeBytes(const BankedGameTruth &t) {
    long long n = 0;
    for (const std::string &m : t.map)
        for (char c : m)
            n += c == 'O' || c == 'o';
    return n;
}

} // namespace

TEST(BankedExport, GeneratedGamesRebuildWithEveryInstructionOfTheirTruth) {
    if (!haveCc65() || !haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    const BankedGamePlan plans[] = {{4, 32, 21, "mmc3"}, {1, 16, 22, "mmc1"}};
    std::printf("%-6s %8s %14s %14s %12s\n", "game", "bytes", "truth code", "exported",
                "cross-bank");
    for (const BankedGamePlan &plan : plans) {
        SCOPED_TRACE(plan.name);
        TempDir dir;
        ASSERT_EQ(makeBankedGame(plan, dir.dir()), "");
        BankedGameTruth truth;
        ASSERT_TRUE(readTruth(dir.path(plan.name + ".truth"), truth));
        const std::string game = dir.path(plan.name + ".nes");
        const std::vector<std::uint8_t> file = readAll(game);
        ExportRig r;
        // The generator writes SED as an instruction; by default the settings call it invalid.
        std::string err;
        ASSERT_TRUE(setOptionByName(r.ws.options, "SEDasInvalid", "0", err)) << err;
        r.ws.txtInPathAndFln = game;
        r.req.verify = true;
        ASSERT_EQ(GoClickExportBanks(r.ws, *r.eng, fromTruth(file, truth), r.req, &r.res), 0)
            << r.ws.status.line(0);
        EXPECT_EQ(r.ws.status.line(0),
                  "Verified: " + std::to_string(file.size()) + " bytes identical.");
        EXPECT_EQ(r.res.listedInstructionBytes, truthCodeBytes(truth));
        EXPECT_EQ(r.res.exportedInstructionBytes, truthCodeBytes(truth));
        // Calls into another bank are named by that bank, as an equate of the calling file.
        const BankLayout layout =
            BankLayout::fromHeader(file.data(), static_cast<std::int64_t>(file.size()));
        int cross = 0;
        for (int b = 0; b < truth.banks; ++b) {
            const std::string text = r.file(bankFileName("game", layout, b));
            for (const std::string &name : crossBankEquates(text)) {
                ++cross;
                EXPECT_TRUE(text.find("\tJSR " + name + "\n") != std::string::npos ||
                            text.find("\tJMP " + name + "\n") != std::string::npos)
                    << name << " defined but not called in bank " << b;
            }
        }
        EXPECT_GT(cross, 0);
        std::printf("%-6s %8zu %14lld %14lld %12d\n", plan.name.c_str(), file.size(),
                    truthCodeBytes(truth), r.res.exportedInstructionBytes, cross);
    }
    std::fflush(stdout);
}

namespace {

RomBuilder waitLoop(int pages, int mapper) {
    return RomBuilder(pages, 1)
        .mapper(mapper)
        .at(0xC000, {0x4C, 0x00, 0xC0})
        .vectors(0xC000, 0xC000, 0xC000);
}

int countOf(const std::string &text, const std::string &what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(BankedExport, TheCommandTakesEveryBankWhenAskedOrWhenTheListingWouldRefuse) {
    const bool verify = haveBuildTools();
    struct Case {
        const char *why;
        RomBuilder game;
        std::vector<std::string> args;
        int banks;          // bank sources written; 0: the one-window export
        std::string status; // a status line the run prints
    } cases[] = {
        {"--all-banks", waitLoop(2, 0), {"--all-banks"}, 2, "Bank layout: mapper 0 (NROM)"},
        {"the setting", waitLoop(2, 0), {"--set", "AllBanks=1"}, 2, "Bank layout: mapper 0"},
        {"nine pages",
         waitLoop(9, 0),
         {},
         9,
         "Whole ROM: the one-window listing refuses mapper 0 with 9 pages; exporting every bank."},
        {"MMC3 without Allow attempt",
         waitLoop(2, 4),
         {"--set", "AllowAttempt=0"},
         4,
         "Whole ROM: the one-window listing refuses mapper 4 with 2 pages; exporting every bank."},
        {"MMC3 with Allow attempt (the default)",
         waitLoop(2, 4),
         {},
         0,
         "Warning: Unsupported mapper (4)"},
        {"a game the listing takes", waitLoop(2, 0), {}, 0, "Tracing from Vectors..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        TempDir tmp;
        const std::string game = c.game.write(tmp.path("g.nes"));
        std::vector<std::string> args{"export", game};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (verify) args.push_back("--verify");
        const CliRun r = runCli(args);
        ASSERT_EQ(r.rc, 0) << r.out;
        EXPECT_NE(r.out.find(c.status), std::string::npos) << r.out;
        EXPECT_EQ(countOf(r.out, "Whole ROM: "), c.status.rfind("Whole ROM: ", 0) == 0 ? 1 : 0);
        std::set<std::string> files{"g.s", "g.cfg", "g.chr", "Makefile", ".nes-orvane-export"};
        for (int b = 0; b < c.banks; ++b) {
            char name[32];
            std::snprintf(name, sizeof name, "g_bank%02X.s", b);
            files.insert(name);
            EXPECT_NE(r.err.find("Wrote " + tmp.path("g_src/") + name + "\n"), std::string::npos)
                << r.err;
        }
        EXPECT_EQ(filesIn(tmp.path("g_src")), files);
        if (verify) {
            EXPECT_NE(r.out.find("Verified: " + std::to_string(c.game.bytes().size()) +
                                 " bytes identical.\n"),
                      std::string::npos)
                << r.out;
        }
    }
}

TEST(BankedExport, GuiActionTakesEveryBankOfAGameTheListingRefuses) {
    ExportRig r;
    r.ws.txtOutPath = r.tmp.dir();
    const RomBuilder game = waitLoop(9, 2);
    r.ws.txtInPathAndFln = game.write(r.tmp.path("uxrom.nes"));
    ASSERT_EQ(GoClickExportSource(r.ws, *r.eng), 0);
    const std::string dir = r.tmp.path("uxrom_src/");
    std::set<std::string> files{"uxrom.s", "uxrom.cfg", "uxrom.chr", "Makefile",
                                ".nes-orvane-export"};
    for (int b = 0; b < 9; ++b)
        files.insert("uxrom_bank0" + std::to_string(b) + ".s");
    EXPECT_EQ(filesIn(dir), files);
    if (!haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    EXPECT_EQ(r.ws.status.line(0),
              "Verified: " + std::to_string(game.bytes().size()) + " bytes identical.");
    EXPECT_EQ(makeBuild(dir, "uxrom"), game.bytes());
}

TEST(BankedExport, GamesOf256BanksAndMoreLinkAndRebuild) {
    if (!haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    // ld65 takes at most 255 input files: 256 banks and the header's module are more. Random
    // program bytes give every bank a mix of instructions and data.
    auto randomPrg = [](RomBuilder b, int pages, std::uint16_t reset) {
        std::vector<std::uint8_t> prg(static_cast<std::size_t>(pages) * 16384);
        std::uint32_t x = 2463534242u;
        for (std::uint8_t &v : prg) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            v = static_cast<std::uint8_t>(x);
        }
        return b.prg(0, prg).vectors(reset, reset, reset);
    };
    const struct {
        const char *why;
        RomBuilder game;
    } games[] = {
        {"2 MB MMC3: 256 banks of 8 KB", randomPrg(RomBuilder(128, 0).mapper(4), 128, 0xE000)},
        // 256 pages take the NES 2.0 size form: byte 4 is 0, byte 9 holds the high bits.
        {"4 MB UxROM: 256 banks of 16 KB",
         randomPrg(
             RomBuilder(256, 0).mapper(2).headerByte(4, 0).headerByte(7, 0x08).headerByte(9, 0x01),
             256, 0xC000)},
    };
    for (const auto &g : games) {
        SCOPED_TRACE(g.why);
        TempDir tmp;
        const std::string game = g.game.write(tmp.path("g.nes"));
        const std::string dir = tmp.path("g_src/");
        const CliRun r = runCli({"export", game, "--verify"});
        EXPECT_EQ(r.rc, 0);
        const std::size_t size = g.game.bytes().size();
        EXPECT_NE(r.out.find("\nVerified: " + std::to_string(size) + " bytes identical.\n"),
                  std::string::npos)
            << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
        // Four groups of 64 banks beside the header's module.
        const std::set<std::string> files = filesIn(dir);
        EXPECT_EQ(files.count("g_bank00.s") + files.count("g_bankFF.s"), 2u);
        EXPECT_EQ(files.count("g_banks00-3F.s") + files.count("g_banksC0-FF.s"), 2u);
        if (size < (3u << 20)) {
            EXPECT_EQ(makeBuild(dir, "g"), g.game.bytes());
        }
    }
}
