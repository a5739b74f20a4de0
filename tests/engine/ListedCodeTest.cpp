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
