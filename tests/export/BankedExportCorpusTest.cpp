// Every shared test game exported bank by bank rebuilds byte for byte, and the three games the
// one-window listing refuses take that way without being asked.
#include "tests/export/ExportRig.h"

#include "core/FileIo.h"
#include "tests/support/CliRun.h"

#include <cstdio>

using namespace orvane;
using namespace orvane::test;

TEST(BankedExportCorpus, EveryGameRebuildsExactlyBankByBank) {
    const std::string dir = romsDir();
    // Games come from a shared folder; an empty path means there is none, so the test skips.
    if (dir.empty()) GTEST_SKIP() << "no shared ROM folder";
    if (!haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    int verified = 0;
    std::printf("%-30s %8s %14s %14s\n", "game", "files", "analysis", "export");
    for (const std::string &g : corpusGames()) {
        SCOPED_TRACE(g);
        TempDir tmp;
        // Each game is exported bank by bank into a fresh temporary folder, and the command
        // rebuilds it and compares the result.
        const CliRun r =
            runCli({"export", dir + g, "--all-banks", "--verify", "--out-dir", tmp.path("src")});
        EXPECT_EQ(r.rc, 0) << r.out;
        // The expected verdict carries the game file's own length, so a rebuild of any other size
        // fails to match.
        const std::string verdict =
            "Verified: " + std::to_string(fileLength(dir + g)) + " bytes identical.\n";
        EXPECT_NE(r.out.find(verdict), std::string::npos) << r.out;
        // Counts only the games whose output holds the verdict; the total is printed after the
        // loop.
        verified += r.out.find(verdict) != std::string::npos ? 1 : 0;

        // The figures: instruction bytes as the analysis marks them and as the source has them.
        ExportRig x;
        x.ws.txtInPathAndFln = dir + g;
        // AllBanks=1 is the setting form of --all-banks, run again in-process so the figures can
        // be read from the result.
        x.ws.options.AllBanks = 1;
        ASSERT_EQ(GoClickExport(x.ws, *x.eng, x.req, &x.res), 0) << x.ws.status.line(0);
        std::printf("%-30s %8d %14lld %14lld\n", g.c_str(), x.res.filesWritten,
                    x.res.listedInstructionBytes, x.res.exportedInstructionBytes);
        // Every byte the analysis marks as an instruction must come out as an instruction in the
        // source.
        EXPECT_EQ(x.res.exportedInstructionBytes, x.res.listedInstructionBytes);
    }
    std::printf("%d games verified bank by bank\n", verified);
    std::fflush(stdout);
}

TEST(BankedExportCorpus, GamesTheListingRefusesTakeEveryBankUnasked) {
    const std::string dir = romsDir();
    if (dir.empty()) GTEST_SKIP() << "no shared ROM folder";
    if (!haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    for (const char *g : {"kubo.nes", "snrom-template.nes", "uorom-template.nes"}) {
        SCOPED_TRACE(g);
        TempDir tmp;
        // No --all-banks here: the command must choose the banked export by itself.
        const CliRun r = runCli({"export", dir + g, "--verify", "--out-dir", tmp.path("src")});
        EXPECT_EQ(r.rc, 0) << r.out;
        // The leading newline requires the refusal notice to begin its own line.
        EXPECT_NE(r.out.find("\nWhole ROM: the one-window listing refuses mapper "),
                  std::string::npos)
            << r.out;
        EXPECT_NE(
            r.out.find("Verified: " + std::to_string(fileLength(dir + g)) + " bytes identical.\n"),
            std::string::npos)
            << r.out;
    }
}
