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
