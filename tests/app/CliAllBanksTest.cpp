// disassemble --all-banks: the layout settings act as in the one-window listing, and every
// corpus game is listed.
#include "core/FileIo.h"
#include "export/Verify.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using orvane::test::CliRun;
using orvane::test::RomBuilder;
using orvane::test::runCli;
using orvane::test::TempDir;

// A 32 KB mapper-0 game: both banks are fixed, so the banked listing names nothing by bank.
// Code at $8000-$8007 and from $C010; data runs start 8-aligned, so no group of .db bytes
// spans $BFFF-$C000 and the one-window listing splits there the way the banked one does.
RomBuilder nrom() {
    RomBuilder b(2, 1);
    b.fillPrg(0x5A);
    b.at(0x8000, {0x20, 0x10, 0xC0, 0xEA, 0xEA, 0x4C, 0x05, 0x80}); // JSR $C010; NOP; NOP; JMP *
    b.at(0xC010, {0xA9, 0x01, 0x8D, 0x00, 0x20, 0xD0, 0x02, 0xA2, 0x00, 0xB9, 0x00, 0x81,
                  0x60}); // LDA #1; STA $2000; BNE +2; LDX #0; LDA $8100,Y; RTS
    b.vectors(0xC010, 0x8000, 0xC010);
    return b;
}

// The listing without blank lines and the banked listing's bank headings.
std::string plainLines(const std::string &text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.rfind("; Bank ", 0) != 0) out += line + "\n";
        pos = end + 2;
    }
    return out;
}

} // namespace

TEST(CliAllBanks, LayoutSettingsActAsInTheOneWindowListing) {
    TempDir tmp;
    const std::string game = nrom().write(tmp.path("g.nes"));
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"UseLabels=0"},
        {"valSeperateLines=1"},
        {"valIncludeAddress=0", "valTabNonLabels=1"},
        {"GroupDB=0"},
        {"IncludeOpVal=1", "DataWithOp=1"},
        {"labelPrefix=L_", "addrLen=6", "TabSize=4"},
        {"BranchToLabels=1", "valCommentCode=0"},
        {"valBlankWithRTS=0", "valIncludeHeader=0"},
    };
    for (const auto &sets : cases) {
        std::string label;
        std::vector<std::string> args = {"disassemble", game, "--out-dir", tmp.dir(), "-q"};
        for (const std::string &s : sets) {
            args.push_back("--set");
            args.push_back(s);
            label += s + " ";
        }
        ASSERT_EQ(runCli(args).rc, 0) << label;
        const std::string one = orvane::test::readText(tmp.path("g.txt"));
        args.push_back("--all-banks");
        ASSERT_EQ(runCli(args).rc, 0) << label;
        const std::string banked = orvane::test::readText(tmp.path("g.txt"));
        EXPECT_NE(banked.find("\r\n; Bank 01 at $C000\r\n"), std::string::npos) << label;
        EXPECT_EQ(plainLines(banked), plainLines(one)) << label;
    }
}

TEST(CliAllBanks, WithoutTheOptionTheRefusalsStay) {
    TempDir tmp;
    const std::string game = RomBuilder(2, 1).mapper(5).write(tmp.path("m5.nes"));
    orvane::test::CliRun r = runCli({"disassemble", game, "--set", "AllowAttempt=0"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.out.find("Unsupported mapper (5). No actions taken."), std::string::npos);
    r = runCli({"disassemble", game, "--set", "AllowAttempt=0", "--all-banks"});
    EXPECT_EQ(r.rc, 0) << r.out;
}

TEST(CliAllBanksCorpus, EveryGameIsListed) {
    const std::string roms = orvane::test::romsDir();
    if (roms.empty()) GTEST_SKIP() << "no corpus";
    const std::vector<std::string> games = orvane::test::corpusGames();
    EXPECT_GE(games.size(), 26u);
    for (const std::string &g : games) {
        TempDir out;
        const orvane::test::CliRun r =
            runCli({"disassemble", roms + g, "--all-banks", "--out-dir", out.dir()});
        EXPECT_EQ(r.rc, 0) << g << "\n" << r.out << r.err;
        long long code = 0, total = 0;
        int banks = 0;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            // "Bank 03 at $8000: 6120 of 8192 bytes listed as code."
            long long c = 0, t = 0;
            char tail[32] = {};
            if (std::sscanf(line.c_str(), "Bank %*[0-9A-F] at $%*4[0-9A-F]: %lld of %lld %31[^\n]",
                            &c, &t, tail) == 3 &&
                std::string(tail) == "bytes listed as code.") {
                code += c;
                total += t;
                ++banks;
            }
        }
        EXPECT_GT(banks, 0) << g;
        EXPECT_GT(code, 0) << g;
        const std::string listing =
            orvane::test::readText(out.path(g.substr(0, g.size() - 4) + ".txt"));
        EXPECT_NE(listing.find("; Bank 00 at $"), std::string::npos) << g;
        std::printf("%-32s %3d banks, %7lld of %7lld bytes listed as code (%.1f%%)\n", g.c_str(),
                    banks, code, total,
                    total ? 100.0 * static_cast<double>(code) / static_cast<double>(total) : 0.0);
    }
}

TEST(CliAllBanks, ACodeDataLogListsWhatItSawInEachBank) {
    TempDir tmp;
    // UxROM, 4 banks: bank 1 holds a routine nothing calls; the fixed bank calls $C006.
    RomBuilder b(4, 0);
    b.mapper(2).fillPrg(0xFF);
    b.prg(0x4000, {0xA9, 0x01, 0x60});                                    // bank 1: LDA #1 / RTS
    b.at(0xC000, {0x20, 0x06, 0xC0, 0x4C, 0x03, 0xC0, 0xA9, 0x02, 0x60}); // JSR $C006 / JMP *
    b.vectors(0xC000, 0xC000, 0xC000);
    const std::string game = b.write(tmp.path("g.nes"));
    // The log saw bank 1's routine run and read $C006-$C008 as data; the rest is unseen.
    std::string log(0x10000, '\0');
    log[0x4000] = log[0x4002] = static_cast<char>(0x05);
    log[0x4001] = 0x01;
    for (std::size_t k = 0xC006; k <= 0xC008; ++k) // bank 3 starts at PRG offset $C000
        log[k] = 0x02;
    ASSERT_TRUE(orvane::writeNewFile(tmp.path("g.cdl"), log));

    const auto lineAt = [](const std::string &text, const std::string &start) {
        const std::size_t p = text.find("\r\n" + start);
        return p == std::string::npos ? std::string()
                                      : text.substr(p + 2, text.find("\r\n", p + 2) - p - 2);
    };
    const std::vector<std::string> base = {"disassemble", game, "--out-dir", tmp.dir(),
                                           "--all-banks"};
    ASSERT_EQ(runCli(base).rc, 0);
    const std::string plain = orvane::test::readText(tmp.path("g.txt"));
    EXPECT_NE(lineAt(plain, "01:8000:").find(".db"), std::string::npos) << plain;
    EXPECT_NE(lineAt(plain, "C006:").find("LDA #$02"), std::string::npos) << plain;

    std::vector<std::string> args = base;
    args.insert(args.end(), {"--cdl", tmp.path("g.cdl")});
    const CliRun r = runCli(args);
    ASSERT_EQ(r.rc, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Code/data log g.cdl: 3 code bytes, 3 data bytes, 65530 unseen.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Warning"), std::string::npos) << r.out;
    const std::string logged = orvane::test::readText(tmp.path("g.txt"));
    EXPECT_NE(lineAt(logged, "01:8000:").find("LDA #$01"), std::string::npos) << logged;
    EXPECT_NE(lineAt(logged, "01:8002:").find("RTS"), std::string::npos) << logged;
    EXPECT_NE(lineAt(logged, "C006:").find(".db $A9,$02,$60"), std::string::npos) << logged;
    EXPECT_NE(lineAt(logged, "C000:").find("JSR"), std::string::npos) << logged;

    // The export reads the same analysis: bank 1's routine is code in its source.
    const CliRun ex = runCli({"export", game, "--all-banks", "--cdl", tmp.path("g.cdl")});
    ASSERT_EQ(ex.rc, 0) << ex.out << ex.err;
    EXPECT_NE(ex.out.find("Code/data log g.cdl: 3 code bytes"), std::string::npos) << ex.out;
    EXPECT_EQ(ex.out.find("Warning"), std::string::npos) << ex.out;
    std::string bank1 = orvane::test::readText(tmp.path("g_src/g_bank01.s"));
    std::transform(bank1.begin(), bank1.end(), bank1.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    EXPECT_NE(bank1.find("LDA #$01"), std::string::npos) << bank1;
}

// Label files and the whole-ROM listing. Out: each label line of the banked listing, at the
// PRG offset its bank heading and address give, and nothing else of the PRG; RAM by address.
// In: those files leave the listing as it was, names of one's own replace the listing's in
// listing and export alike.
TEST(CliAllBanks, LabelFilesOutOfAndIntoTheBankedListing) {
    TempDir tmp;
    // UxROM, 4 banks: the fixed bank calls bank 1 at $8000 and a routine copied to $0300.
    RomBuilder b(4, 0);
    b.mapper(2).fillPrg(0xFF);
    b.prg(0x4000, {0xA9, 0x01, 0xD0, 0x00, 0x60}); // bank 1: LDA #1 / BNE +0 / RTS
    b.at(0xC000, {0x20, 0x00, 0x80, 0x20, 0x00, 0x03, 0x4C, 0x06, 0xC0}); // JSR; JSR; JMP *
    b.vectors(0xC006, 0xC000, 0xC006);
    const std::string game = b.write(tmp.path("g.nes"));
    ASSERT_EQ(runCli({"disassemble", game, "--all-banks", "--out-dir", tmp.dir()}).rc, 0);
    const CliRun r =
        runCli({"labels", game, "--all-banks", "--format", "mlb", "--out-dir", tmp.dir()});
    ASSERT_EQ(r.rc, 0) << r.out << r.err;

    // "; Bank 01 at $8000", then lines "01:8004: LBL_01_8004: RTS" or "C006: LBL_C006: ...".
    std::set<std::string> fromListing;
    int bank = -1, window = 0;
    std::istringstream listing(orvane::test::readText(tmp.path("g.txt")));
    for (std::string line; std::getline(listing, line);) {
        unsigned bk = 0, at = 0;
        if (std::sscanf(line.c_str(), "; Bank %2x at $%4x", &bk, &at) == 2) {
            bank = static_cast<int>(bk);
            window = static_cast<int>(at);
            continue;
        }
        const std::size_t label = line.find(": LBL_");
        if (bank < 0 || label == std::string::npos) continue;
        const std::size_t colon = line.find(':', label + 2);
        ASSERT_NE(colon, std::string::npos) << line;
        unsigned addr = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + label - 4, "%4x", &addr), 1) << line;
        char offset[16];
        std::snprintf(offset, sizeof offset, "%X", bank * 0x4000 + static_cast<int>(addr) - window);
        fromListing.insert(std::string("P:") + offset + ":" +
                           line.substr(label + 2, colon - label - 2));
    }
    std::set<std::string> prg, ram;
    std::istringstream mlb(orvane::test::readText(tmp.path("g.mlb")));
    for (std::string line; std::getline(mlb, line);)
        (line.rfind("P:", 0) == 0 ? prg : ram).insert(line);
    EXPECT_EQ(prg, fromListing);
    EXPECT_TRUE(prg.count("P:4000:LBL_01_8000")) << r.out;
    EXPECT_TRUE(prg.count("P:C006:LBL_vRST") || prg.count("P:C000:LBL_vRST")) << r.out;
    EXPECT_EQ(ram, (std::set<std::string>{"R:0300:LBL_0300"}));
    EXPECT_NE(r.out.find("Complete. " + std::to_string(prg.size() + 1) + " labels written.\n"),
              std::string::npos)
        << r.out;

    // The name lists hold the same, bank 1's in g.nes.1.nl.
    ASSERT_EQ(runCli({"labels", game, "--all-banks", "--out-dir", tmp.dir()}).rc, 0);
    EXPECT_NE(orvane::test::readText(tmp.path("g.nes.1.nl")).find("$8000#LBL_01_8000#"),
              std::string::npos);

    // Read back, either file leaves the listing as it was.
    const std::string plain = orvane::test::readText(tmp.path("g.txt"));
    ASSERT_EQ(::mkdir(tmp.path("again").c_str(), 0755), 0);
    for (const char *f : {"g.mlb", "g.nes.1.nl"}) {
        SCOPED_TRACE(f);
        std::vector<std::string> args = {"disassemble",     game,       "--all-banks", "--out-dir",
                                         tmp.path("again"), "--labels", tmp.path(f)};
        if (std::string(f) != "g.mlb")
            args.insert(args.end(),
                        {"--labels", tmp.path("g.nes.3.nl"), "--labels", tmp.path("g.nes.ram.nl")});
        const CliRun again = runCli(args);
        ASSERT_EQ(again.rc, 0) << again.out;
        EXPECT_NE(again.out.find("Labels: 5 names placed from "), std::string::npos) << again.out;
        EXPECT_EQ(orvane::test::readText(tmp.path("again/g.txt")), plain);
    }

    // Names of one's own: at the definition in bank 1, at the call from the fixed bank, for
    // RAM; a name that is the listing's name for another place is renamed.
    ASSERT_TRUE(orvane::writeNewFile(tmp.path("own.mlb"), "P:4000:Start\nP:4004:Done\n"
                                                          "R:0300:RamCode\nP:C006:LBL_01_8000\n"));
    const CliRun own = runCli({"disassemble", game, "--all-banks", "--out-dir", tmp.path("again"),
                               "--labels", tmp.path("own.mlb")});
    ASSERT_EQ(own.rc, 0) << own.out;
    EXPECT_NE(own.out.find("Warning: Label \"LBL_01_8000\" (own.mlb line 4) is the listing's "
                           "name for $01:8000; renamed LBL_01_8000_2.\n"),
              std::string::npos)
        << own.out;
    const std::string named = orvane::test::readText(tmp.path("again/g.txt"));
    for (const char *s : {"01:8000: Start: LDA #$01", "BNE Done", "01:8004: Done: RTS",
                          "C000: LBL_vRST:\tJSR Start", "JSR RamCode", "LBL_01_8000_2: JMP"})
        EXPECT_NE(named.find(s), std::string::npos) << s << "\n" << named;

    // The export takes the same names, each module defining those it uses; a register's name
    // elsewhere is renamed.
    ASSERT_TRUE(orvane::writeNewFile(tmp.path("reg.mlb"), "R:0010:PPUCTRL\n"));
    std::vector<std::string> exportArgs = {
        "export",           game, "--all-banks", "--labels", tmp.path("own.mlb"), "--labels",
        tmp.path("reg.mlb")};
    if (!orvane::findTool("ca65").empty() && !orvane::findTool("ld65").empty())
        exportArgs.push_back("--verify");
    const CliRun ex = runCli(exportArgs);
    ASSERT_EQ(ex.rc, 0) << ex.out;
    EXPECT_NE(ex.out.find("Warning: Label \"PPUCTRL\" is the source's name for $2000; renamed "
                          "PPUCTRL_2.\n"),
              std::string::npos)
        << ex.out;
    const std::string fixed = orvane::test::readText(tmp.path("g_src/g_bank03.s"));
    for (const char *s : {"RamCode = $0300\n", ".import Start\n", "PPUCTRL_2 = $0010\n",
                          "LBL_vRST:\n\tJSR Start\n\tJSR RamCode\n", "LBL_01_8000_2:\n"})
        EXPECT_NE(fixed.find(s), std::string::npos) << s << "\n" << fixed;
    const std::string bank1 = orvane::test::readText(tmp.path("g_src/g_bank01.s"));
    for (const char *s : {".export Start\n", "Start:\n\tLDA #$01\n\tBNE Done\n", "Done:\n\tRTS\n"})
        EXPECT_NE(bank1.find(s), std::string::npos) << s << "\n" << bank1;
}
