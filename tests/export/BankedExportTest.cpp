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

// Names "LBL_03_A000" that a bank file takes from another bank (".import LBL_03_A000").
std::vector<std::string> crossBankImports(const std::string &text) {
    auto hexRun = [&](std::size_t at, std::size_t n) {
        if (at + n > text.size()) return false;
        for (std::size_t k = 0; k < n; ++k)
            if (!std::isxdigit(static_cast<unsigned char>(text[at + k])) ||
                std::islower(static_cast<unsigned char>(text[at + k])))
                return false;
        return true;
    };
    std::vector<std::string> names;
    const std::string lead = ".import LBL_";
    for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
        const std::size_t name = at + 8;
        // LBL_ hh _ hhhh newline
        if (hexRun(name + 4, 2) && text.compare(name + 6, 1, "_") == 0 && hexRun(name + 7, 4) &&
            text.compare(name + 11, 1, "\n") == 0)
            names.push_back(text.substr(name, 11));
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
         // Bank 1's place is its exported name; $8010, in no one bank, stays an equate.
         {"; Targets outside this bank (RAM, registers, other banks)\nLBL_0300 = $0300\n"
          "LBL_8010 = $8010\n\n; Names shared with the other banks\n.export LBL_C009\n"
          ".import LBL_01_8000\n\n.segment \"PRG03\"\n\t.org $C000\n"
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
         {"; Names shared with the other banks\n.export LBL_01_8000\n.import LBL_C009\n\n"
          ".segment \"PRG01\"\n\t.org $8000\nLBL_01_8000:\n\tLDA #$01\n\n"
          "LBL_01_8002:\n\tBIT $02A9\nLBL_01_8003 := LBL_01_8002 + 1\n"
          "\tBNE LBL_01_8003\n\tJSR LBL_C009\n\tRTS\n\n"
          "\t.byte $11,$22,$33,$44\t; $800B\n\nLBL_01_800F:\n"
          "\t.byte $55,$66,$77,$88,$99,$AA,$FF,$4C\t; $800F\n"})
        EXPECT_NE(b1.find(s), std::string::npos) << "missing:\n" << s << "\nin:\n" << b1;
    EXPECT_EQ(b1.find(".addr"), std::string::npos) << "a switchable bank has no vectors";
    EXPECT_NE(r.file("game_bank00.s")
                  .find("\t.byte $00,$00,$00,$00,$00,$00,$00,$00\t; $8000\n"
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
        BankedGameTruth truth;
        ASSERT_EQ(makeBankedGame(plan, dir.dir(), truth), "");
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
        // Calls into another bank take the name that bank exports for the place.
        const BankLayout layout =
            BankLayout::fromHeader(file.data(), static_cast<std::int64_t>(file.size()));
        int cross = 0;
        std::string all;
        for (int b = 0; b < truth.banks; ++b)
            all += r.file(bankFileName("game", layout, b));
        for (int b = 0; b < truth.banks; ++b) {
            const std::string text = r.file(bankFileName("game", layout, b));
            for (const std::string &name : crossBankImports(text)) {
                ++cross;
                EXPECT_TRUE(text.find("\tJSR " + name + "\n") != std::string::npos ||
                            text.find("\tJMP " + name + "\n") != std::string::npos)
                    << name << " imported but not called in bank " << b;
                EXPECT_NE(all.find(".export " + name + "\n"), std::string::npos) << name;
                EXPECT_EQ(all.find(name + " = $"), std::string::npos) << name;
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

namespace {

// An MMC1 game worked by hand, its tables and pushed address given as the analysis records
// them: every reference into the program comes out as a name, and the rebuild is identical.
struct SymbolCase {
    RomBuilder rom = RomBuilder(4, 0).mapper(1);
    WholeRomAnalysis a;

    static std::size_t fixedAt(std::int32_t cpu) {
        return 3 * 0x4000 + static_cast<std::size_t>(cpu - 0xC000);
    }
    SymbolCase() {
        rom.prg(fixedAt(0xC000),
                {
                    0xB9, 0x00, 0xC1, // C000 LDA $C100,Y: a table's first byte
                    0xB9, 0x01, 0xC1, // C003 LDA $C101,Y: its second
                    0x8D, 0x00, 0xE0, // C006 STA $E000: MMC1's PRG bank register
                    0x8D, 0xFF, 0x9F, // C009 STA $9FFF: its control register, at another address
                    0xA9, 0xC0, 0x48, // C00C LDA #>($C030-1) / PHA
                    0xA9, 0x2F, 0x48, // C00F LDA #<($C030-1) / PHA
                    0x60,             // C012 RTS
                    0x6C, 0x20, 0xC1, // C013 JMP ($C120)
                    0xAD, 0x05, 0x80, // C016 LDA $8005: bank 1's data
                    0x4C, 0x19, 0xC0, // C019 JMP $C019
                })
            .prg(fixedAt(0xC030), {0x60, 0x60})
            .prg(fixedAt(0xC100), {0x11, 0x22})
            .prg(fixedAt(0xC120), {0x30, 0xC0, 0x31, 0xC0}) // words
            .prg(fixedAt(0xC130), {0x30, 0xC0})             // an RTS-trick word
            .prg(fixedAt(0xC140), {0x30, 0x31, 0xC0, 0xC0}) // split low and high bytes
            .prg(fixedAt(0xC150), {0x30, 0xC0})             // an RTS-trick split entry
            .prg(fixedAt(0xC160), {0x00, 0x00})             // a word that is not its target
            .prg(fixedAt(0xC170), {'T', 'r', 'y', ' ', 'a', 'g', 'a', 'i', 'n', '!', 0x00})
            .prg(0x4005, {0x77})
            .vectors(0xC019, 0xC000, 0xC019);
        a = allData(rom.bytes());
        BankAnalysis &fixed = a.banks[3];
        for (std::int32_t at : {0xC000, 0xC003, 0xC006, 0xC009, 0xC013, 0xC016, 0xC019})
            code(fixed, at, 3);
        for (std::int32_t at : {0xC00C, 0xC00F})
            code(fixed, at, 2);
        for (std::int32_t at : {0xC00E, 0xC011, 0xC012, 0xC030, 0xC031})
            code(fixed, at, 1);
        fixed.model.setLabel(0xC000, LabelKind::Jump);
        fixed.model.setLabel(0xC030, LabelKind::Jump);
        fixed.model.setLabel(0xC031, LabelKind::Jump);
        a.banks[1].model.setLabel(0x8005, LabelKind::Jump); // the one bank named at $8005
        auto table = [&](TableKind kind, std::int32_t lo, std::int32_t hi,
                         std::vector<std::int32_t> targets) {
            FoundTable t;
            t.kind = kind;
            t.lo = lo;
            t.hi = hi;
            t.count = static_cast<std::int32_t>(targets.size());
            t.stride = hi < 0 ? 2 : 1;
            t.targets = std::move(targets);
            fixed.model.tables.push_back(t);
        };
        table(TableKind::Words, 0xC120, -1, {0xC030, 0xC031});
        table(TableKind::RtsWords, 0xC130, -1, {0xC031});
        table(TableKind::Split, 0xC140, 0xC142, {0xC030, 0xC031});
        table(TableKind::RtsSplit, 0xC150, 0xC151, {0xC031});
        table(TableKind::Words, 0xC160, -1, {0xC030});
        fixed.model.pushed.push_back({0xC00D, 0xC010, 0xC030});
    }
};

} // namespace

TEST(BankedExport, EveryReferenceIntoTheProgramIsANameAndTablesAreWrittenFromLabels) {
    SymbolCase c;
    ExportRig r;
    r.game = c.rom.write(r.tmp.path("game.nes"));
    r.ws.txtInPathAndFln = r.game;
    r.req.verify = haveBuildTools();
    ASSERT_EQ(GoClickExportBanks(r.ws, *r.eng, c.a, r.req, &r.res), 0) << r.ws.status.line(0);
    const std::string fixed = r.file("game_bank03.s");
    for (const char *s : {
             "MMC1_CONTROL_9FFF = $9FFF\t; Control (internal, $8000-$9FFF)\n"
             "MMC1_PRG_BANK     = $E000\t; PRG bank (internal, $E000-$FFFF)\n",
             ".import LBL_01_8005\n",
             "\tLDA LBL_C100,Y\n\tLDA LBL_C100+1,Y\n\tSTA MMC1_PRG_BANK\n\tSTA MMC1_CONTROL_9FFF\n"
             "\tLDA #>(LBL_C030-1)\n\tPHA\n\tLDA #<(LBL_C030-1)\n\tPHA\n\tRTS\n",
             "\tJMP (LBL_C120)\n\n\tLDA LBL_01_8005\n",
             "LBL_C120:\n\t.addr LBL_C030,LBL_C031\t; $C120\n",
             "LBL_C130:\n\t.word LBL_C031-1\t; $C130\n",
             "LBL_C140:\n\t.lobytes LBL_C030,LBL_C031\t; $C140\n\nLBL_C142:\n"
             "\t.hibytes LBL_C030,LBL_C031\t; $C142\n",
             "LBL_C150:\n\t.lobytes LBL_C031-1\t; $C150\n\nLBL_C151:\n\t.hibytes LBL_C031-1\t; "
             "$C151\n",
             // The zeros after the text, as far as an index from a name before them reaches.
             "\t.byte \"Try again!\"\n\t.res ",
         })
        EXPECT_NE(fixed.find(s), std::string::npos) << "missing:\n" << s << "\nin:\n" << fixed;
    // The table whose bytes are not its target's address stays bytes, and is counted.
    EXPECT_EQ(fixed.find("LBL_C160"), std::string::npos);
    for (const char *raw : {"A $", "($"})
        EXPECT_EQ(fixed.find(raw), std::string::npos) << "a raw operand into the program";
    const std::string b1 = r.file("game_bank01.s");
    EXPECT_NE(b1.find(".export LBL_01_8005\n"), std::string::npos) << b1;
    EXPECT_NE(b1.find("LBL_01_8005:\n\t.byte $77"), std::string::npos) << b1;
    if (!r.req.verify) GTEST_SKIP() << "cc65 not installed";
    EXPECT_EQ(r.ws.status.line(0), "Verified: 65552 bytes identical.");
}

TEST(BankedExport, ABranchIntoTheNextBankKeepsItsDistanceKnownToTheAssembler) {
    // NROM's two halves as two modules: ca65 must know how far a branch goes, so a branch
    // target in the other half stays an equate there, while the call back is an import.
    RomBuilder rom = RomBuilder(2, 0)
                         .at(0xBFFC, {0xD0, 0x05, 0x60})
                         .at(0xC000, {0x20, 0xFC, 0xBF, 0x60, 0x4C, 0x04, 0xC0})
                         .vectors(0xC004, 0xC000, 0xC004);
    WholeRomAnalysis a = allData(rom.bytes());
    code(a.banks[0], 0xBFFC, 2);
    code(a.banks[0], 0xBFFE, 1);
    code(a.banks[1], 0xC000, 3);
    code(a.banks[1], 0xC003, 1);
    code(a.banks[1], 0xC004, 3);
    a.banks[0].model.setLabel(0xBFFC, LabelKind::Jump);
    ExportRig r;
    r.game = rom.write(r.tmp.path("game.nes"));
    r.ws.txtInPathAndFln = r.game;
    r.req.verify = haveBuildTools();
    ASSERT_EQ(GoClickExportBanks(r.ws, *r.eng, a, r.req, &r.res), 0) << r.ws.status.line(0);
    const std::string b0 = r.file("game_bank00.s");
    EXPECT_NE(b0.find("LBL_C003 = $C003\n"), std::string::npos) << b0;
    EXPECT_NE(b0.find("\tBNE LBL_C003\n"), std::string::npos) << b0;
    EXPECT_EQ(b0.find(".import LBL_C003"), std::string::npos) << b0;
    EXPECT_NE(r.file("game_bank01.s").find(".import LBL_BFFC\n"), std::string::npos);
    if (!r.req.verify) GTEST_SKIP() << "cc65 not installed";
    EXPECT_EQ(r.ws.status.line(0), "Verified: 32784 bytes identical.");
}
