#include "app/Cli.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs the command line in-process and returns its exit status.
int runCli(std::vector<std::string> args) {
    args.insert(args.begin(), "nes-orvane-cli");
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return orvane::cli::run(static_cast<int>(args.size()), argv.data());
}

} // namespace

TEST(Cli, UsageErrorsExitTwo) {
    orvane::test::TempDir tmp;
    const std::string game = tmp.path("g.nes");
    testing::internal::CaptureStderr();
    EXPECT_EQ(runCli({"disassemble", game, "--set", "UseLabels=2"}), 2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Error: ", 0), 0u);
    EXPECT_NE(err.find("0 or 1"), std::string::npos);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runCli({"disassemble", game, "--set", "labelPrefix="}), 2);
    EXPECT_EQ(runCli({"disassemble", game, "--set", "NoSuch=1"}), 2);
    EXPECT_EQ(runCli({"frobnicate"}), 2);
    EXPECT_EQ(runCli({}), 2);
    EXPECT_EQ(runCli({"clean", game, "--strip-byte7", "--mapper", "3"}), 2);
    testing::internal::GetCapturedStderr();
}

TEST(Cli, HelpAndVersionExitZero) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(runCli({"--version"}), 0);
    EXPECT_EQ(runCli({"--help"}), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("nes-orvane-cli"), std::string::npos);
    EXPECT_NE(out.find("disassemble"), std::string::npos);
}
