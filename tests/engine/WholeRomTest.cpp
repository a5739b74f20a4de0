// The whole-ROM analysis and the banked listing: cross-bank entry rules on small hand-made
// games, and the code/data figures on generated banked games whose truth is known.
#include "engine/WholeRom.h"
#include "annotations/CodeDataLog.h"
#include "tests/engine/EngineRig.h"
#include "tests/support/BankedGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace orvane;
using namespace orvane::test;

namespace {

struct Rom {
    EngineRig rig;
    WholeRomAnalysis rom;
    int analyse(const std::string &path) {
        rig.ws.txtInPathAndFln = path;
        return analyseWholeRom(rig.ws, rig.eng, rom);
    }
};

std::size_t k(std::int32_t addr, const BankAnalysis &b) {
    return b.at(addr);
}

bool hasLine(const std::string &listing, const std::string &line) {
    return listing.find(line + "\r\n") != std::string::npos;
}

// UxROM, 4 banks. The fixed bank calls $8000 (a routine in banks 0 and 2, bytes no instruction
// starts with in bank 1) and $8100 (a routine in bank 2 only, which calls back into the fixed
// bank at $C010, a routine nothing else reaches).
RomBuilder uxrom() {
    RomBuilder b(4, 0);
    b.mapper(2).fillPrg(0xFF);
    b.prg(0x0000, {0xA9, 0x01, 0x60}); // bank 0: LDA #1 / RTS
    b.prg(0x8000, {0xE8, 0x60});       // bank 2: INX / RTS
    // Bank 2: JSR $C010 / RTS, after an RTS (a call needs an instruction ending before it).
    b.prg(0x80FF, {0x60, 0x20, 0x10, 0xC0, 0x60});
    b.at(0xC000, {0x20, 0x00, 0x80, 0x20, 0x00, 0x81, 0x4C, 0x06, 0xC0});
    b.at(0xC010, {0xCA, 0x60}); // DEX / RTS
    b.vectors(0xC000, 0xC000, 0xC000);
    return b;
}

TEST(WholeRom, ACallIntoASwitchableWindowIsTriedInEveryBankAndKeptWhereValid) {
    Rom r;
    ASSERT_EQ(r.analyse(uxrom().write(r.rig.tmp.path("ux.nes"))), 0);
    const auto &b = r.rom.banks;
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].roleAt(0), ByteRole::Start);
    EXPECT_EQ(b[0].roleAt(2), ByteRole::Start);
    EXPECT_EQ(b[0].entries, std::vector<std::int32_t>{0x8000});
    EXPECT_EQ(b[1].instructionBytes, 0); // its $8000 holds no instruction: nothing kept
    EXPECT_TRUE(b[1].entries.empty());
    EXPECT_EQ(b[2].roleAt(0), ByteRole::Start);
    EXPECT_EQ(b[2].roleAt(0x100), ByteRole::Start);
    EXPECT_EQ(b[2].instructionBytes, 6);
    // What bank 2 calls feeds the fixed bank's trace.
    EXPECT_EQ(b[3].roleAt(k(0xC010, b[3])), ByteRole::Start);
    EXPECT_EQ(b[3].instructionBytes, 11);
    // $8000 is kept in two banks: no one bank names it. $8100 only in bank 2.
    EXPECT_EQ(r.rom.targetBank(3, 0x8000), -1);
    EXPECT_EQ(r.rom.targetBank(3, 0x8100), 2);
    EXPECT_EQ(r.rom.targetBank(2, 0xC010), 3);
    EXPECT_EQ(b[2].labelAt(0x100), LabelKind::Jump);
    EXPECT_EQ(b[3].labelAt(k(0xC010, b[3])), LabelKind::Jump);
}

TEST(WholeRom, ListingNumbersAmbiguousAddressesAndKeepsFixedOnesPlain) {
    EngineRig rig;
    rig.ws.txtInPathAndFln = uxrom().write(rig.tmp.path("ux.nes"));
    ASSERT_EQ(GoClickDisassembleAllBanks(rig.ws, rig.eng), 0);
    const std::string l = rig.listing();
    EXPECT_TRUE(hasLine(l, "; Bank 00 at $8000"));
    EXPECT_TRUE(hasLine(l, "; Bank 03 at $C000"));
    EXPECT_TRUE(hasLine(l, "00:8000: LBL_00_8000: LDA #$01"));
    EXPECT_TRUE(hasLine(l, "01:8000: \t.db $FF,$FF,$FF,$FF,$FF,$FF,$FF,$FF"));
    EXPECT_TRUE(hasLine(l, "02:8100: LBL_02_8100: JSR LBL_C010"));
    EXPECT_TRUE(hasLine(l, "C000: LBL_vRST:\tJSR $8000")) << "two banks hold $8000";
    EXPECT_TRUE(hasLine(l, "C003: \tJSR LBL_02_8100"));
    EXPECT_TRUE(hasLine(l, "C006: LBL_C006: JMP LBL_C006\t; Wait for interrupt"));
    EXPECT_TRUE(hasLine(l, "C010: LBL_C010: DEX"));
    const std::vector<std::string> st = rig.status();
    const std::vector<std::string> want = {
        "Bank layout: mapper 2 (UxROM), 4 banks of 16 KB; $8000 switchable, $C000 fixed.",
        "Bank 00 at $8000: 3 of 16384 bytes listed as code.",
        "Bank 01 at $8000: 0 of 16384 bytes listed as code.",
        "Bank 02 at $8000: 6 of 16384 bytes listed as code.",
        "Bank 03 at $C000: 11 of 16384 bytes listed as code.",
        "Writing output file",
    };
    ASSERT_GE(st.size(), want.size() + 1);
    EXPECT_EQ(std::vector<std::string>(st.end() - 7, st.end() - 1), want);
    EXPECT_EQ(st.back().rfind("Complete. ", 0), 0u) << st.back();
}

TEST(WholeRom, ABankIsPlacedAtTheWindowItsEntryPointsFit) {
    // MMC3, 4 banks of 8 KB: the fixed bank at $E000 calls $A000, where bank 1 holds code.
    RomBuilder g(2, 0);
    g.mapper(4).fillPrg(0xFF);
    g.prg(0x2000, {0xA9, 0x02, 0x60});
    g.prg(0x6000, {0x78, 0x20, 0x00, 0xA0, 0x4C, 0x04, 0xE0}); // SEI / JSR $A000 / JMP *
    g.vectors(0xE000, 0xE000, 0xE000);
    EngineRig rig;
    rig.ws.txtInPathAndFln = g.write(rig.tmp.path("m3.nes"));
    ASSERT_EQ(GoClickDisassembleAllBanks(rig.ws, rig.eng), 0);
    const std::string l = rig.listing();
    EXPECT_TRUE(hasLine(l, "; Bank 00 at $8000"));
    EXPECT_TRUE(hasLine(l, "; Bank 01 at $A000"));
    EXPECT_TRUE(hasLine(l, "01:A000: LBL_01_A000: LDA #$02"));
    EXPECT_TRUE(hasLine(l, "E001: \tJSR LBL_01_A000"));
}

TEST(WholeRom, RefusesWhatItCannotReadAndAcceptsAnyMapper) {
    EngineRig rig;
    WholeRomAnalysis rom;
    // The header states more PRG than the file holds.
    rig.ws.txtInPathAndFln =
        RomBuilder(4, 0).truncateTo(16 + 3 * 0x4000).write(rig.tmp.path("s.nes"));
    EXPECT_EQ(GoClickDisassembleAllBanks(rig.ws, rig.eng), 1);
    EXPECT_EQ(rig.status().back(), ".Nes file too small. No actions taken.");
    EXPECT_TRUE(readText(rig.listingPath()).empty());
    // Mapper 5 is not in the bank table: 16 KB banks, the last fixed at $C000.
    rig.ws.txtInPathAndFln =
        RomBuilder(2, 0).mapper(5).vectors(0xC000, 0xC000, 0xC000).write(rig.tmp.path("m5.nes"));
    ASSERT_EQ(GoClickDisassembleAllBanks(rig.ws, rig.eng), 0);
    const std::vector<std::string> st = rig.status();
    EXPECT_NE(std::find(st.begin(), st.end(),
                        "Bank layout: mapper 5 is not in the bank table; read as 2 banks of 16 KB; "
                        "$8000 switchable, $C000 fixed."),
              st.end());
}

// The truth's code bytes listed as instructions, and its data bytes listed as instructions.
struct Figures {
    long long code = 0, codeListed = 0, data = 0, dataListed = 0;
};

Figures measure(const BankedGameTruth &truth, const WholeRomAnalysis &rom, int &misplaced) {
    Figures f;
    misplaced = 0;
    for (int b = 0; b < truth.banks; ++b) {
        const BankAnalysis &a = rom.banks[static_cast<std::size_t>(b)];
        const std::string &map = truth.map[static_cast<std::size_t>(b)];
        if (a.bytes.size() != map.size()) return {};
        misplaced += a.start() != truth.window[static_cast<std::size_t>(b)];
        for (std::size_t k = 0; k < map.size(); ++k) {
            const bool listed = a.roleAt(k) == ByteRole::Start || a.roleAt(k) == ByteRole::Operand;
            if (map[k] == 'O' || map[k] == 'o') {
                ++f.code;
                f.codeListed += listed;
            } else {
                ++f.data;
                f.dataListed += listed;
            }
        }
    }
    return f;
}

double pct(long long part, long long whole) {
    return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// The generated games use SED as code (a setting), and reach much of their code only through
// routines that follow data tables and through jump tables: the analysis that keeps what the
// trace reaches (ReachabilityFirst) is what lists them. The figures of both are printed; the
// thresholds hold for that one.
TEST(WholeRomFixtures, GeneratedGamesListTheirCodeAndNotTheirData) {
    if (!haveCc65()) GTEST_SKIP() << "ca65/ld65 not installed";
    const BankedGamePlan plans[] = {
        {4, 16, 11, "mmc3_128k"}, {4, 32, 12, "mmc3_256k"}, {1, 8, 13, "mmc1_128k"},
        {1, 16, 14, "mmc1_256k"}, {2, 8, 15, "uxrom_128k"},
    };
    for (const BankedGamePlan &plan : plans) {
        SCOPED_TRACE(plan.name);
        TempDir dir;
        BankedGameTruth truth;
        ASSERT_EQ(makeBankedGame(plan, dir.dir(), truth), "");
        Figures f[2];
        int misplaced[2] = {0, 0};
        for (int reach = 0; reach < 2; ++reach) {
            Rom r;
            r.rig.ws.options.SEDasInvalid = 0;
            r.rig.ws.options.ReachabilityFirst = static_cast<Flag>(reach);
            ASSERT_EQ(r.analyse(dir.path(plan.name + ".nes")), 0);
            ASSERT_EQ(r.rom.banks.size(), static_cast<std::size_t>(truth.banks));
            f[reach] = measure(truth, r.rom, misplaced[reach]);
            ASSERT_GT(f[reach].code, 0);
            std::printf("%s, ReachabilityFirst=%d: %.2f%% of %lld code bytes listed as "
                        "instructions, %.2f%% of %lld data bytes; %d of %d banks at another "
                        "window\n",
                        plan.name.c_str(), reach, pct(f[reach].codeListed, f[reach].code),
                        f[reach].code, pct(f[reach].dataListed, f[reach].data), f[reach].data,
                        misplaced[reach], truth.banks);
        }
        EXPECT_GE(pct(f[1].codeListed, f[1].code), 95.0);
        EXPECT_LE(pct(f[1].dataListed, f[1].data), 1.0);
        EXPECT_EQ(misplaced[1], 0);
    }
}

} // namespace

namespace {

// A code/data log of a generated game, written from its truth: every code byte seen run (its
// instruction starts as starts), every data byte seen read.
std::string logFromTruth(const BankedGameTruth &truth, const std::string &path) {
    std::string bytes;
    for (const std::string &map : truth.map)
        for (char c : map)
            bytes += static_cast<char>(c == 'O'   ? cdl::kCode | cdl::kCodeStart
                                       : c == 'o' ? cdl::kCode
                                       : c == 'D' ? cdl::kData
                                                  : 0);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(WholeRomFixtures, ACodeDataLogSplitsEveryBankAsItSays) {
    if (!haveCc65()) GTEST_SKIP() << "ca65/ld65 not installed";
    const BankedGamePlan plans[] = {
        {4, 16, 21, "mmc3_log"},
        {1, 8, 22, "mmc1_log"},
        {2, 8, 23, "uxrom_log"},
    };
    for (const BankedGamePlan &plan : plans) {
        SCOPED_TRACE(plan.name);
        TempDir dir;
        BankedGameTruth truth;
        ASSERT_EQ(makeBankedGame(plan, dir.dir(), truth), "");
        Rom r;
        r.rig.eng.factSources.cdlPath = logFromTruth(truth, dir.path(plan.name + ".cdl"));
        ASSERT_EQ(r.analyse(dir.path(plan.name + ".nes")), 0);
        ASSERT_EQ(r.rom.banks.size(), static_cast<std::size_t>(truth.banks));
        int wrong = 0;
        for (int b = 0; b < truth.banks; ++b) {
            const BankAnalysis &a = r.rom.banks[static_cast<std::size_t>(b)];
            const std::string &map = truth.map[static_cast<std::size_t>(b)];
            ASSERT_EQ(a.bytes.size(), map.size());
            std::string split;
            for (std::size_t k = 0; k < a.bytes.size(); ++k)
                split += a.roleAt(k) == ByteRole::Start     ? 'O'
                         : a.roleAt(k) == ByteRole::Operand ? 'o'
                                                            : 'D';
            std::string want = map;
            std::replace(want.begin(), want.end(), '-', 'D');
            // SED is no instruction by default (SEDasInvalid), but one the log saw run is.
            if (split != want) {
                const std::size_t at = static_cast<std::size_t>(
                    std::mismatch(split.begin(), split.end(), want.begin()).first - split.begin());
                ADD_FAILURE() << "bank " << b << " differs at byte " << at << ": listed "
                              << split.substr(at, 8) << ", logged " << want.substr(at, 8)
                              << " (byte $" << std::hex << int(a.bytes[at]) << std::dec << ")";
                ++wrong;
            }
            EXPECT_EQ(a.start(), truth.window[static_cast<std::size_t>(b)]) << "bank " << b;
        }
        EXPECT_EQ(wrong, 0);
        const std::vector<std::string> st = r.rig.status();
        EXPECT_NE(std::find_if(st.begin(), st.end(),
                               [&](const std::string &s) {
                                   return s.rfind("Code/data log " + plan.name + ".cdl: ", 0) == 0;
                               }),
                  st.end());
    }
}

TEST(WholeRom, ALogThatDoesNotFitTheGameIsRefused) {
    Rom r;
    const std::string game = uxrom().write(r.rig.tmp.path("ux.nes"));
    const std::string log = r.rig.tmp.path("short.cdl");
    std::ofstream(log, std::ios::binary) << std::string(100, '\1');
    r.rig.eng.factSources.cdlPath = log;
    EXPECT_EQ(r.analyse(game), 1);
    EXPECT_EQ(
        r.rig.status().back(),
        "Attempt failed: The code/data log has 100 bytes; this game needs 65536 (65536 PRG).");
}

} // namespace
