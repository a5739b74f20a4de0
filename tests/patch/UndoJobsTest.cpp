// Every job that changes the game in place keeps its status lines and its bytes, leaves a
// journal entry beside the game, and is put back byte for byte by undo.
#include "core/FileIo.h"
#include "core/UndoJournal.h"
#include "engine/Engine.h"
#include "graphics/BitmapFormat.h"
#include "graphics/Graphics.h"
#include "graphics/PngFormat.h"
#include "maintenance/ByteEditor.h"
#include "maintenance/HeaderAnalysis.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/Snapshot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvane;
using namespace orvane::test;

namespace {

// A page picture in the four default colours (8, 9, 11, 0), one per tile column.
TileCanvas picture() {
    // The colour index is (x / 8 + y) % 4, so it steps with each tile column and shifts by one
    // each row: x 17, y 2 gives (2 + 2) % 4 = 0, colour 8.
    const std::uint8_t colours[] = {8, 9, 11, 0};
    TileCanvas c;
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x)
            c.set(x, y, colours[(x / 8 + y) % 4]);
    return c;
}

// One in-place job: its label, the job name it must leave in the journal, the status line it must
// end with, and the action, which returns 0 on success.
struct Job {
    const char *name;
    const char *journalJob;
    const char *lastLine; // null: the job posts no line
    std::function<int(Workspace &, const std::string &dir)> run;
};

} // namespace

TEST(UndoJobs, EveryInPlaceJobIsJournalledAndUndone) {
    const Job jobs[] = {
        {"insert a bitmap", "insert graphics", "Complete",
         [](Workspace &ws, const std::string &dir) {
             ws.txtInBmpPathAndFln = dir + "page.bmp";
             writeNewFile(ws.txtInBmpPathAndFln, writeBmpImage(picture(), false, 5));
             return GoClickInsert(ws);
         }},
        {"insert a PNG", "insert graphics", "Complete",
         [](Workspace &ws, const std::string &dir) {
             ws.txtInBmpPathAndFln = dir + "page.png";
             writeNewFile(ws.txtInBmpPathAndFln, writePngImage(picture(), true, 5));
             return GoClickInsert(ws);
         }},
        {"clean the header", "clean header", "Cleaning complete. Mapper changed to 1.",
         [](Workspace &ws, const std::string &) {
             // Maps the clean status onto 0 for success and 1 for anything else.
             return cmdClean_Click(ws) == CleanStatus::Cleaned ? 0 : 1;
         }},
        {"save the byte editor's changes", "save changes", nullptr,
         [](Workspace &ws, const std::string &) {
             Engine eng;
             ByteEditor ed(ws, eng);
             if (ed.open() == 1) return 1;
             ed.poke(0x8010, 0xEA);
             ed.poke(0xFFF0, 0x60);
             // The count is taken before saving, so any line posted by save shows as a changed
             // count and fails the job with 2.
             const long posted = ws.status.posted();
             const int rc = ed.save();
             ed.close();
             return ws.status.posted() == posted ? rc : 2; // saving posts no line
         }},
    };
    for (const Job &j : jobs) {
        // Each job gets a fresh folder and workspace, so the journal holds only that job's entry.
        // The one-entry check below depends on this.
        TempDir tmp;
        Workspace ws;
        ws.txtInPathAndFln = tmp.path("game.nes");
        ws.txtOutPath = ws.options.outPathText = tmp.dir();
        // Tollbeck junk in bytes 7-15: the cleaning needs no dialog.
        RomBuilder(2, 1)
            .mapper(0)
            .headerByte(6, 0x10)
            .headerByte(7, 'T')
            .headerByte(8, 'o')
            .headerByte(9, 'l')
            .headerByte(10, 'l')
            .headerByte(11, 'b')
            .headerByte(12, 'e')
            .headerByte(13, 'c')
            .headerByte(14, 'k')
            .headerByte(15, '!')
            .vectors(0x8000, 0x8000, 0x8000)
            .write(ws.txtInPathAndFln);
        // Kept so the undo below can be checked byte for byte.
        const std::vector<std::uint8_t> original = readAll(ws.txtInPathAndFln);

        ASSERT_EQ(j.run(ws, tmp.dir()), 0) << j.name << ": " << ws.status.line(0);
        // The job's own last line, nothing after it.
        if (j.lastLine) {
            EXPECT_EQ(ws.status.line(0), j.lastLine) << j.name;
        }
        const std::vector<std::uint8_t> changed = readAll(ws.txtInPathAndFln);
        EXPECT_NE(changed, original) << j.name;
        // In place means the bytes differ but the length does not.
        EXPECT_EQ(changed.size(), original.size()) << j.name;
        std::vector<JournalEntry> entries;
        ASSERT_TRUE(readJournal(ws.txtInPathAndFln, entries)) << j.name;
        ASSERT_EQ(entries.size(), 1u) << j.name;
        EXPECT_EQ(entries[0].job, j.journalJob) << j.name;

        EXPECT_EQ(procUndo(ws, ws.txtInPathAndFln), 0) << j.name << ": " << ws.status.line(0);
        EXPECT_EQ(readAll(ws.txtInPathAndFln), original) << j.name;
        // After undo, fileLength returns -1 for the journal path, so the journal file is gone.
        EXPECT_EQ(fileLength(journalPathOf(ws.txtInPathAndFln)), -1) << j.name;
    }
}

TEST(UndoJobs, WithTheJournalOffTheJobsWriteNoOtherFile) {
    TempDir tmp;
    Workspace ws;
    // 0 turns the journal off.
    ws.options.UndoJournal = 0;
    ws.txtInPathAndFln = tmp.path("game.nes");
    RomBuilder(2, 1).headerByte(12, 0xFF).write(ws.txtInPathAndFln);
    ASSERT_EQ(cmdClean_Click(ws), CleanStatus::Cleaned);
    EXPECT_EQ(ws.status.line(0), "Cleaning complete.");
    // Only the game remains in the folder: no journal and no other file was written.
    EXPECT_EQ(filesIn(tmp.dir()), std::set<std::string>{"game.nes"});
}
