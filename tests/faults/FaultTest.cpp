// Hostile conditions on real files: a read-only game, an output folder nobody may write to,
// an output name taken by a folder, a game shorter than its header says, and files that
// vanish while a job runs. Each job must refuse with a status line and leave every file
// as it was.
#include "core/FileIo.h"
#include "engine/Engine.h"
#include "graphics/Graphics.h"
#include "maintenance/ByteEditor.h"
#include "maintenance/HeaderAnalysis.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unwritable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace orvane;
using test::RomBuilder;
using test::runCli;
using test::snapshot;
using test::TempDir;
using test::Unwritable;

namespace {

namespace fs = std::filesystem;

// Matches whole lines only: the leading "\n" lets the first line match, and the trailing "\n"
// means the wanted line must end with a newline and cannot be a prefix of a longer line, so
// "Attempt failed: X" does not match "Attempt failed: X and more".
bool hasLine(const std::string &printed, const std::string &line) {
    return ("\n" + printed).find("\n" + line + "\n") != std::string::npos;
}

// args is the command line without a program name; args[0], the subcommand, labels the trace in
// expectRefused.
struct Refusal {
    std::vector<std::string> args;
    std::string line;
};

// Each command is refused (exit 1) with its line, and no file under `dir` changes.
void expectRefused(const std::string &dir, const std::vector<Refusal> &cases) {
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.args[0]);
        // Each case is compared with the folder as it was just before that case, so the cases stay
        // independent of one another.
        const auto before = snapshot(dir);
        std::string printed;
        EXPECT_EQ(runCli(c.args, printed), 1);
        EXPECT_TRUE(hasLine(printed, c.line)) << printed;
        // The snapshots compare the whole tree, so a stray temporary file or a half-written output
        // counts as a change just as an edited byte does.
        EXPECT_EQ(snapshot(dir), before);
    }
}

// Binary mode writes the text unchanged and replaces any earlier content of the file.
void writeText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A two-page game with code at Reset, a junk header byte and a patterned CHR page.
RomBuilder sampleGame() {
    // The byte wraps modulo 256 in the cast, e.g. i = 37 gives 262, stored as 6, so no page of the
    // pattern is uniform.
    std::vector<std::uint8_t> chr(8192);
    for (std::size_t i = 0; i < chr.size(); ++i)
        chr[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // The code is LDA #$01, STA $2000, JMP $8000, with all three vectors at $8000; per the iNES
    // layout the file is 16 + 2 × 16384 + 8192 = 40976 bytes.
    return RomBuilder(2, 1)
        .at(0x8000, {0xA9, 0x01, 0x8D, 0x00, 0x20, 0x4C, 0x00, 0x80})
        .vectors(0x8000, 0x8000, 0x8000)
        .headerByte(10, 0x33)
        .chr(0, 0, chr);
}

// A game in tmp/g.nes, and a bitmap of another picture in tmp/pic/p_00.bmp.
struct Scene {
    // tmp must stay declared first: the members below call tmp.path in their initializers, which
    // run in declaration order.
    TempDir tmp;
    std::string game = tmp.path("g.nes");
    std::string out = tmp.path("out/");
    std::string bitmap;

    // The bitmap comes from a second game whose CHR is all $0F, unlike g's pattern, so inserting
    // it would really change g; that game is removed afterwards so only the bitmap remains.
    Scene() {
        sampleGame().write(game);
        fs::create_directory(out);
        const std::string pic = tmp.path("pic/");
        fs::create_directory(pic);
        std::vector<std::uint8_t> other(8192, 0x0F);
        RomBuilder(1, 1).chr(0, 0, other).write(pic + "p.nes");
        std::string printed;
        // A failed extract is reported, but the scene is still built, and the test goes on without
        // a usable bitmap.
        EXPECT_EQ(runCli({"extract", pic + "p.nes"}, printed), 0) << printed;
        // extract names the bitmap after the game plus a page number, here page 00.
        bitmap = pic + "p_00.bmp";
        fs::remove(pic + "p.nes");
    }
};

} // namespace

TEST(Faults, ReadOnlyGameIsRefusedByEveryWriter) {
    Scene s;
    // If the file cannot be made read-only, writable() stays true and the refusal cannot be
    // provoked, so the test is skipped.
    Unwritable guard(s.game);
    if (guard.writable()) GTEST_SKIP() << "cannot make a file read-only here";
    const std::string cannotWrite = "Attempt failed: Cannot write to the game file.";
    // insert writes into the game itself even with --out-dir, so all three writers meet the same
    // refusal.
    expectRefused(s.tmp.dir(), {
                                   {{"poke", s.game, "8000", "EA"}, cannotWrite},
                                   {{"clean", s.game, "--strip-byte7"}, cannotWrite},
                                   {{"insert", s.game, s.bitmap, "--out-dir", s.out}, cannotWrite},
                               });
}

TEST(Faults, UnwritableOutputFolderKeepsItsFiles) {
    Scene s;
    // These older outputs must survive a refused disassemble or extract unchanged.
    writeText(s.out + "g.txt", "an older listing");
    writeText(s.out + "g_00.bmp", "an older bitmap");
    Unwritable guard(s.out);
    if (guard.writable()) GTEST_SKIP() << "cannot make a folder read-only here";
    expectRefused(s.tmp.dir(), {
                                   {{"disassemble", s.game, "--out-dir", s.out},
                                    "Attempt failed: Cannot write the listing file."},
                                   {{"extract", s.game, "--out-dir", s.out},
                                    "Attempt failed: Cannot write the bitmap file."},
                               });
}

TEST(Faults, OutputNameTakenByAFolder) {
    Scene s;
    // Each folder holds a file, so replacing the folder would mean deleting that file, and the
    // snapshot would show the loss.
    for (const char *name : {"g.txt", "g_00.bmp"}) {
        fs::create_directory(s.out + name);
        writeText(s.out + name + "/keep", "kept");
    }
    expectRefused(s.tmp.dir(), {
                                   {{"disassemble", s.game, "--out-dir", s.out},
                                    "Attempt failed: Cannot write the listing file."},
                                   {{"extract", s.game, "--out-dir", s.out},
                                    "Attempt failed: Cannot write the bitmap file."},
                               });
}

TEST(Faults, GameShorterThanItsHeaderIsRefusedByEveryJob) {
    Scene s;
    // Two PRG pages and a CHR page claimed; the file ends inside the second PRG page.
    sampleGame().truncateTo(20000).write(s.game);
    // insert words this refusal differently from the other jobs, as its row below shows.
    const std::string tooSmall = ".Nes file too small. No actions taken.";
    expectRefused(s.tmp.dir(), {
                                   {{"disassemble", s.game, "--out-dir", s.out}, tooSmall},
                                   {{"extract", s.game, "--out-dir", s.out}, tooSmall},
                                   {{"insert", s.game, s.bitmap, "--out-dir", s.out},
                                    "Nes game too small. No actions taken."},
                                   {{"analyse", s.game}, "Analysis failed: File too small."},
                                   {{"clean", s.game, "--strip-byte7"}, tooSmall},
                                   {{"peek", s.game}, tooSmall},
                                   {{"poke", s.game, "8000", "EA"}, tooSmall},
                               });
}

// Files that vanish or change between a job's checks and its write.
TEST(Faults, GameVanishesDuringInsertion) {
    Scene s;
    Workspace ws;
    ws.pathStyle = PathStyle::Posix;
    ws.txtInPathAndFln = s.game;
    ws.txtInBmpPathAndFln = s.bitmap;
    ws.txtOutPath = ws.options.outPathText = s.out;
    // Only a replaced top line (appended false) triggers the removal, so the game disappears after
    // insertion's checks but before its write.
    ws.status.setListener([&](const StatusLog &log, bool appended) {
        if (!appended && log.line(0) == "Reading") fs::remove(s.game);
    });
    EXPECT_EQ(GoClickInsert(ws), 1);
    EXPECT_EQ(ws.status.line(0), "Attempt failed: Cannot write to the game file.");
    // Expecting the file to stay gone checks that the failed write did not create a fresh game.
    EXPECT_FALSE(fs::exists(s.game)); // not made again as a fresh file
}

TEST(Faults, GameVanishesBeforeTheByteEditorSaves) {
    Scene s;
    Workspace ws;
    ws.txtInPathAndFln = s.game;
    auto eng = std::make_unique<Engine>();
    // The edit is entered and committed through the change and lost-focus handlers, as a user
    // would, before the game is removed.
    ByteEditor ed(ws, *eng);
    ASSERT_EQ(ed.Form_Load(), 0);
    ed.txt1stByte_Change(0, "EA");
    ed.txt1stByte_LostFocus(0);
    fs::remove(s.game);
    // The save must notice the missing file rather than write the edited bytes into a new one.
    EXPECT_EQ(ed.cmdWriteNes_Click(), 1);
    EXPECT_EQ(ws.status.line(0), "Attempt failed: NES game not found.");
    EXPECT_FALSE(fs::exists(s.game));
}

TEST(Faults, OutputFolderVanishesBeforeTheListingIsWritten) {
    Scene s;
    Workspace ws;
    ws.pathStyle = PathStyle::Posix;
    ws.txtInPathAndFln = s.game;
    ws.txtOutPath = ws.options.outPathText = s.out;
    ws.options.asmFileName = "g";
    ws.status.setListener([&](const StatusLog &log, bool appended) {
        // The whole output folder goes, not just the listing, so the write must not make the
        // folder again.
        if (!appended && log.line(0) == "Writing output file") fs::remove_all(s.out);
    });
    auto eng = std::make_unique<Engine>();
    EXPECT_EQ(GoClickDisassemble(ws, *eng), 1);
    EXPECT_EQ(ws.status.line(0), "Attempt failed: Cannot write the listing file.");
    EXPECT_FALSE(fs::exists(s.out));
}

TEST(Faults, GameCutShortBetweenAnalysisAndCleaning) {
    Scene s;
    Workspace ws;
    ws.txtInPathAndFln = s.game;
    AnalysisView view;
    // The analysis must first enable cleaning, so the refusal below comes from the shortened file,
    // not from the analysis.
    ASSERT_EQ(analyse(ws, view), 0);
    ASSERT_TRUE(view.cmdCleanEnabled);
    // Another program leaves only part of a header behind.
    writeText(s.game, std::string("NES\x1A\x02\x01\x00\x00\x00\x00", 10));
    // The header is cut before its sixteenth byte; cleaning must refuse and must neither pad nor
    // rewrite the file.
    EXPECT_EQ(cmdClean_Click(ws, CleanChoice{1, 0}), CleanStatus::Refused);
    EXPECT_EQ(ws.status.line(0), ".Nes file too small. No actions taken.");
    EXPECT_EQ(test::readAll(s.game).size(), 10u);
}

// Linux file names may hold any character but control characters (and "/").
TEST(Faults, PathWithControlCharactersIsAUsageError) {
    Scene s;
    std::vector<std::string> games;
    // Tab, BEL and DEL are control characters that are still legal in a Linux file name.
    for (const char *name : {"tab\t.nes", "bell\x07.nes", "del\x7f.nes"}) {
        games.push_back(s.tmp.path(name));
        sampleGame().write(games.back());
    }
    const auto before = snapshot(s.tmp.dir());
    for (const std::string &g : games) {
        SCOPED_TRACE(g);
        // The odd path goes into a different slot each time: the game to read, the game to poke,
        // the bitmap, and the output folder.
        for (const std::vector<std::string> &args :
             {std::vector<std::string>{"disassemble", g, "--out-dir", s.out},
              std::vector<std::string>{"poke", g, "8000", "EA"},
              std::vector<std::string>{"insert", s.game, g, "--out-dir", s.out},
              std::vector<std::string>{"extract", s.game, "--out-dir", g}}) {
            const test::CliRun r = runCli(args);
            // Exit status 2 with "Error: " on stderr marks a usage error, unlike the status 1
            // refusals elsewhere.
            EXPECT_EQ(r.rc, 2) << args[0];
            EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << args[0];
            EXPECT_EQ(snapshot(s.tmp.dir()), before);
        }
    }
}

TEST(Faults, LinuxFileNamesAreUsable) {
    Scene s;
    for (const char *name :
         {"odd?.nes", "star*.nes", "caf\xC3\xA9.nes", "a:b.nes", "quote\".nes", "pipe|.nes"}) {
        SCOPED_TRACE(name);
        const std::string g = sampleGame().write(s.tmp.path(name));
        // Dropping the four-character ".nes" gives the listing's name, e.g. "odd?.nes" yields
        // "odd?.txt".
        const std::string base = std::string(name).substr(0, std::string(name).size() - 4);
        EXPECT_EQ(runCli({"disassemble", g, "--out-dir", s.out}).rc, 0);
        EXPECT_FALSE(test::readAll(s.out + base + ".txt").empty());
        EXPECT_EQ(runCli({"poke", g, "8000", "EA"}).rc, 0);
        // Offset 16 is the first PRG byte after the 16-byte header, the byte that the poke at
        // $8000 wrote.
        EXPECT_EQ(test::readAll(g)[16], 0xEA);
    }
}

TEST(Faults, OutputNamedLikeTheGameIsRefused) {
    Scene s;
    // A game kept under the name its own listing gets.
    const std::string txtGame = sampleGame().write(s.tmp.path("g.txt"));
    // For extract, valDontAdd=1 and bmpFileExt=nes name the bitmap of page 0 "g.nes", the game's
    // own name.
    expectRefused(
        s.tmp.dir(),
        {
            {{"disassemble", txtGame}, "Attempt failed: The listing would replace the game file."},
            // The bitmap of page 0 without a page number, in the game's own folder and extension.
            {{"extract", s.game, "--pages", "1", "--set", "valDontAdd=1", "--set",
              "bmpFileExt=nes"},
             "Attempt failed: The bitmap would replace the game file."},
        });
}

// Opening a pipe nobody writes to would block for ever: such a game or bitmap is missing.
TEST(Faults, PipeInsteadOfAFileIsMissingNotAHang) {
    Scene s;
    const std::string pipe = s.tmp.path("pipe.nes");
    // Opening this named pipe for reading would block until a writer appears, so each job must
    // refuse it without opening it that way.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string notFound = "Attempt failed: NES game not found.";
    // extract, peek and poke report the pipe as too small, while the other jobs report it as not
    // found.
    expectRefused(
        s.tmp.dir(),
        {
            {{"disassemble", pipe, "--out-dir", s.out}, notFound},
            {{"extract", pipe, "--out-dir", s.out}, ".Nes file too small. No actions taken."},
            {{"insert", pipe, s.bitmap, "--out-dir", s.out}, notFound},
            {{"insert", s.game, pipe, "--out-dir", s.out}, "Attempt failed: Bitmap not found."},
            {{"analyse", pipe}, notFound},
            {{"clean", pipe, "--strip-byte7"}, notFound},
            {{"peek", pipe}, ".Nes file too small. No actions taken."},
            {{"poke", pipe, "8000", "EA"}, ".Nes file too small. No actions taken."},
        });
}
