// Game names that mean something to make, the shell, ca65 or a tool's option parser: the
// exported folder still builds with a plain "make" into the game, byte for byte, and the
// verification builds what make builds.
#include "core/FileIo.h"
#include "tests/export/ExportRig.h"
#include "tests/support/CliRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char **environ;

using namespace orvane;
using namespace orvane::test;

namespace {

// Runs make in the folder with no target, as a user would; true when it succeeded.
bool plainMake(const std::string &dir) {
    std::vector<std::string> args{"make", "-s", "-C", dir};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, "make", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    return rc == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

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
            EXPECT_TRUE(plainMake(dir)) << readText(dir + "Makefile");
            EXPECT_EQ(readAll(dir + "build/" + name + ".nes"), g.game.bytes());
            EXPECT_EQ(readText(dir + "build/keep.txt"), "mine");
        }
}
