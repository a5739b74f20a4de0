// The export command: its default folder, what it prints, and its refusals.
#include "tests/export/ExportRig.h"
#include "tests/support/CliRun.h"
#include "tests/support/Unwritable.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// RomBuilder(2, 1) gives two PRG pages and one CHR page. The three bytes at $C000 are JMP $C000, a
// jump to itself, and all three vectors point there, so tracing finds one looping instruction.
RomBuilder waitLoop() {
    return RomBuilder(2, 1).at(0xC000, {0x4C, 0x00, 0xC0}).vectors(0xC000, 0xC000, 0xC000);
}

// Sets PATH for one scope, as a machine without cc65 would have it.
struct PathOverride {
    // This holds PATH as it was before the override, so the destructor can put it back.
    std::string saved;
    explicit PathOverride(const std::string &p) : saved(std::getenv("PATH")) {
        ::setenv("PATH", p.c_str(), 1);
    }
    ~PathOverride() { ::setenv("PATH", saved.c_str(), 1); }
};

} // namespace

// With no --out-dir, the export writes to a folder named after the game with "_src" appended,
// beside the game. The summary line reports 4 files, while the folder holds five names, the
// .nes-orvane-export marker among them.
TEST(CliExport, WritesBesideTheGameAndPrintsEachStep) {
    TempDir tmp;
    const std::string game = waitLoop().write(tmp.path("wait.nes"));
    std::string out;
    ASSERT_EQ(runCli({"export", game}, out), 0);
    EXPECT_EQ(out, "Process Started: Checking directories and files\nReading input file\n"
                   "Preliminary scan...\nTracing from Vectors...\nInterpreting Opcodes...\n"
                   "Writing source files\nSource written: 4 files in " +
                       tmp.path("wait_src/") + "\n");
    EXPECT_EQ(filesIn(tmp.dir()), (std::set<std::string>{"wait.nes", "wait_src"}));
    EXPECT_EQ(filesIn(tmp.path("wait_src")),
              (std::set<std::string>{"wait.s", "wait.cfg", "wait.chr", "Makefile",
                                     ".nes-orvane-export"}));
}

TEST(CliExport, VerifyPrintsTheVerdict) {
    if (!haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    TempDir tmp;
    const std::string game = waitLoop().write(tmp.path("wait.nes"));
    std::string out;
    // The verdict counts every byte of the file: 16 + 2 × 16384 + 8192 = 40976.
    ASSERT_EQ(runCli({"export", game, "--out-dir", tmp.path("src"), "--verify"}, out), 0);
    // 16 header bytes, two PRG pages and one CHR page.
    EXPECT_NE(out.find("\nVerifying with ca65 and ld65...\nVerified: 40976 bytes identical.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(filesIn(tmp.path("src")), (std::set<std::string>{"wait.s", "wait.cfg", "wait.chr",
                                                               "Makefile", ".nes-orvane-export"}));
}

TEST(CliExport, RefusalsLeaveNothingBehind) {
    TempDir tmp;
    TempDir noTools;
    const std::string good = waitLoop().write(tmp.path("wait.nes"));
    // Nine pages go the whole-ROM way; a header that claims more than the file holds is refused
    // both ways.
    const std::string big = RomBuilder(9, 0).truncateTo(16 + 5 * 16384).write(tmp.path("big.nes"));
    // This is a complete nine-page game, used for the refusals on the bank-by-bank path.
    const std::string nine = RomBuilder(9, 0).write(tmp.path("nine.nes"));
    struct Refusal {
        const char *why;
        std::vector<std::string> args;
        std::string path; // PATH during the run, "" = unchanged
        std::string lastLine;
    } refusals[] = {
        {"no cc65",
         {"export", good, "--verify"},
         noTools.dir(),
         "Attempt failed: ca65 and ld65 not found, cannot verify."},
        {"game refused", {"export", big}, "", ".Nes file too small. No actions taken."},
        {"game refused bank by bank",
         {"export", big, "--all-banks"},
         "",
         ".Nes file too small. No actions taken."},
        {"no cc65 for every bank",
         {"export", nine, "--verify"},
         noTools.dir(),
         "Attempt failed: ca65 and ld65 not found, cannot verify."},
        {"parent folder missing for every bank",
         {"export", nine, "--out-dir", tmp.path("none/src")},
         "",
         "Attempt failed: Output directory not found."},
        {"parent folder missing",
         {"export", good, "--out-dir", tmp.path("none/src")},
         "",
         "Attempt failed: Output directory not found."},
    };
    for (const Refusal &f : refusals) {
        SCOPED_TRACE(f.why);
        // The override lives in a unique_ptr scoped to one iteration, so its destructor restores
        // PATH before the next case runs. Pointing PATH at the empty noTools folder hides ca65 and
        // ld65.
        std::unique_ptr<PathOverride> path;
        if (!f.path.empty()) path = std::make_unique<PathOverride>(f.path);
        const CliRun r = runCli(f.args);
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.out.find(f.lastLine + "\n"), std::string::npos) << r.out;
        // After every refusal, only the three games remain in the folder: no output folder, and no
        // parent such as "none", is left behind.
        EXPECT_EQ(filesIn(tmp.dir()), (std::set<std::string>{"wait.nes", "big.nes", "nine.nes"}));
    }
}

// The game itself is given a name an export would produce. With the output folder set to the
// game's own folder and asmFileName set to match, the export would write over the game, so it must
// refuse before writing anything.
TEST(CliExport, GameFileNamedLikeAnOutputIsRefused) {
    // The configuration of a one-window export, and a bank source of a game of nine pages.
    struct Case {
        RomBuilder game;
        std::string file, name;
    } cases[] = {{waitLoop(), "wait.cfg", "wait"}, {RomBuilder(9, 0), "g_bank01.s", "g"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        TempDir tmp;
        const std::string game = c.game.write(tmp.path(c.file));
        const CliRun r =
            runCli({"export", game, "--out-dir", tmp.dir(), "--set", "asmFileName=" + c.name});
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.out.find("Attempt failed: The source would replace the game file.\n"),
                  std::string::npos)
            << r.out;
        // Only the game file survives, so no other output was started.
        EXPECT_EQ(filesIn(tmp.dir()), (std::set<std::string>{c.file}));
    }
}

TEST(CliExport, UnwritableFolderGetsNoHalfWrittenFile) {
    // The one-window export and, for a game of nine pages, the one bank by bank.
    struct Case {
        RomBuilder game;
        std::string name;
    } cases[] = {{waitLoop(), "wait"}, {RomBuilder(9, 0), "big"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const std::string game = c.game.write(tmp.path(c.name + ".nes"));
        ASSERT_EQ(::mkdir(tmp.path("src").c_str(), 0755), 0);
        // Unwritable is meant to remove write permission from src for this scope; writable()
        // reports whether that took effect.
        Unwritable guard(tmp.path("src"));
        // Where the folder stays writable, the test cannot observe a write failure, so it is
        // skipped instead of failing.
        if (guard.writable()) GTEST_SKIP() << "cannot make a folder unwritable here";
        const CliRun r = runCli({"export", game, "--out-dir", tmp.path("src")});
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.out.find("Attempt failed: Cannot write " + tmp.path("src/") + c.name + ".s.\n"),
                  std::string::npos)
            << r.out;
        // The failed write of the .s file leaves src empty, with no partial source or any other
        // file.
        EXPECT_TRUE(filesIn(tmp.path("src")).empty());
    }
}

TEST(CliExport, ARefusalThatNamesItsFileIsNotGivenTheGamesPathToo) {
    TempDir tmp;
    const std::string game = waitLoop().write(tmp.path("wait.nes"));
    ASSERT_EQ(::mkdir(tmp.path("src").c_str(), 0755), 0);
    { std::ofstream(tmp.path("src/Makefile")) << "# the user's own\n"; }
    const CliRun r = runCli({"export", game, "--out-dir", tmp.path("src")});
    EXPECT_EQ(r.rc, 1);
    // Comparing stderr in full checks that the refusal names only the Makefile's path, with no
    // second mention of the game.
    EXPECT_EQ(r.err, "Attempt failed: Will not replace " + tmp.path("src/Makefile") +
                         ": an earlier export did not write it.\n");
    // The user's Makefile keeps its content unchanged.
    EXPECT_EQ(readText(tmp.path("src/Makefile")), "# the user's own\n");
}
