// Game names that mean something to make, the shell, ca65 or a tool's option parser: the
// exported folder still builds with a plain "make" into the game, byte for byte, and the
// verification builds what make builds.
#include "core/FileIo.h"
#include "tests/export/ExportRig.h"
#include "tests/support/CliRun.h"

#include <sys/stat.h>

using namespace orvane;
using namespace orvane::test;

namespace {

const char *const kNames[] = {
    "100% Homebrew", "a;b",     "a=b", "a|b",      "a\\b",    "-rf",   "--help", "Bob\"s Game",
    "two words",     "cost $5", "#1",  "it's (1)", "a*b[1]?", "~home", "a:b&c!", "plain_name",
};

} // namespace

TEST(ExportNames, HostileNamesBuildWithPlainMakeAndVerify) {
    if (!haveBuildTools()) GTEST_SKIP() << "cc65 or make not installed";
    // One window with CHR (the source includes <name>.chr), and nine pages, which the whole-ROM
    // way writes as one module per bank.
    const struct {
        const char *why;
        RomBuilder game;
    } games[] = {
        {"one window",
         RomBuilder(2, 1).at(0xC000, {0x4C, 0x00, 0xC0}).vectors(0xC000, 0xC000, 0xC000)},
        {"bank by bank", RomBuilder(9, 0)},
    };
    for (const auto &g : games)
        for (const std::string name : kNames) {
            SCOPED_TRACE(std::string(g.why) + ": " + name);
            TempDir tmp;
            const std::string game = g.game.write(tmp.path(name + ".nes"));
            const std::string dir = tmp.path("src/");
            const CliRun r = runCli({"export", game, "--out-dir", dir, "--verify"});
            EXPECT_EQ(r.rc, 0) << r.out << r.err;
            EXPECT_NE(r.out.find("\nVerified: "), std::string::npos) << r.out;
            // What the user keeps in build/ survives a plain make, and the game comes out.
            ASSERT_EQ(::mkdir((dir + "build").c_str(), 0755), 0);
            ASSERT_TRUE(writeNewFile(dir + "build/keep.txt", "mine"));
            EXPECT_TRUE(runMake(dir)) << readText(dir + "Makefile");
            EXPECT_EQ(readAll(dir + "build/" + name + ".nes"), g.game.bytes());
            EXPECT_EQ(readText(dir + "build/keep.txt"), "mine");
        }
}
