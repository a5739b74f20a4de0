// Which analysis each job takes: the one-window listing keeps the default rules unless the
// user chooses the stronger analysis; the whole-ROM listing, the label files and the export
// take the stronger one unless the user chooses the default rules (--set ReachabilityFirst=0).
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using orvane::test::acrossTheSeam;
using orvane::test::readText;
using orvane::test::RomBuilder;
using orvane::test::runCli;
using orvane::test::TempDir;

// Reset: SEI / JSR $0000 / JMP *. The call into RAM makes the default rules drop the code
// after SEI; the stronger analysis keeps it (and the label of the JMP).
RomBuilder ramCall() {
    RomBuilder b(2, 0);
    b.at(0x8000, {0x78, 0x20, 0x00, 0x00, 0x4C, 0x04, 0x80});
    b.vectors(0x8000, 0x8000, 0x8000);
    return b;
}

struct JobCase {
    std::vector<std::string> args; // after the command and the game
    bool stronger;
};

TEST(CliJobAnalysis, EachJobTakesItsAnalysisUnlessTheUserChooses) {
    TempDir tmp;
    const std::string game = ramCall().write(tmp.path("g.nes"));
    const std::string listing = tmp.path("g.txt");
    const JobCase listings[] = {
        {{}, false},
        {{"--set", "ReachabilityFirst=0"}, false},
        {{"--set", "ReachabilityFirst=1"}, true},
        {{"--all-banks"}, true},
        {{"--all-banks", "--set", "ReachabilityFirst=1"}, true},
        {{"--all-banks", "--set", "ReachabilityFirst=0"}, false},
    };
    for (const JobCase &c : listings) {
        std::vector<std::string> args = {"disassemble", game, "--out-dir", tmp.dir(), "-q"};
        std::string label;
        for (const std::string &a : c.args) {
            args.push_back(a);
            label += a + " ";
        }
        ASSERT_EQ(runCli(args).rc, 0) << label;
        const std::string l = readText(listing);
        EXPECT_EQ(l.find("8001: \tJSR LBL_0000\r\n") != std::string::npos, c.stronger)
            << label << "\n"
            << l.substr(l.find("8000: "), 120);
    }
    const JobCase labels[] = {
        {{}, true},
        {{"--set", "ReachabilityFirst=0"}, false},
        {{"--all-banks"}, true},
        {{"--all-banks", "--set", "ReachabilityFirst=0"}, false},
    };
    for (const JobCase &c : labels) {
        std::vector<std::string> args = {"labels", game, "--out-dir", tmp.dir(), "--format", "mlb"};
        std::string label;
        for (const std::string &a : c.args) {
            args.push_back(a);
            label += a + " ";
        }
        ASSERT_EQ(runCli(args).rc, 0) << label;
        const std::string mlb = readText(tmp.path("g.mlb"));
        EXPECT_EQ(mlb.find("LBL_8004") != std::string::npos, c.stronger) << label << "\n" << mlb;
    }
}

TEST(CliJobAnalysis, TheExportTakesTheStrongerAnalysisUnlessTheUserChooses) {
    TempDir tmp;
    const std::string game = ramCall().write(tmp.path("g.nes"));
    const JobCase exports[] = {
        {{}, true},
        {{"--set", "ReachabilityFirst=0"}, false},
        {{"--all-banks"}, true},
        {{"--all-banks", "--set", "ReachabilityFirst=0"}, false},
    };
    int n = 0;
    for (const JobCase &c : exports) {
        const std::string dir = tmp.path("src" + std::to_string(n++));
        std::vector<std::string> args = {"export", game, "--out-dir", dir};
        std::string label;
        for (const std::string &a : c.args) {
            args.push_back(a);
            label += a + " ";
        }
        ASSERT_EQ(runCli(args).rc, 0) << label;
        const bool banked = c.args.size() % 2 == 1; // --all-banks, with or without a --set
        const std::string source = readText(dir + (banked ? "/g_bank00.s" : "/g.s"));
        EXPECT_EQ(source.find("\tJSR ") != std::string::npos, c.stronger) << label << "\n"
                                                                          << source.substr(0, 1500);
    }
}

TEST(CliBankedExport, AnInstructionAcrossTheSeamIsWrittenWholeAndRebuildsTheGame) {
    TempDir tmp;
    const std::string game = acrossTheSeam().write(tmp.path("g.nes"));
    const std::string dir = tmp.path("src");
    if (std::system("command -v ca65 >/dev/null && command -v ld65 >/dev/null") != 0)
        GTEST_SKIP() << "cc65 not installed";
    const orvane::test::CliRun r =
        runCli({"export", game, "--all-banks", "--verify", "--out-dir", dir});
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("Verified: 32784 bytes identical.\n"), std::string::npos) << r.out;
    EXPECT_NE(readText(dir + "/g_bank00.s").find("\tLDA #$CF\n"), std::string::npos);
    const std::string second = readText(dir + "/g_bank01.s");
    EXPECT_NE(second.find(".org $C001\nLBL_C001:\n\tJMP LBL_C001"), std::string::npos)
        << second.substr(0, 1200);
}

} // namespace
