// patch create, patch apply and undo on the command line.
#include "core/Crc32.h"
#include "core/FileIo.h"
#include "graphics/BitmapFormat.h"
#include "patch/Ips.h"
#include "tests/patch/PatchBytes.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// ASSERT_TRUE inside this void helper ends only the helper on failure; the calling test keeps
// running and fails later on the missing or stale file.
void put(const std::string &path, const Bytes &b) {
    ASSERT_TRUE(writeNewFile(path, std::string(b.begin(), b.end())));
}

// Every call builds the same game, so the original and each modified copy differ only by the
// changes chained onto this builder.
RomBuilder game() {
    return RomBuilder(2, 1).fillPrg(0xEA).vectors(0x8000, 0x8000, 0x8000).chr(0, 0, {1, 2, 3});
}

// The game with a few bytes changed, one longer and one shorter.
struct Games {
    TempDir tmp;
    std::string original = game().write(tmp.path("game.nes"));
    // Same size as the original, with three bytes changed at $8010.
    std::string poked = game().at(0x8010, {0x4C, 0x10, 0x80}).write(tmp.path("poked.nes"));
    // 100 bytes longer than the 40976-byte original that the refusal messages below expect.
    std::string longer = game().truncateTo(40976 + 100).write(tmp.path("longer.nes"));
    // 32784 bytes, which drops the original's last 8192 bytes.
    std::string shorter = game().truncateTo(16 + 32768).write(tmp.path("shorter.nes"));
};

} // namespace

// Both formats are tried on all three modified games: growth, shrinking and an in-place change.
// The same patch and output paths are reused on every pass, so create and apply must replace files
// already there.
TEST(CliPatch, CreateAndApplyGiveTheModifiedGame) {
    Games g;
    for (const char *format : {"bps", "ips"})
        for (const std::string &modified : {g.poked, g.longer, g.shorter}) {
            const std::string patch = g.tmp.path(std::string("p.") + format);
            const std::string out = g.tmp.path("out.nes");
            CliRun r = runCli(
                {"patch", "create", g.original, modified, "--format", format, "--out", patch});
            ASSERT_EQ(r.rc, 0) << r.err;
            // stdout reports the size of the patch just written, read back from disk; stderr names
            // the file.
            EXPECT_EQ(r.out,
                      "Complete. " + std::string(format == std::string("bps") ? "BPS" : "IPS") +
                          " patch of " + std::to_string(readAll(patch).size()) + " bytes.\n");
            EXPECT_EQ(r.err, "Wrote " + patch + "\n");
            r = runCli({"patch", "apply", g.original, patch, "--out", out});
            ASSERT_EQ(r.rc, 0) << r.err;
            EXPECT_EQ(r.out, "Complete. Patched game of " +
                                 std::to_string(readAll(modified).size()) + " bytes.\n");
            EXPECT_EQ(readAll(out), readAll(modified)) << format << " " << modified;
        }
}

// Without --out, create names the patch after the modified game with the format as its extension,
// and apply writes <game>_patched.nes, both in the game's directory.
TEST(CliPatch, DefaultNamesSitBesideTheGames) {
    Games g;
    ASSERT_EQ(runCli({"patch", "create", g.original, g.poked}).rc, 0);
    EXPECT_GT(fileLength(g.tmp.path("poked.bps")), 0);
    ASSERT_EQ(runCli({"patch", "create", g.original, g.poked, "--format", "ips"}).rc, 0);
    EXPECT_GT(fileLength(g.tmp.path("poked.ips")), 0);
    ASSERT_EQ(runCli({"patch", "apply", g.original, g.tmp.path("poked.bps")}).rc, 0);
    EXPECT_EQ(readAll(g.tmp.path("game_patched.nes")), readAll(g.poked));
}

TEST(CliPatch, ApplyInPlaceIsJournalledAndUndone) {
    Games g;
    const Bytes original = readAll(g.original);
    ASSERT_EQ(runCli({"patch", "create", g.original, g.longer, "--out", g.tmp.path("l.bps")}).rc,
              0);
    CliRun r = runCli({"patch", "apply", g.original, g.tmp.path("l.bps"), "--in-place"});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The order of the stderr lines shows the hidden undo journal is written before the game is
    // replaced.
    EXPECT_EQ(r.err, "Wrote " + g.tmp.path(".game.nes.undo") + "\nWrote " + g.original + "\n");
    EXPECT_EQ(readAll(g.original), readAll(g.longer));
    EXPECT_GT(fileLength(g.tmp.path(".game.nes.undo")), 0);
    // The journal stays under 300 bytes because it holds the 100 appended bytes, not the
    // 40976-byte game.
    EXPECT_LT(fileLength(g.tmp.path(".game.nes.undo")), 300); // the 100 new bytes, not the game

    r = runCli({"undo", g.original});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out.rfind("Undone: apply patch (", 0), 0u) << r.out;
    EXPECT_EQ(readAll(g.original), original);
    // -1 here means the journal file is gone: a successful undo removes it.
    EXPECT_EQ(fileLength(g.tmp.path(".game.nes.undo")), -1);

    // A second undo has no journal left, so it fails with rc 1, a short line on stdout and the
    // file name on stderr.
    r = runCli({"undo", g.original});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "Attempt failed: Nothing to undo.\n");
    EXPECT_EQ(r.err, "Attempt failed: Nothing to undo: " + g.original + "\n");
}

// Every refusal is run both with --out and with --in-place. A directory snapshot before and after
// must match, so no output, journal or partial file may be left behind.
TEST(CliPatch, RefusalsLeaveEveryFileAsItWas) {
    Games g;
    const std::string bps = g.tmp.path("p.bps"), ips = g.tmp.path("p.ips");
    ASSERT_EQ(runCli({"patch", "create", g.original, g.poked, "--out", bps}).rc, 0);
    ASSERT_EQ(runCli({"patch", "create", g.original, g.poked, "--format", "ips", "--out", ips}).rc,
              0);
    const Bytes good = readAll(bps);
    Bytes flipped = good;
    // Flipping a middle byte breaks only the patch's own trailing CRC-32.
    flipped[flipped.size() / 2] ^= 0x01;
    put(g.tmp.path("flipped.bps"), flipped);
    put(g.tmp.path("cut.bps"), Bytes(good.begin(), good.end() - 3));
    // The patch ends with three little-endian CRC-32s (source, target, patch), so size-8 is the
    // low byte of the target CRC. Cutting the last 4 bytes and appending a fresh CRC makes the
    // patch pass its own check.
    Bytes badTarget = good; // the target CRC-32 wrong, the patch's own made right again
    badTarget[badTarget.size() - 8] ^= 0x01;
    badTarget.resize(badTarget.size() - 4);
    putLe32(badTarget, crc32Of(badTarget));
    put(g.tmp.path("badtarget.bps"), badTarget);
    const Bytes goodIps = readAll(ips);
    put(g.tmp.path("cut.ips"), Bytes(goodIps.begin(), goodIps.end() - 3));
    // Record at $FFFFF0 with length $20 ends at $1000010, past the $1000000 limit.
    put(g.tmp.path("far.ips"),
        cat({text("PATCH"), {0xFF, 0xFF, 0xF0, 0, 0x20}, Bytes(0x20, 1), text("EOF")}));
    put(g.tmp.path("text.txt"), text("not a patch at all"));
    // 40000 bytes is shorter than the 40976 the patch expects, so the source check refuses it.
    const std::string cutGame = game().truncateTo(40000).write(g.tmp.path("cutgame.nes"));

    struct Case {
        const char *what;
        std::string gameFile, patch, line;
    } cases[] = {
        {"a BPS patch for another game", g.poked, bps,
         "Attempt failed: The patch is for another game (it expects 40976 bytes, CRC-32 "},
        {"the game file cut short", cutGame, bps,
         "Attempt failed: The patch is for another game (it expects 40976 bytes, CRC-32 "},
        {"a damaged BPS patch", g.original, g.tmp.path("flipped.bps"),
         "Attempt failed: The BPS patch is damaged: its checksum does not match."},
        {"a BPS patch cut short", g.original, g.tmp.path("cut.bps"),
         "Attempt failed: The BPS patch is damaged: its checksum does not match."},
        {"a BPS patch whose result has the wrong CRC", g.original, g.tmp.path("badtarget.bps"),
         "Attempt failed: The BPS patch is damaged: the result's checksum does not match."},
        {"an IPS patch cut short", g.original, g.tmp.path("cut.ips"),
         "Attempt failed: The IPS patch is damaged: it has no EOF marker."},
        {"an IPS offset past 16 MB", g.original, g.tmp.path("far.ips"),
         "Attempt failed: The IPS patch writes past 16 MB (record at $FFFFF0)."},
        {"not a patch", g.original, g.tmp.path("text.txt"),
         "Attempt failed: Not an IPS or BPS patch."},
        {"no patch", g.original, g.tmp.path("none.bps"), "Attempt failed: Patch not found."},
        {"no game", g.tmp.path("none.nes"), bps, "Attempt failed: NES game not found."},
    };
    for (const Case &c : cases)
        for (bool inPlace : {false, true}) {
            const Snapshot before = snapshot(g.tmp.dir());
            std::vector<std::string> args = {"patch", "apply", c.gameFile, c.patch};
            if (inPlace)
                args.push_back("--in-place");
            else
                args.insert(args.end(), {"--out", g.tmp.path("out.nes")});
            const CliRun r = runCli(args);
            EXPECT_EQ(r.rc, 1) << c.what;
            EXPECT_EQ(r.out.rfind(c.line, 0), 0u) << c.what << ": " << r.out;
            // The first newline must be the last character: the refusal is exactly one line.
            EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << c.what << ": one line";
            EXPECT_EQ(differences(before, snapshot(g.tmp.dir())), "") << c.what;
        }

    // The output may not replace the game or the patch.
    const Snapshot before = snapshot(g.tmp.dir());
    for (const std::string &out : {g.original, bps}) {
        const CliRun r = runCli({"patch", "apply", g.original, bps, "--out", out});
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.out, "Attempt failed: The output file would replace the game or the patch.\n");
    }
    const CliRun r = runCli({"patch", "create", g.original, g.poked, "--out", g.poked});
    EXPECT_EQ(r.out, "Attempt failed: The patch file would replace one of the games.\n");
    EXPECT_EQ(differences(before, snapshot(g.tmp.dir())), "");
}

TEST(CliPatch, IpsIsRefusedForFilesPast16Mb) {
    TempDir tmp;
    const std::string small = game().write(tmp.path("small.nes"));
    // One byte over kIpsLimit, which is the size of a file whose last byte sits at $FFFFFF.
    const std::string big = game().truncateTo(kIpsLimit + 1).write(tmp.path("big.nes"));
    const CliRun r = runCli({"patch", "create", small, big, "--format", "ips"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "Attempt failed: IPS reaches only the first 16 MB of a file; use BPS.\n");
    // The default-named patch must not exist after the refusal.
    EXPECT_EQ(fileLength(tmp.path("big.ips")), -1);
}

// Each argument list is malformed: a missing subcommand, a missing patch, --in-place combined with
// --out, an unknown format, and undo with no game. Each must give rc 2 and a stderr starting
// "Error: ".
TEST(CliPatch, UsageErrors) {
    TempDir tmp;
    const std::string g = game().write(tmp.path("g.nes"));
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"patch"},
          {"patch", "apply", g},
          {"patch", "apply", g, g, "--in-place", "--out", tmp.path("o.nes")},
          {"patch", "create", g, g, "--format", "ups"},
          {"undo"}}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.rc, 2) << args.size();
        EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
    }
}

TEST(CliUndo, EveryInPlaceJobOnTheCommandLine) {
    TempDir tmp;
    // 8192 varied bytes, so the extracted picture is not a uniform fill.
    std::vector<std::uint8_t> page(8192);
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<std::uint8_t>(i * 37 + i / 256);
    const std::string g = RomBuilder(2, 1)
                              .fillPrg(0xEA)
                              .vectors(0x8000, 0x8000, 0x8000)
                              .headerByte(12, 0xFF)
                              .write(tmp.path("g.nes"));
    const Bytes original = readAll(g);
    // A page picture to insert, from another game.
    const std::string other = RomBuilder(1, 1).chr(0, 0, page).write(tmp.path("other.nes"));
    // extract writes other_00.bmp beside other.nes, and the insert step below reads it.
    ASSERT_EQ(runCli({"extract", other}).rc, 0);

    struct Step {
        std::vector<std::string> args;
        std::string out;
    } steps[] = {
        {{"insert", g, tmp.path("other_00.bmp")},
         "Checking directories and files\nReading\nBmp without dividers. Reading...\nComplete\n"},
        {{"clean", g}, "Cleaning complete.\n"},
        {{"poke", g, "8000", "4C", "00", "80"}, ""},
    };
    // A stack of file states: each step pushes the result, and each undo pops one and expects the
    // file to equal the new top.
    std::vector<Bytes> states = {original};
    for (const Step &s : steps) {
        const CliRun r = runCli(s.args);
        ASSERT_EQ(r.rc, 0) << s.args[0] << ": " << r.out;
        EXPECT_EQ(r.out, s.out) << s.args[0];
        EXPECT_NE(readAll(g), states.back()) << s.args[0];
        states.push_back(readAll(g));
    }
    // The jobs are listed in reverse order of the steps, because undo takes the most recent job
    // first and names it in its output.
    const char *jobs[] = {"poke", "clean header", "insert graphics"};
    for (const char *job : jobs) {
        states.pop_back();
        const CliRun r = runCli({"undo", g});
        EXPECT_EQ(r.rc, 0) << job;
        EXPECT_EQ(r.out.rfind("Undone: " + std::string(job) + " (", 0), 0u) << r.out;
        EXPECT_EQ(readAll(g), states.back()) << job;
    }
    // After three undos the file must be byte-for-byte the untouched original.
    EXPECT_EQ(readAll(g), original);
}

TEST(CliUndo, NothingIsUndoneWhenTheGameChangedSince) {
    TempDir tmp;
    const std::string g = game().write(tmp.path("g.nes"));
    // The poke is journalled; then byte 20 is changed outside the tool, so the game no longer
    // matches what the journal recorded.
    ASSERT_EQ(runCli({"poke", g, "8000", "60"}).rc, 0);
    Bytes changed = readAll(g);
    changed[20] ^= 0xFF;
    put(g, changed);
    const Snapshot before = snapshot(tmp.dir());
    const CliRun r = runCli({"undo", g});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "Attempt failed: The game changed since; nothing undone.\n");
    // The refusal leaves the directory unchanged, journal included.
    EXPECT_EQ(differences(before, snapshot(tmp.dir())), "");
}
