// What the listings must never lose: bytes a code/data log saw run, vector targets in a
// switchable window, instructions across the seam of banks that always sit together, and
// the default rules' code under the stronger analysis. Fixtures are built byte by byte, so
// which bytes are code is known by construction.
#include "annotations/CodeDataLog.h"
#include "engine/WholeRom.h"
#include "tests/engine/EngineRig.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace orvane;
using namespace orvane::test;

namespace {

bool hasLine(const std::string &listing, const std::string &line) {
    return listing.find(line + "\r\n") != std::string::npos;
}

// A log of a 32 KB game: `code` ranges executed (each range's first byte a start), `cleared`
// bytes inside them left unmarked, as an emulator leaves a ROM byte the game writes to.
std::string writeLog(const std::string &path, const std::vector<std::pair<int, int>> &code,
                     const std::vector<int> &cleared) {
    std::string bytes(0x8000, '\0');
    for (const auto &[first, last] : code) {
        for (int a = first; a <= last; ++a)
            bytes[static_cast<std::size_t>(a - 0x8000)] = static_cast<char>(cdl::kCode);
        bytes[static_cast<std::size_t>(first - 0x8000)] =
            static_cast<char>(cdl::kCode | cdl::kCodeStart);
    }
    for (int a : cleared)
        bytes[static_cast<std::size_t>(a - 0x8000)] = 0;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

struct LoggedCase {
    const char *name;
    std::vector<std::uint8_t> reset;                // code at $8000, the Reset target
    std::vector<int> cleared;                       // logged bytes the emulator left unmarked
    std::vector<std::pair<int, std::string>> lines; // address, the instruction listed there
};

const std::vector<LoggedCase> &loggedCases() {
    static const std::vector<LoggedCase> cases = {
        // SEI / LDX #$FF / STX $8002 (into its own operand, the mapper-reset idiom) / JMP *
        {"operand the game writes to",
         {0x78, 0xA2, 0xFF, 0x8E, 0x02, 0x80, 0x4C, 0x06, 0x80},
         {0x8002},
         {{0x8001, "LDX #$FF"}, {0x8003, "STX $8002"}}},
        // SEI / SED / CLD / JMP *: run, so an instruction even with "Treat SED as Invalid"
        {"SED seen run", {0x78, 0xF8, 0xD8, 0x4C, 0x03, 0x80}, {}, {{0x8001, "SED"}}},
    };
    return cases;
}

RomBuilder loggedGame(const LoggedCase &c) {
    RomBuilder b(2, 0);
    b.at(0x8000, c.reset).vectors(0x8000, 0x8000, 0x8000);
    return b;
}

TEST(LoggedCode, BytesTheLogSawRunAreListedAsTheirInstructions) {
    for (const LoggedCase &c : loggedCases()) {
        SCOPED_TRACE(c.name);
        EngineRig r;
        ASSERT_EQ(r.ws.options.SEDasInvalid, 1);
        r.eng.factSources.cdlPath =
            writeLog(r.tmp.path("game.cdl"),
                     {{0x8000, 0x8000 + static_cast<int>(c.reset.size()) - 1}}, c.cleared);
        ASSERT_EQ(r.run(loggedGame(c)), 0);
        const std::string l = r.listing();
        for (const auto &[a, text] : c.lines) {
            char addr[8];
            std::snprintf(addr, sizeof addr, "%04X", a);
            EXPECT_TRUE(hasLine(l, std::string(addr) + ": \t" + text)) << addr << " " << text;
        }
    }
}

TEST(LoggedCode, TheWholeRomListingKeepsThemToo) {
    for (const LoggedCase &c : loggedCases()) {
        SCOPED_TRACE(c.name);
        EngineRig r;
        r.eng.factSources.cdlPath =
            writeLog(r.tmp.path("game.cdl"),
                     {{0x8000, 0x8000 + static_cast<int>(c.reset.size()) - 1}}, c.cleared);
        r.ws.txtInPathAndFln = loggedGame(c).write(r.tmp.path("game.nes"));
        WholeRomAnalysis rom;
        ASSERT_EQ(analyseWholeRom(r.ws, r.eng, rom), 0);
        ASSERT_EQ(rom.banks.size(), 2u);
        const BankAnalysis &b = rom.banks[0];
        for (const auto &[a, text] : c.lines) {
            EXPECT_EQ(b.model.role(a), ByteRole::Start) << std::hex << a << " " << text;
            EXPECT_NE(b.model.role(a + 1), ByteRole::Data) << std::hex << a + 1;
        }
    }
}

} // namespace

namespace {

// Per window byte from $8000: 1 inside an instruction the listing lists.
std::vector<std::uint8_t> listedCode(const std::string &path, Flag reach, bool &refused) {
    EngineRig r;
    r.ws.txtInPathAndFln = path;
    r.ws.options.ReachabilityFirst = reach;
    r.ws.options.setSymbols();
    setOpSizesFromSettings(r.eng, r.ws.options);
    refused = procLoadRom(r.ws) != 0;
    if (refused) return {};
    if (procProcess(r.ws, r.eng) != 0) return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(r.ws.game.prgEnd + 1), 0);
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = r.eng.model.role(0x8000 + static_cast<std::int32_t>(k)) != ByteRole::Data;
    return out;
}

// Per bank, per byte: 1 inside a listed instruction; the bank's window start first.
std::vector<std::vector<std::int32_t>> bankedCode(const std::string &path, Flag reach) {
    EngineRig r;
    r.ws.txtInPathAndFln = path;
    r.ws.options.ReachabilityFirst = reach;
    WholeRomAnalysis rom;
    if (analyseWholeRom(r.ws, r.eng, rom) != 0) return {};
    std::vector<std::vector<std::int32_t>> out;
    for (const BankAnalysis &b : rom.banks) {
        std::vector<std::int32_t> v{b.start()};
        for (std::size_t k = 0; k < b.bytes.size(); ++k)
            v.push_back(b.roleAt(k) != ByteRole::Data);
        out.push_back(std::move(v));
    }
    return out;
}

} // namespace

// On every game of the corpus, each listing under the stronger analysis keeps every byte the
// default rules list as code (super-homebrew-war's JMP ($001B) at $E2B3 was followed by
// routines the default rules list and the stronger analysis did not).
TEST(StrongerAnalysis, NeverListsLessCodeThanTheDefaultRules) {
    const std::string dir = romsDir();
    if (dir.empty()) GTEST_SKIP() << "no shared ROM folder";
    const std::string base = dir.back() == '/' ? dir : dir + "/";
    for (const std::string &g : corpusGames()) {
        SCOPED_TRACE(g);
        bool refused = false;
        const std::vector<std::uint8_t> off = listedCode(base + g, 0, refused);
        if (!refused) {
            const std::vector<std::uint8_t> on = listedCode(base + g, 1, refused);
            ASSERT_EQ(on.size(), off.size());
            long lost = 0, first = -1;
            for (std::size_t k = 0; k < off.size(); ++k)
                if (off[k] && !on[k]) {
                    ++lost;
                    if (first < 0) first = 0x8000 + static_cast<long>(k);
                }
            EXPECT_EQ(lost, 0) << "one window, first at $" << std::hex << first;
        }
        const auto bOff = bankedCode(base + g, 0);
        const auto bOn = bankedCode(base + g, 1);
        ASSERT_EQ(bOff.size(), bOn.size());
        for (std::size_t b = 0; b < bOff.size(); ++b) {
            if (bOff[b][0] != bOn[b][0]) continue; // placed at another window: not comparable
            long lost = 0, first = -1;
            for (std::size_t k = 1; k < bOff[b].size(); ++k)
                if (bOff[b][k] && !bOn[b][k]) {
                    ++lost;
                    if (first < 0) first = bOff[b][0] + static_cast<long>(k) - 1;
                }
            EXPECT_EQ(lost, 0) << "bank " << b << ", first at $" << std::hex << first;
        }
    }
}

namespace {

// A byte listed as code in the one-window listing: its PRG offset and CPU address.
struct WindowCode {
    std::int32_t prg;
    std::int32_t cpu;
};

std::vector<WindowCode> oneWindowCode(const std::string &path, Flag reach) {
    EngineRig r;
    r.ws.txtInPathAndFln = path;
    r.ws.options.ReachabilityFirst = reach;
    r.ws.options.setSymbols();
    setOpSizesFromSettings(r.eng, r.ws.options);
    std::vector<WindowCode> out;
    if (procLoadRom(r.ws) != 0 || procProcess(r.ws, r.eng) != 0) return out;
    const Game &g = r.ws.game;
    for (std::int32_t a = 0x8000; a <= 0x8000 + g.prgEnd; ++a)
        if (r.eng.model.role(a) != ByteRole::Data)
            out.push_back({g.retRomIndex(a) - 0x8000, g.prgPages == 1 ? -1 : a});
    return out;
}

} // namespace

// The whole-ROM listing lists every bank at a window the one-window listing may show too
// (its first page at $8000, its last at $C000): there it never lists less code. nesert-golfing
// (UxROM) has its NMI and IRQ routines in the switchable window, at $A6AF and $A781.
TEST(WholeRomListing, NeverListsLessCodeThanTheOneWindowListingOfTheSameWindow) {
    const std::string dir = romsDir();
    if (dir.empty()) GTEST_SKIP() << "no shared ROM folder";
    const std::string base = dir.back() == '/' ? dir : dir + "/";
    for (const std::string &g : corpusGames()) {
        for (Flag reach : {0, 1}) {
            SCOPED_TRACE(g + (reach ? ", stronger analysis" : ", default rules"));
            const std::vector<WindowCode> one = oneWindowCode(base + g, reach);
            if (one.empty()) continue;
            EngineRig r;
            r.ws.txtInPathAndFln = base + g;
            r.ws.options.ReachabilityFirst = reach;
            WholeRomAnalysis rom;
            ASSERT_EQ(analyseWholeRom(r.ws, r.eng, rom), 0);
            const std::int64_t prgAt = rom.layout.prgFileOffset();
            long lost = 0, first = -1;
            for (const WindowCode &c : one) {
                for (const BankAnalysis &b : rom.banks) {
                    const std::int64_t k = prgAt + c.prg - b.fileOffset;
                    if (k < 0 || k >= static_cast<std::int64_t>(b.bytes.size())) continue;
                    // A one-page game shows its page twice; compare where the bank is listed.
                    if (c.cpu >= 0 && b.start() + k != c.cpu) continue;
                    if (b.roleAt(static_cast<std::size_t>(k)) == ByteRole::Data) {
                        ++lost;
                        if (first < 0) first = c.prg;
                    }
                }
            }
            EXPECT_EQ(lost, 0) << "first at PRG offset $" << std::hex << first;
        }
    }
}

namespace {

struct Banked {
    EngineRig rig;
    WholeRomAnalysis rom;
    void analyse(const RomBuilder &b) {
        rig.ws.txtInPathAndFln = b.write(rig.tmp.path("game.nes"));
        ASSERT_EQ(analyseWholeRom(rig.ws, rig.eng, rom), 0);
    }
    ByteRole role(std::size_t bank, std::int32_t cpu) const {
        return rom.banks.at(bank).model.role(cpu);
    }
};

// UxROM, 4 banks: the NMI and IRQ vectors lead into the switchable window, where banks 1 and
// 2 hold the routine and bank 0 bytes no instruction starts with. Reset calls $BFFC, where
// bank 0 holds four NOPs that run on into the fixed bank's $C000 (INX / RTS), which nothing
// else reaches.
RomBuilder vectorsIntoTheWindow() {
    RomBuilder b(4, 0);
    b.mapper(2).fillPrg(0xFF);
    for (std::size_t bank : {1, 2})
        b.prg(bank * 0x4000 + 0x2000, {0x48, 0xE8, 0x68, 0x40}); // PHA / INX / PLA / RTI
    b.prg(0x3FFC, {0xEA, 0xEA, 0xEA, 0xEA});
    b.at(0xC000, {0xE8, 0x60});
    b.at(0xC010, {0x78, 0x20, 0xFC, 0xBF, 0x4C, 0x14, 0xC0}); // SEI / JSR $BFFC / JMP *
    b.vectors(0xA000, 0xC010, 0xA000);
    return b;
}

TEST(WholeRomEntries, VectorTargetsInASwitchableWindowAreTracedInEveryBankThatCanSitThere) {
    for (Flag reach : {0, 1}) {
        SCOPED_TRACE(reach ? "stronger analysis" : "default rules");
        Banked r;
        r.rig.ws.options.ReachabilityFirst = reach;
        r.analyse(vectorsIntoTheWindow());
        ASSERT_EQ(r.rom.banks.size(), 4u);
        EXPECT_EQ(r.role(0, 0xA000), ByteRole::Data); // nothing may start there
        for (std::size_t bank : {1, 2})
            for (std::int32_t a = 0xA000; a < 0xA004; ++a)
                EXPECT_EQ(r.role(bank, a), ByteRole::Start) << bank << " " << std::hex << a;
        EXPECT_EQ(r.role(3, 0xC000), ByteRole::Start) << "run on into from bank 0";
        EXPECT_EQ(r.role(3, 0xC001), ByteRole::Start);
    }
}

TEST(WholeRomSeam, AnInstructionAcrossTheSeamOfBanksAlwaysSideBySideStaysOne) {
    for (bool logged : {false, true}) {
        SCOPED_TRACE(logged ? "with a log" : "without a log");
        Banked r;
        if (logged)
            r.rig.eng.factSources.cdlPath =
                writeLog(r.rig.tmp.path("game.cdl"), {{0x8000, 0x8003}, {0xBFFD, 0xC003}}, {});
        r.analyse(acrossTheSeam());
        ASSERT_EQ(r.rom.banks.size(), 2u);
        EXPECT_EQ(r.role(0, 0xBFFD), ByteRole::Start);
        EXPECT_EQ(r.role(0, 0xBFFF), ByteRole::Start);
        EXPECT_EQ(r.role(1, 0xC000), ByteRole::Operand);
        EXPECT_EQ(r.role(1, 0xC001), ByteRole::Start);
        EXPECT_EQ(r.rom.banks[0].instructionBytes + r.rom.banks[1].instructionBytes, 4 + 2 + 2 + 3);
    }
    EngineRig rig;
    rig.ws.txtInPathAndFln = acrossTheSeam().write(rig.tmp.path("game.nes"));
    ASSERT_EQ(GoClickDisassembleAllBanks(rig.ws, rig.eng), 0);
    const std::string l = rig.listing();
    EXPECT_TRUE(hasLine(l, "BFFF: \tLDA #$CF")) << l.substr(l.find("BFFD"), 80);
    EXPECT_TRUE(
        hasLine(l, "; Bank 01 at $C000\r\nC001: LBL_C001: JMP LBL_C001\t; Wait for interrupt"))
        << l.substr(l.find("; Bank 01"), 80);
    EXPECT_EQ(l.find("C000: "), std::string::npos);
}

} // namespace
