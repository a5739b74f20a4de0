// Exporting into a folder that is already there: only what an earlier export wrote is
// replaced or removed, and only as it left it; everything else is refused before anything is
// written. An interrupted verification takes its scratch folder with it.
#include "core/FileIo.h"
#include "tests/export/ExportRig.h"
#include "tests/support/CliRun.h"
#include "tests/support/Snapshot.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace orvane;
using namespace orvane::test;
namespace fs = std::filesystem;

namespace {

// The game every later export in this file reads; it differs from the nine-page game of
// EarlierExport, so re-exporting it into that folder leaves the earlier bank sources stale.
RomBuilder waitLoop() {
    return RomBuilder(2, 1).at(0xC000, {0x4C, 0x00, 0xC0}).vectors(0xC000, 0xC000, 0xC000);
}

// The name of the export's manifest; the tests expect it among the written files, and the first
// refusal row deletes it to make a folder no export claims.
const char *const kManifest = ".nes-orvane-export";

// A folder with the export of a nine-page game (nine bank sources) and the user's own files.
struct EarlierExport {
    TempDir tmp;
    // The folder path ends in "/", so file names are appended to it directly, and the expected
    // refusal messages print it as that prefix.
    std::string dir = tmp.path("g_src/");
    std::string game;
    EarlierExport() {
        const std::string nine = RomBuilder(9, 0).write(tmp.path("nine.nes"));
        // asmFileName=g starts every exported name with "g", matching the names the later exports
        // derive from g.nes, and the first refusal row deletes all of them by that letter.
        EXPECT_EQ(runCli({"export", nine, "--out-dir", dir, "--set", "asmFileName=g"}).rc, 0);
        EXPECT_TRUE(writeNewFile(dir + "notes.txt", "the user's notes"));
        fs::create_directory(dir + "build");
        EXPECT_TRUE(writeNewFile(dir + "build/g.nes", "a build of the user's"));
        // The replacement game is written only after the nine-page export, so that export read the
        // nine-page game.
        game = waitLoop().write(tmp.path("g.nes"));
    }
};

} // namespace

TEST(ExportFolder, ReexportReplacesItsOwnFilesAndRemovesItsStaleOnes) {
    EarlierExport e;
    // The same folder, but a different game and no asmFileName setting; the expected file set
    // shows the names still come out as "g".
    const CliRun r = runCli({"export", e.game, "--out-dir", e.dir});
    ASSERT_EQ(r.rc, 0) << r.out;
    // The nine bank sources are gone; the user's notes and build folder stay.
    EXPECT_EQ(filesIn(e.dir), (std::set<std::string>{"g.s", "g.cfg", "g.chr", "Makefile", kManifest,
                                                     "notes.txt", "build"}));
    EXPECT_EQ(readText(e.dir + "notes.txt"), "the user's notes");
    EXPECT_EQ(readText(e.dir + "build/g.nes"), "a build of the user's");
    EXPECT_EQ(readAll(e.dir + "g.chr"), std::vector<std::uint8_t>(8192, 0));
    // And again: the folder now holds exactly this export.
    const Snapshot before = snapshot(e.dir);
    ASSERT_EQ(runCli({"export", e.game, "--out-dir", e.dir}).rc, 0);
    EXPECT_EQ(differences(before, snapshot(e.dir)), "");
}

// Each row changes a fresh earlier export, then checks that the export fails with code 1, names
// the offending path on stdout and stderr, and changes nothing anywhere in the temporary folder.
TEST(ExportFolder, RefusesToTouchWhatNoExportWroteOrWhatWasChangedSince) {
    struct Row {
        const char *why;
        void (*change)(const std::string &dir);
        std::string line; // DIR stands for the folder, with its final "/"
    } rows[] = {
        {"the user's own Makefile in a folder without a manifest",
         [](const std::string &dir) {
             // Deleting every file starting with "g", and the manifest, leaves only notes.txt and
             // build, so the Makefile written next belongs to a folder no export claims.
             for (const std::string &f : filesIn(dir))
                 if (f[0] == 'g' || f == kManifest) fs::remove(dir + f);
             writeNewFile(dir + "Makefile", "all:\n\t./my-own-build\n");
         },
         "Attempt failed: Will not replace DIRMakefile: an earlier export did not write it."},
        {"a source edited since the export",
         [](const std::string &dir) {
             // Appending a line makes the contents differ from what the export wrote, though the
             // name is one the export owns.
             writeNewFile(dir + "g.s", readText(dir + "g.s") + "; mine\n");
         },
         "Attempt failed: Will not replace DIRg.s: changed since the export wrote it."},
        {"a bank source edited since, which this export would remove",
         [](const std::string &dir) { writeNewFile(dir + "g_bank03.s", "; my bank\n"); },
         "Attempt failed: Will not remove DIRg_bank03.s: changed since the export wrote it."},
        {"a link where the configuration was",
         [](const std::string &dir) {
             fs::remove(dir + "g.cfg");
             // The link has the configuration's name but points at the user's notes; it is refused
             // as not written by an export rather than followed.
             fs::create_symlink(dir + "notes.txt", dir + "g.cfg");
         },
         "Attempt failed: Will not replace DIRg.cfg: an earlier export did not write it."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        EarlierExport e;
        row.change(e.dir);
        // The snapshot covers the whole temporary folder, including both games, so any write
        // outside the output folder is caught too.
        const Snapshot before = snapshot(e.tmp.dir());
        const CliRun r = runCli({"export", e.game, "--out-dir", e.dir});
        EXPECT_EQ(r.rc, 1);
        std::string line = row.line;
        // Each row's line holds "DIR" exactly once; the real folder path replaces it.
        line.replace(line.find("DIR"), 3, e.dir);
        // Surrounding newlines make the message match a whole stdout line, not part of a longer
        // one.
        EXPECT_NE(r.out.find("\n" + line + "\n"), std::string::npos) << r.out;
        // Stderr is searched without the line's last character, the period, so the message passes
        // however stderr ends it.
        EXPECT_NE(r.err.find(line.substr(0, line.size() - 1)), std::string::npos) << r.err;
        // An empty difference shows the refusal came before anything was written.
        EXPECT_EQ(differences(before, snapshot(e.tmp.dir())), "");
    }
}

TEST(ExportFolder, TheJobReturnsEveryFileItWrote) {
    TempDir tmp;
    const std::string game = waitLoop().write(tmp.path("wait.nes"));
    const std::string dir = tmp.path("src/");
    const CliRun r = runCli({"export", game, "--out-dir", dir});
    ASSERT_EQ(r.rc, 0);
    std::set<std::string> reported;
    // Every file in the folder needs its own "Wrote <full path>" line on stderr; reported collects
    // the folder's names, so the check below asks only that the manifest is one of them.
    for (const std::string &name : filesIn(dir)) {
        EXPECT_NE(r.err.find("Wrote " + dir + name + "\n"), std::string::npos) << name;
        reported.insert(name);
    }
    EXPECT_TRUE(reported.count(kManifest));
    // -q keeps the written paths quiet too.
    const CliRun quiet = runCli({"-q", "export", game, "--out-dir", dir});
    EXPECT_EQ(quiet.rc, 0);
    EXPECT_EQ(quiet.err.find("Wrote "), std::string::npos) << quiet.err;

    // The same check through the library: res.written holds full paths, and stripping outDir,
    // which ends in "/", leaves names that must equal the folder's contents exactly.
    ExportRig rig;
    ASSERT_EQ(rig.run(waitLoop()), 0);
    std::set<std::string> written;
    for (const std::string &p : rig.res.written)
        written.insert(p.substr(rig.req.outDir.size()));
    EXPECT_EQ(written, filesIn(rig.req.outDir));
}

TEST(ExportFolder, InterruptedVerificationRemovesItsScratchFolder) {
    // A ca65 that takes its time, so the signal comes while it runs.
    TempDir tools;
    ASSERT_TRUE(writeNewFile(tools.path("ca65"), "#!/bin/sh\nexec /bin/sleep 30\n"));
    ASSERT_TRUE(writeNewFile(tools.path("ld65"), "#!/bin/sh\nexit 0\n"));
    ::chmod(tools.path("ca65").c_str(), 0755);
    ::chmod(tools.path("ld65").c_str(), 0755);
    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        TempDir tmp;
        const std::string game = waitLoop().write(tmp.path("g.nes"));
        const std::string dir = tmp.path("src/");
        // Flushing before fork keeps buffered output from being written a second time by the
        // child.
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("PATH", tools.dir().c_str(), 1);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            CliRun r = runCli({"export", game, "--out-dir", dir, "--verify"});
            ::_exit(r.rc);
        }
        // The scratch folder is any entry in the output folder whose name starts with ".verify-".
        auto scratchThere = [&] {
            if (!dirExists(dir)) return false;
            for (const std::string &f : filesIn(dir))
                if (f.rfind(".verify-", 0) == 0) return true;
            return false;
        };
        // Polls for up to 500 × 10 ms = 5 seconds for the scratch folder to appear.
        for (int i = 0; i < 500 && !scratchThere(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(scratchThere());
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // ca65 is running
        ::kill(pid, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The child must have died of this very signal, not exited normally after catching it.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        // Once the child is dead, no ".verify-" entry may remain.
        EXPECT_FALSE(scratchThere()) << "left behind in " << dir;
    }
}
