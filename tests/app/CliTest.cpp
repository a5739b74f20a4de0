#include "tests/support/CliRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

using orvane::test::CliRun;
using orvane::test::runCli;

TEST(Cli, UsageErrorsExitTwo) {
    orvane::test::TempDir tmp;
    const std::string game = tmp.path("g.nes");
    CliRun r = runCli({"disassemble", game, "--set", "UseLabels=2"});
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err.rfind("Error: ", 0), 0u);
    EXPECT_NE(r.err.find("0 or 1"), std::string::npos);
    EXPECT_EQ(r.out, "");
    r = runCli({"disassemble", game, "--set", "labelPrefix="});
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("non-empty"), std::string::npos);
    EXPECT_EQ(runCli({"disassemble", game, "--set", "NoSuch=1"}).rc, 2);
    EXPECT_EQ(runCli({"disassemble", game, "--set", "UseLabels"}).rc, 2);
    EXPECT_EQ(runCli({"frobnicate"}).rc, 2);
    EXPECT_EQ(runCli({}).rc, 2);
    EXPECT_EQ(runCli({"clean", game, "--strip-byte7", "--mapper", "3"}).rc, 2);
    EXPECT_EQ(runCli({"extract", game, "--pages", "16"}).rc, 2);
}

TEST(Cli, EmptyCommentSymbolIsAccepted) {
    orvane::test::TempDir tmp;
    // Accepted: the run goes on to the job, which refuses the missing game (exit 1, not 2).
    const CliRun r = runCli({"disassemble", tmp.path("g.nes"), "--set", "commCoreSymb="});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err.find("Error: "), std::string::npos);
}

TEST(Cli, HelpAndVersionExitZero) {
    CliRun r = runCli({"--version"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out.rfind("nes-orvane-cli ", 0), 0u);
    r = runCli({"--help"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("disassemble"), std::string::npos);
    EXPECT_NE(r.out.find("poke"), std::string::npos);
}
