// The window's undo, patches and the insert page's output file, driven through the controls.
#include "core/FileIo.h"
#include "core/UndoJournal.h"
#include "graphics/BitmapFormat.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FindControl.h"
#include "ui/ByteEditorWindow.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::get;
using orvane::test::readAll;
using orvane::test::RomBuilder;
using orvane::test::TempDir;
using orvane::ui::MainWindow;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads the first status-bar label; every test judges an action's outcome by this text.
QString status0(MainWindow &w) {
    return get<QLabel>(w, "lblStatus0")->text();
}

// A picture of one page in the default colours (8, 9, 11, 0).
std::string writePicture(const std::string &path) {
    // The colour index (x / 8 + y) % 4 shifts by one for each 8-pixel column band and each row.
    // For example, (0,0) gets 8, (8,0) gets 9 and (0,1) gets 9, so every tile holds varied
    // colours.
    const std::uint8_t colours[] = {8, 9, 11, 0};
    TileCanvas c;
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x)
            c.set(x, y, colours[(x / 8 + y) % 4]);
    writeNewFile(path, writeBmpImage(c, false, 5));
    return path;
}

// Clicks a button of the next modal dialog once it is open (choosing an option first).
void answerDialog(const char *option, const char *button) {
    // The zero-delay timer runs only once the event loop spins inside the modal dialog. The call
    // must therefore come before the action that opens the dialog. A failed ASSERT here returns
    // from the lambda only.
    QTimer::singleShot(0, [option, button] {
        QWidget *d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        if (option) get<QRadioButton>(*d, option)->click();
        get<QPushButton>(*d, button)->click();
    });
}

// Member order matters: t must exist before game calls t.path, and original is read only after
// game has been written. Each test gets its own directory and window, with the game already
// opened.
struct PatchWindow : ::testing::Test {
    TempDir t;
    MainWindow w;
    std::string game = RomBuilder(2, 1)
                           .fillPrg(0xEA)
                           .vectors(0x8000, 0x8000, 0x8000)
                           .headerByte(12, 0xFF)
                           .write(t.path("game.nes"));
    Bytes original = readAll(game);
    PatchWindow() { w.openGame(QString::fromStdString(game)); }

    // Switches to the second section tab and picks insert mode before setting the path, then
    // clicks Go. The job runs synchronously, so callers can check the status straight after.
    void insert(const std::string &picture) {
        get<QTabBar>(w, "tabSections")->setCurrentIndex(1);
        get<QRadioButton>(w, "optInsertGraphics")->click();
        get<QLineEdit>(w, "txtInBmpPathAndFln")->setText(QString::fromStdString(picture));
        get<QPushButton>(w, "cmdGo")->click();
    }
};

} // namespace

TEST_F(PatchWindow, InsertWritesTheNamedOutputFileAndLeavesTheGameAlone) {
    // A name typed into "Output NES File" is where the game with its new page goes.
    auto *name = get<QLineEdit>(w, "txtOutNesFln");
    name->setText("copy");
    // The focus-out event makes the field commit the typed name, just as leaving the box by mouse
    // would.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(name, &out);
    insert(writePicture(t.path("page.bmp")));
    EXPECT_EQ(status0(w), "Complete");
    EXPECT_EQ(readAll(game), original);
    const Bytes copy = readAll(t.path("copy.nes"));
    ASSERT_EQ(copy.size(), original.size());
    // The header and first 32768 bytes must match. In a 40976-byte game that leaves the last 8192
    // bytes, and the difference checked next must lie there.
    EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + 16 + 32768, original.begin()));
    EXPECT_NE(copy, original);
    // A length of -1 means no journal file exists beside the game.
    EXPECT_EQ(fileLength(journalPathOf(game)), -1); // the game was not changed
}

TEST_F(PatchWindow, EveryInPlaceJobIsUndoneFromTheEditMenuAndCtrlZ) {
    // Showing and activating the window lets the Ctrl+Z shortcut reach it later.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    // states[k] is the file after the k-th job, with states[0] the untouched game.
    std::vector<Bytes> states = {original};

    // Insertion with the output named after the game: the game itself.
    insert(writePicture(t.path("page.bmp")));
    ASSERT_EQ(status0(w), "Complete");
    states.push_back(readAll(game));
    // Cleaning from the Analysis page.
    get<QTabWidget>(w, "tabMainRight")->setCurrentIndex(1);
    get<QPushButton>(w, "cmdClean")->click();
    ASSERT_EQ(status0(w), "Cleaning complete.");
    states.push_back(readAll(game));
    // Saving in the byte editor.
    QTimer::singleShot(0, [] {
        auto *editor = qobject_cast<ui::ByteEditorWindow *>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        auto *box = get<QLineEdit>(*editor, "txt1stByte0");
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, "60");
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &out);
        get<QPushButton>(*editor, "cmdWriteNes")->click();
        get<QPushButton>(*editor, "cmdReturn")->click();
    });
    bool edited = false;
    // Queued after the editor lambda, this runs only if switching tabs entered an event loop. If
    // the editor never opened, edited stays false.
    QTimer::singleShot(0, [&] { edited = true; });
    get<QTabBar>(w, "tabSections")->setCurrentIndex(2);
    EXPECT_TRUE(edited) << status0(w).toStdString();
    states.push_back(readAll(game));
    ASSERT_NE(states[3], states[2]);
    // Each job must change the file, or its undo could not be told apart.
    for (std::size_t k = 1; k < states.size(); ++k)
        ASSERT_NE(states[k], states[k - 1]) << k;

    // The menu item, then Ctrl+Z with the main window in focus, then the menu again.
    get<QAction>(w, "mnuUndo")->trigger();
    EXPECT_TRUE(status0(w).startsWith("Undone: save changes (")) << status0(w).toStdString();
    EXPECT_EQ(readAll(game), states[2]);
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto *go = get<QPushButton>(w, "cmdGo");
    go->setFocus();
    // The key goes to a button inside the window, which shows Ctrl+Z works from child focus and
    // not only from the menu.
    QTest::keyClick(go, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(status0(w).startsWith("Undone: clean header (")) << status0(w).toStdString();
    EXPECT_EQ(readAll(game), states[1]);
    get<QAction>(w, "mnuUndo")->trigger();
    EXPECT_EQ(readAll(game), original);
    get<QAction>(w, "mnuUndo")->trigger();
    // A fourth undo finds the journal empty, reports failure and leaves the file alone.
    EXPECT_EQ(status0(w), "Attempt failed: Nothing to undo.");
    EXPECT_EQ(readAll(game), original);
}

TEST_F(PatchWindow, UndoRefusesAGameChangedSince) {
    get<QTabWidget>(w, "tabMainRight")->setCurrentIndex(1);
    get<QPushButton>(w, "cmdClean")->click();
    Bytes changed = readAll(game);
    // Flipping one bit after the clean makes the file differ from what the journal recorded, so
    // undo must refuse.
    changed[100] ^= 1;
    writeNewFile(game, std::string(changed.begin(), changed.end()));
    get<QAction>(w, "mnuUndo")->trigger();
    EXPECT_EQ(status0(w), "Attempt failed: The game changed since; nothing undone.");
    EXPECT_EQ(readAll(game), changed);
}

TEST_F(PatchWindow, TheJournalCanBeTurnedOff) {
    auto *keep = get<QAction>(w, "mnuUndoJournal");
    // The journal is on by default; triggering the checkable action turns it off and sets the
    // option to 0.
    EXPECT_TRUE(keep->isChecked());
    keep->trigger();
    EXPECT_EQ(w.workspace().options.UndoJournal, 0);
    get<QTabWidget>(w, "tabMainRight")->setCurrentIndex(1);
    get<QPushButton>(w, "cmdClean")->click();
    EXPECT_EQ(status0(w), "Cleaning complete.");
    EXPECT_EQ(fileLength(journalPathOf(game)), -1);
}

TEST_F(PatchWindow, CreateAndApplyPatchesFromTheFileMenu) {
    // The game of the input field is the changed one; the original is chosen.
    const std::string before = t.path("before.nes");
    writeNewFile(before, std::string(original.begin(), original.end()));
    Bytes changed = original;
    // One byte past the 16-byte header gets changed, so the patch has a single difference to
    // carry.
    changed[16 + 5] = 0x4C;
    writeNewFile(game, std::string(changed.begin(), changed.end()));
    std::string chosen = before;
    // The chooser ignores its arguments and returns whatever chosen holds at call time.
    // Reassigning chosen redirects later file prompts.
    w.setFileChooser([&](const QString &, const QString &, const QString &) {
        return QString::fromStdString(chosen);
    });
    answerDialog("optPatchBps", "cmdCreatePatch");
    get<QAction>(w, "mnuCreatePatch")->trigger();
    const std::string patch = t.path("game.bps");
    // The patch is named after the game with a .bps extension, and the message reports its real
    // size.
    EXPECT_EQ(status0(w).toStdString(), "Complete. BPS patch of " +
                                            std::to_string(readAll(patch).size()) +
                                            " bytes written to game.bps.");

    // Applied to the original: into a new file, then into the game itself, undone after.
    w.openGame(QString::fromStdString(before));
    chosen = patch;
    answerDialog("optPatchNewFile", "cmdApplyPatch");
    get<QAction>(w, "mnuApplyPatch")->trigger();
    // The new-file option writes beside the input with a _patched suffix and leaves the input
    // untouched.
    EXPECT_EQ(status0(w), "Complete. Patched game of 40976 bytes written to before_patched.nes.");
    EXPECT_EQ(readAll(t.path("before_patched.nes")), changed);
    EXPECT_EQ(readAll(before), original);

    answerDialog("optPatchInPlace", "cmdApplyPatch");
    get<QAction>(w, "mnuApplyPatch")->trigger();
    EXPECT_EQ(readAll(before), changed);
    // In-place application is journaled, so a single undo restores the original bytes.
    get<QAction>(w, "mnuUndo")->trigger();
    EXPECT_EQ(readAll(before), original);

    // The patch for another game: refused, nothing written.
    w.openGame(QString::fromStdString(game));
    answerDialog("optPatchInPlace", "cmdApplyPatch");
    // The patch was made from before.nes, but the opened game is the changed file. It is refused
    // and the file stays as it was.
    get<QAction>(w, "mnuApplyPatch")->trigger();
    EXPECT_TRUE(status0(w).startsWith("Attempt failed: The patch is for another game"));
    EXPECT_EQ(readAll(game), changed);
}
