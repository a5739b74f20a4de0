// The undo journal: what it records, that it is written before the game, and that undo puts
// back exactly the last change and only when the game is still what that change left.
#include "core/UndoJournal.h"
#include "core/Crc32.h"
#include "core/FileIo.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unwritable.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace orvane;
using namespace orvane::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

void writeFile(const std::string &path, const Bytes &b) {
    ASSERT_TRUE(writeNewFile(path, std::string(b.begin(), b.end())));
}

// Writes the text's bytes into the game at the given offset under the job name "poke"; passing
// false for journal writes without recording an undo entry.
GameWrite poke(const std::string &game, long long at, const std::string &text,
               bool journal = true) {
    return writeGameInPlace(game, "poke", at, reinterpret_cast<const std::uint8_t *>(text.data()),
                            text.size(), journal);
}

// Each test gets a fresh temporary folder holding a 26-byte game of the letters A to Z, and the
// journal path that journalPathOf gives for it.
struct Fixture {
    TempDir tmp;
    std::string game = tmp.path("game.nes");
    std::string journal = tmp.path(".game.nes.undo");
    Fixture() { writeFile(game, bytesOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ")); }
    std::string text() const { return readText(game); }
};

} // namespace

// The journal sits in the game's own folder, named as the game with a leading dot and an added
// .undo, even at the root.
TEST(UndoJournal, IsADotFileNamedAfterTheGame) {
    EXPECT_EQ(journalPathOf("/roms/Super Game.nes"), "/roms/.Super Game.nes.undo");
    EXPECT_EQ(journalPathOf("/game"), "/.game.undo");
}

// Changes at 2 and 11 leave 8 equal bytes between them and merge into one 10-byte run from offset
// 2, while changes at 2 and 12 leave 9 and stay two runs. A size change becomes a run at the
// shorter length holding the extra tail on one side and nothing on the other.
TEST(UndoJournal, AnEntryHoldsOnlyTheChangedBytes) {
    const Bytes before = bytesOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    struct Run {
        std::uint64_t offset;
        std::string before, after;
    };
    struct Case {
        const char *what;
        std::string after;
        std::vector<Run> runs;
    } cases[] = {
        {"no change", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", {}},
        {"two changes far apart", "ABcDEFGHIJKLMNOPQRSTUVwXYZ", {{2, "C", "c"}, {22, "W", "w"}}},
        {"8 equal bytes between: one run",
         "ABcDEFGHIJKlMNOPQRSTUVWXYZ",
         {{2, "CDEFGHIJKL", "cDEFGHIJKl"}}},
        {"9 equal bytes between: two runs",
         "ABcDEFGHIJKLmNOPQRSTUVWXYZ",
         {{2, "C", "c"}, {12, "M", "m"}}},
        {"growth: the new tail", "ABCDEFGHIJKLMNOPQRSTUVWXYZ12", {{26, "", "12"}}},
        {"truncation: the old tail", "ABCDEFGHIJKLMNOPQRSTUVW", {{23, "XYZ", ""}}},
        {"a change at the end joins the tail", "ABCDEFGHIJKLMNOPQRSTUVWXYz!", {{25, "Z", "z!"}}},
    };
    // Each case also checks that the sizes and CRCs describe the two whole files, and that undoing
    // the entry turns the after bytes back into exactly the before bytes, even when the length
    // changed.
    for (const Case &c : cases) {
        const Bytes after = bytesOf(c.after);
        const JournalEntry e = journalEntryOf("job", before, after);
        EXPECT_EQ(e.sizeBefore, 26u) << c.what;
        EXPECT_EQ(e.sizeAfter, after.size()) << c.what;
        EXPECT_EQ(e.crcBefore, crc32Of(before)) << c.what;
        EXPECT_EQ(e.crcAfter, crc32Of(after)) << c.what;
        ASSERT_EQ(e.runs.size(), c.runs.size()) << c.what;
        for (std::size_t k = 0; k < c.runs.size(); ++k) {
            EXPECT_EQ(e.runs[k].offset, c.runs[k].offset) << c.what;
            EXPECT_EQ(e.runs[k].before, bytesOf(c.runs[k].before)) << c.what;
            EXPECT_EQ(e.runs[k].after, bytesOf(c.runs[k].after)) << c.what;
        }
        Bytes file = after;
        EXPECT_TRUE(undoEntry(e, file)) << c.what;
        EXPECT_EQ(file, before) << c.what;
    }
}

TEST(UndoJournal, ReadsBackWhatItWritesAndRefusesDamage) {
    const Bytes a = bytesOf("0123456789"), b = bytesOf("01x3456789yz"), c = bytesOf("01x3");
    std::vector<JournalEntry> entries = {journalEntryOf("insert graphics", a, b),
                                         journalEntryOf("clean header", b, c)};
    // A nonzero time is set on one entry so the round trip also checks that the time field is
    // kept.
    entries[0].time = 1700000000;
    const Bytes bytes = encodeJournal(entries);
    std::vector<JournalEntry> back;
    ASSERT_TRUE(decodeJournal(bytes, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].job, "insert graphics");
    EXPECT_EQ(back[0].time, 1700000000);
    EXPECT_EQ(back[1].job, "clean header");
    // Re-encoding what was decoded must give the same bytes, so decoding loses nothing the
    // encoding holds.
    EXPECT_EQ(encodeJournal(back), bytes);

    // Flipping the 0x20 bit of any single byte, head or entry, must make decoding fail, so no byte
    // of the journal goes unchecked.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        Bytes damaged = bytes;
        damaged[i] ^= 0x20;
        EXPECT_FALSE(decodeJournal(damaged, back)) << "byte " << i;
    }
    // Cut anywhere but between entries, it is refused (the journal is replaced whole, so a cut
    // comes only from outside).
    const std::size_t firstEnd = encodeJournal({entries[0]}).size();
    // Only two prefixes decode: the first 8 bytes, which end just before the first entry, and the
    // bytes up to the end of the first entry.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(decodeJournal(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)), back),
                  n == 8 || n == firstEnd)
            << "cut to " << n;
}

TEST(UndoJournal, NeverLargerThanTheChangesItHolds) {
    Fixture f;
    // 40976 bytes is 40 KB plus 16; the journal size below follows only the bytes that differ, not
    // the game's size.
    const Bytes big(40976, 0x11);
    writeFile(f.game, big);
    ASSERT_EQ(poke(f.game, 20000, "\x22"), GameWrite::Written);
    // One changed byte in a 40 KB game: its old and new value and a fixed head, nothing more.
    const long long one = fileLength(f.journal);
    EXPECT_GT(one, 0);
    EXPECT_LT(one, 100);
    // Writing bytes that are already there records nothing.
    ASSERT_EQ(poke(f.game, 0, std::string(100, '\x11')), GameWrite::Written);
    // The length is still the one-entry size, so the entry already there was kept as written.
    EXPECT_EQ(fileLength(f.journal), one);
    // A whole 8 KB page: twice the page and the same head.
    ASSERT_EQ(poke(f.game, 8000, std::string(8192, '\x33')), GameWrite::Written);
    // The bound allows the page's old and new 8192 bytes plus at most one more head on top of the
    // first entry.
    EXPECT_LT(fileLength(f.journal), one + 2 * 8192 + 100);
    // Undone changes leave the journal; the last one takes the file with it.
    ASSERT_EQ(undoLastChange(f.game), UndoResult::Undone);
    EXPECT_EQ(fileLength(f.journal), one);
    ASSERT_EQ(undoLastChange(f.game), UndoResult::Undone);
    // fileLength gives -1 because undoing the last entry deletes the journal file, and the game is
    // back to all 0x11.
    EXPECT_EQ(fileLength(f.journal), -1);
    EXPECT_EQ(readAll(f.game), big);
}

// The three entries, the last replacing the whole game with three bytes, are undone newest first,
// each step restoring the state before that write, the two grown bytes included.
TEST(UndoJournal, SeveralUndosWalkBack) {
    Fixture f;
    const std::time_t start = std::time(nullptr);
    ASSERT_EQ(poke(f.game, 0, "a"), GameWrite::Written);
    ASSERT_EQ(poke(f.game, 26, "!!"), GameWrite::Written); // grows the file
    ASSERT_EQ(rewriteGame(f.game, "apply patch", bytesOf("aBC"), true), GameWrite::Written);
    ASSERT_EQ(f.text(), "aBC");

    std::vector<JournalEntry> entries;
    ASSERT_TRUE(readJournal(f.game, entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].job, "apply patch");
    // The entry's time is taken when it is written, so it lies between the test's start and now.
    EXPECT_GE(entries[2].time, start);
    EXPECT_LE(entries[2].time, std::time(nullptr));

    const char *states[] = {"aBCDEFGHIJKLMNOPQRSTUVWXYZ!!", "aBCDEFGHIJKLMNOPQRSTUVWXYZ",
                            "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
    for (const char *s : states) {
        JournalEntry undone;
        ASSERT_EQ(undoLastChange(f.game, &undone), UndoResult::Undone);
        EXPECT_EQ(f.text(), s);
    }
    // With every entry undone the journal file is gone, and a further undo reports there is
    // nothing to undo.
    EXPECT_EQ(undoLastChange(f.game), UndoResult::NothingToUndo);
    EXPECT_EQ(fileLength(f.journal), -1);
    EXPECT_EQ(f.text(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// An unjournalled write after the last entry makes the game differ from what that entry left, so
// undo refuses, returns 1 and changes no file in the folder.
TEST(UndoJournal, NothingIsUndoneOnceTheGameChangedSince) {
    Fixture f;
    ASSERT_EQ(poke(f.game, 3, "d"), GameWrite::Written);
    ASSERT_EQ(poke(f.game, 10, "k", false), GameWrite::Written); // not journalled
    const Snapshot before = snapshot(f.tmp.dir());
    Workspace ws;
    EXPECT_EQ(procUndo(ws, f.game), 1);
    EXPECT_EQ(ws.status.line(0), "Attempt failed: The game changed since; nothing undone.");
    EXPECT_EQ(differences(before, snapshot(f.tmp.dir())), "");
    // Once the game is back to what the change left, the change can be undone.
    ASSERT_EQ(poke(f.game, 10, "K", false), GameWrite::Written);
    // Putting K back restores exactly what the entry left, and undo then succeeds.
    EXPECT_EQ(procUndo(ws, f.game), 0);
    EXPECT_EQ(f.text(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// recordChange writes a journal entry without touching the game, as a job stopped between the two
// writes would leave it.
TEST(UndoJournal, ACrashBetweenJournalAndGameLosesNothing) {
    Fixture f;
    ASSERT_EQ(poke(f.game, 0, "a"), GameWrite::Written);
    const std::string afterFirst = f.text();
    // The job records its change and stops before it writes the game.
    const Bytes now = readAll(f.game);
    Bytes wanted = now;
    wanted[5] = 'f';
    ASSERT_EQ(recordChange(f.game, journalEntryOf("insert graphics", now, wanted)),
              GameWrite::Written);
    std::vector<JournalEntry> entries;
    ASSERT_TRUE(readJournal(f.game, entries));
    ASSERT_EQ(entries.size(), 2u);

    // Undo touches no byte of the game and keeps the change before.
    Workspace ws;
    // The game still matches that entry's before state, so undo drops the entry, reports it, and
    // leaves the game as the first poke left it.
    EXPECT_EQ(procUndo(ws, f.game), 1);
    EXPECT_EQ(ws.status.line(0),
              "Attempt failed: The last change never reached the game; nothing undone.");
    EXPECT_EQ(f.text(), afterFirst);
    ASSERT_TRUE(readJournal(f.game, entries));
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(undoLastChange(f.game), UndoResult::Undone);
    EXPECT_EQ(f.text(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// A recorded entry whose change never reached the game is discarded when the next write records
// its own, leaving only the poke.
TEST(UndoJournal, ANewChangeDropsOneThatNeverReachedTheGame) {
    Fixture f;
    const Bytes now = readAll(f.game);
    Bytes wanted = now;
    wanted[5] = 'f';
    ASSERT_EQ(recordChange(f.game, journalEntryOf("interrupted", now, wanted)), GameWrite::Written);
    ASSERT_EQ(poke(f.game, 1, "b"), GameWrite::Written);
    std::vector<JournalEntry> entries;
    ASSERT_TRUE(readJournal(f.game, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].job, "poke");
}

// When the game cannot be written the write returns GameFailed and the folder, journal included,
// is left as it was, so the earlier entry still undoes.
TEST(UndoJournal, AGameThatCannotBeWrittenKeepsItsJournalAsItWas) {
    Fixture f;
    ASSERT_EQ(poke(f.game, 0, "a"), GameWrite::Written);
    const Snapshot before = snapshot(f.tmp.dir());
    {
        Unwritable locked(f.game);
        // Skipped where the platform still lets the file be written despite the lock.
        if (locked.writable()) GTEST_SKIP() << "cannot make the game unwritable here";
        EXPECT_EQ(poke(f.game, 4, "e"), GameWrite::GameFailed);
    }
    EXPECT_EQ(differences(before, snapshot(f.tmp.dir())), "");
    EXPECT_EQ(undoLastChange(f.game), UndoResult::Undone);
}

// A journal that will not decode and a folder where the journal cannot be written both stop the
// game write, each with its own refusal message and no file changed.
TEST(UndoJournal, RefusesToWriteWithoutAWayBack) {
    Fixture f;
    // A damaged journal: the game is not written.
    ASSERT_TRUE(writeNewFile(f.journal, "ORVUNDO\x01garbage"));
    Snapshot before = snapshot(f.tmp.dir());
    EXPECT_EQ(poke(f.game, 0, "a"), GameWrite::JournalDamaged);
    EXPECT_EQ(undoLastChange(f.game), UndoResult::JournalDamaged);
    EXPECT_EQ(differences(before, snapshot(f.tmp.dir())), "");
    EXPECT_EQ(gameWriteRefusal(GameWrite::JournalDamaged),
              "Attempt failed: The undo journal is damaged; nothing written.");
    ASSERT_TRUE(removeFile(f.journal));

    // A folder where the journal cannot be written: neither is the game.
    before = snapshot(f.tmp.dir());
    {
        Unwritable locked(f.tmp.dir());
        if (locked.writable()) GTEST_SKIP() << "cannot make the folder unwritable here";
        EXPECT_EQ(poke(f.game, 0, "a"), GameWrite::JournalFailed);
    }
    EXPECT_EQ(differences(before, snapshot(f.tmp.dir())), "");
    EXPECT_EQ(gameWriteRefusal(GameWrite::JournalFailed),
              "Attempt failed: Cannot write the undo journal; nothing written.");
}

// With the UndoJournal option at 0, procWriteGame writes the byte but creates no journal, so undo
// then finds nothing to undo.
TEST(UndoJournal, OffWritesNoJournal) {
    Fixture f;
    Workspace ws;
    ws.options.UndoJournal = 0;
    const std::uint8_t b = 'z';
    ASSERT_EQ(procWriteGame(ws, f.game, "poke", 25, &b, 1), 0);
    EXPECT_EQ(f.text(), "ABCDEFGHIJKLMNOPQRSTUVWXYz");
    EXPECT_EQ(fileLength(f.journal), -1);
    EXPECT_EQ(procUndo(ws, f.game), 1);
    EXPECT_EQ(ws.status.line(0), "Attempt failed: Nothing to undo.");
}

// A successful undo reports the job's name and the entry's UTC time in parentheses; a path with no
// game fails with its own message.
TEST(UndoJournal, UndoSaysWhatItPutBack) {
    Fixture f;
    Workspace ws;
    const std::uint8_t b = 'z';
    ASSERT_EQ(procWriteGame(ws, f.game, "clean header", 25, &b, 1), 0);
    ASSERT_EQ(procUndo(ws, f.game), 0);
    const std::string line = ws.status.line(0);
    // rfind at position 0 checks that the line starts with this prefix, where "(20" is the first
    // two digits of the year.
    EXPECT_EQ(line.rfind("Undone: clean header (20", 0), 0u) << line;
    // The sample line only fixes the length, so the time must be printed in that full
    // date-and-time form.
    EXPECT_EQ(line.size(), std::string("Undone: clean header (2026-12-14 19:40:05 UTC).").size());
    EXPECT_EQ(procUndo(ws, f.tmp.path("none.nes")), 1);
    EXPECT_EQ(ws.status.line(0), "Attempt failed: NES game not found.");
}
