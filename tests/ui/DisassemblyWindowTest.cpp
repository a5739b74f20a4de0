// The disassembly window driven offscreen: following labels and coming back, the
// cross-references, going to and finding places, and edits that land in the project file, each
// undone and found again when the project is reopened.
#include "ui/DisassemblyWindow.h"
#include "ui/MainWindow.h"

#include "project/ProjectFile.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FindControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace orvane;
using orvane::test::get;
using orvane::test::RomBuilder;
using orvane::test::TempDir;
using orvane::ui::DisassemblyModel;
using orvane::ui::DisassemblyWindow;
using orvane::ui::ViewPlace;

namespace {

// Reset at $8000: LDA #$00 / JSR $8010 / JMP $8005 (waits there). $8010: STA $0300 / RTS.
// $9000: two address words, $9100 and $9200, that nothing reads; each leads to LDA #n / RTS.
RomBuilder game32() {
    return RomBuilder(2, 1)
        .at(0x8000, {0xA9, 0x00, 0x20, 0x10, 0x80, 0x4C, 0x05, 0x80})
        .at(0x8010, {0x8D, 0x00, 0x03, 0x60})
        .at(0x9000, {0x00, 0x91, 0x00, 0x92})
        .at(0x9100, {0xA9, 0x01, 0x60})
        .at(0x9200, {0xA9, 0x02, 0x60})
        .vectors(0x8010, 0x8000, 0x8010);
}

// UxROM, four 16 KB banks, the last fixed at $C000. The fixed bank selects bank 1 and calls
// $8000, where bank 1 holds LDA #$02 / RTS; banks 0 and 2 are empty.
RomBuilder banked() {
    RomBuilder b(4, 0);
    b.mapper(2)
        .at(0xC000, {0xA9, 0x01, 0x8D, 0x00, 0xC0, 0x20, 0x00, 0x80, 0x4C, 0x08, 0xC0})
        .prg(0x4000, {0xA9, 0x02, 0x60})
        .vectors(0xC000, 0xC000, 0xC000);
    return b;
}

class DisassemblyWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        // The window's geometry goes into a settings file of this test's own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(tmp.dir()));
    }
    DisassemblyWindow &open(const RomBuilder &b, bool allBanks = false) {
        path = b.write(tmp.path("game.nes"));
        return reopen(allBanks);
    }
    DisassemblyWindow &reopen(bool allBanks = false) {
        w.reset();
        w = std::make_unique<DisassemblyWindow>(Options{}, path, FactSources{}, allBanks,
                                                std::string(), nullptr);
        EXPECT_TRUE(w->loaded());
        w->setAsker([this](const QString &, const QString &, QString &text) {
            if (answers.empty()) return false;
            text = answers.front();
            answers.erase(answers.begin());
            return true;
        });
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return *w;
    }
    QTableView *table() { return get<QTableView>(*w, "tblListing"); }
    DisassemblyModel &model() { return w->model(); }
    int rowAt(std::int32_t addr, int bank = 0) { return model().rowOf({bank, addr}); }
    QString textAt(std::int32_t addr, int bank = 0) { return model().rowText(rowAt(addr, bank)); }
    QString labelAt(std::int32_t addr, int bank = 0) {
        return model().labelText(rowAt(addr, bank));
    }
    void select(std::int32_t first, std::int32_t last, int bank = 0) {
        table()->clearSelection();
        w->navigateTo({bank, first}, false);
        const int a = rowAt(first, bank), z = rowAt(last, bank);
        table()->selectionModel()->select(
            QItemSelection(model().index(a, 0),
                           model().index(z, DisassemblyModel::ColumnCount - 1)),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(table(), static_cast<Qt::Key>(k), m);
    }
    QStringList xrefs() {
        QStringList out;
        auto *l = get<QListWidget>(*w, "lstXrefs");
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }

    TempDir tmp;
    std::string path;
    std::unique_ptr<DisassemblyWindow> w;
    QStringList answers;
};

TEST_F(DisassemblyWindowTest, ShowsTheListingFromTheByteModel) {
    open(game32());
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x8000})); // opens at the Reset vector
    EXPECT_EQ(textAt(0x8000), "LDA #$00");
    EXPECT_EQ(textAt(0x8002), "JSR LBL_8010");
    EXPECT_EQ(textAt(0x8005), "JMP LBL_8005");
    EXPECT_EQ(textAt(0x8010), "STA $0300");
    EXPECT_EQ(labelAt(0x8010), "LBL_8010");
    EXPECT_EQ(model().bytesText(rowAt(0x8002)), "20 10 80");
    // Untraced bytes are data, eight to a row at most, broken where a label starts.
    EXPECT_EQ(model().row(rowAt(0x9000)).kind, DisassemblyModel::RowKind::Bytes);
    EXPECT_EQ(textAt(0x9000), ".byte $00,$91,$00,$92,$00,$00,$00,$00");
    // The vectors and entry points, each leading to its place.
    auto *entries = get<QListWidget>(*w, "lstEntries");
    ASSERT_GE(entries->count(), 3);
    EXPECT_EQ(entries->item(1)->text().toStdString(), "Reset: 8000 LBL_8000");
    w->navigateTo({0, 0x9000}, false);
    entries->itemClicked(entries->item(0));
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x8010}));
}

TEST_F(DisassemblyWindowTest, FollowsALabelAndComesBack) {
    open(game32());
    w->navigateTo({0, 0x8002}, false);
    key(Qt::Key_Return); // Enter on JSR LBL_8010
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x8010}));
    // Who calls it, each a link back.
    const QStringList refs = xrefs();
    ASSERT_EQ(refs.size(), 3) << refs.join("|").toStdString(); // the call, NMI and IRQ are words
    EXPECT_TRUE(refs.contains("8002  JSR LBL_8010  (call)")) << refs.join("|").toStdString();
    key(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x8002}));
    key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x8010}));

    // A click on the operand follows it too; the mouse's back button comes back.
    w->navigateTo({0, 0x8000}, false);
    const QRect cell = table()->visualRect(model().index(rowAt(0x8005), DisassemblyModel::ColText));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(cell.left() + table()->fontMetrics().horizontalAdvance("JMP LBL_8"),
                             cell.center().y()));
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x8005})); // JMP to itself: the same row
    const QRect call = table()->visualRect(model().index(rowAt(0x8002), DisassemblyModel::ColText));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(call.left() + table()->fontMetrics().horizontalAdvance("JSR LBL_8"),
                             call.center().y()));
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x8010}));
    QMouseEvent side(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::BackButton,
                     Qt::BackButton, Qt::NoModifier);
    QApplication::sendEvent(table()->viewport(), &side);
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x8002}));

    // Clicking a reference goes to the caller.
    w->navigateTo({0, 0x8010}, false);
    auto *list = get<QListWidget>(*w, "lstXrefs");
    const auto found = list->findItems("8002", Qt::MatchStartsWith);
    ASSERT_EQ(found.size(), 1);
    list->itemClicked(found.front());
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x8002}));
}

TEST_F(DisassemblyWindowTest, GoesToAndFindsPlaces) {
    open(game32());
    // Ctrl+G puts the focus in the Go-to field; Enter there goes.
    QTest::keyClick(table(), Qt::Key_G, Qt::ControlModifier);
    auto *go = get<QLineEdit>(*w, "txtGoto");
    EXPECT_TRUE(go->hasFocus());
    EXPECT_GT(go->completer()->model()->rowCount(), 0);
    go->setText("LBL_8010");
    QTest::keyClick(go, Qt::Key_Return);
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x8010}));
    struct Case {
        const char *text;
        std::int32_t at; // -1: not found, the place stays
    };
    const Case cases[] = {
        {"$9000", 0x9000},   {"8005", 0x8005}, {"9003", 0x9000}, // inside a data row
        {"NoSuchLabel", -1}, {"1:8000", -1},                     // no bank 1 in one window
    };
    for (const Case &c : cases) {
        w->navigateTo({0, 0x8000}, false);
        EXPECT_EQ(w->goToText(c.text), c.at >= 0) << c.text;
        EXPECT_EQ(w->currentPlace().addr, c.at >= 0 ? c.at : 0x8000) << c.text;
    }
    // Search: bytes with a wildcard, a label by part of its name, an address.
    w->navigateTo({0, 0x8000}, false);
    EXPECT_TRUE(w->findNext("8D ?? 03"));
    EXPECT_EQ(w->currentPlace().addr, 0x8010);
    EXPECT_TRUE(w->findNext("A9 ?? 60"));
    EXPECT_EQ(w->currentPlace().addr, 0x9100);
    EXPECT_TRUE(w->findNext("A9 ?? 60"));
    EXPECT_EQ(w->currentPlace().addr, 0x9200);
    EXPECT_FALSE(w->findNext("EA EA EA"));
    w->navigateTo({0, 0x8000}, false);
    EXPECT_TRUE(w->findNext("8005"));
    EXPECT_EQ(w->currentPlace().addr, 0x8005);
    EXPECT_TRUE(w->findNext("lbl_80"));
    EXPECT_EQ(w->currentPlace().addr, 0x8010); // the next labelled row after $8005
}

TEST_F(DisassemblyWindowTest, RenameChangesEveryReferenceAndUndoes) {
    open(game32());
    w->navigateTo({0, 0x8010}, false);
    answers << "UpdateScroll";
    key(Qt::Key_N);
    EXPECT_EQ(labelAt(0x8010), "UpdateScroll");
    EXPECT_EQ(textAt(0x8002), "JSR UpdateScroll");
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x8010})); // the view keeps its place
    ASSERT_EQ(w->project().labels.size(), 1u);
    EXPECT_EQ(w->project().labels[0].at, (Place{-1, 0x8010}));
    EXPECT_NE(test::readText(w->projectPath()).find("UpdateScroll"), std::string::npos);
    // A name the project refuses changes nothing.
    answers << "not a name";
    key(Qt::Key_N);
    EXPECT_EQ(labelAt(0x8010), "UpdateScroll");
    EXPECT_EQ(w->undoStack()->count(), 1);

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textAt(0x8002), "JSR LBL_8010");
    EXPECT_TRUE(w->project().labels.empty());
    EXPECT_EQ(test::readText(w->projectPath()).find("UpdateScroll"), std::string::npos);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(textAt(0x8002), "JSR UpdateScroll");

    // A comment, and a name for a RAM address, show wherever the place is named.
    answers << "scroll position";
    key(Qt::Key_Semicolon);
    EXPECT_EQ(model().commentText(rowAt(0x8010)), "scroll position");
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model().commentText(rowAt(0x8010)), "");
}

TEST_F(DisassemblyWindowTest, MarkedRangesAreShownUndoneAndReopened) {
    open(game32());
    select(0x9000, 0x9003);
    key(Qt::Key_W);
    ASSERT_EQ(w->project().ranges.size(), 1u);
    const ProjectRange &r = w->project().ranges[0];
    EXPECT_EQ(r.type, RangeType::AddrTable);
    EXPECT_EQ(r.start, 0x9000);
    // The selection ended inside a data row of eight: the range ends with that row.
    EXPECT_EQ(r.end, 0x9007);
    EXPECT_EQ(model().row(rowAt(0x9000)).kind, DisassemblyModel::RowKind::Word);
    EXPECT_TRUE(textAt(0x9000).startsWith(".addr ")) << textAt(0x9000).toStdString();
    EXPECT_TRUE(textAt(0x9002).startsWith(".addr ")) << textAt(0x9002).toStdString();
    // An address entry is followed like an operand.
    w->navigateTo({0, 0x9002}, false);
    key(Qt::Key_Return);
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x9200}));

    // Text over part of the table: the table keeps what is left of it on either side.
    select(0x9002, 0x9002);
    key(Qt::Key_T);
    ASSERT_EQ(w->project().ranges.size(), 3u);
    EXPECT_EQ(model().row(rowAt(0x9002)).kind, DisassemblyModel::RowKind::Text);
    EXPECT_EQ(textAt(0x9002), ".byte $00,$92");

    // An entry point, then everything undone in turn.
    w->navigateTo({0, 0x9100}, false);
    key(Qt::Key_E);
    EXPECT_EQ(w->project().entries.size(), 1u);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w->project().entries.empty());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->project().ranges.size(), 1u);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w->project().ranges.empty());
    EXPECT_EQ(textAt(0x9000), ".byte $00,$91,$00,$92,$00,$00,$00,$00");

    // Made again and reopened: the same state from the project file.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    w->navigateTo({0, 0x8010}, false);
    answers << "UpdateScroll"
            << "scroll position";
    key(Qt::Key_N);
    key(Qt::Key_Semicolon);
    const QString before = textAt(0x9000);
    reopen();
    EXPECT_EQ(w->project().ranges.size(), 1u);
    EXPECT_EQ(textAt(0x9000), before);
    EXPECT_EQ(textAt(0x8002), "JSR UpdateScroll");
    EXPECT_EQ(model().commentText(rowAt(0x8010)), "scroll position");
}

TEST_F(DisassemblyWindowTest, SplitTableNeedsEvenHalves) {
    open(game32());
    select(0x8000, 0x8002); // LDA #$00 / JSR: five bytes
    key(Qt::Key_S);
    EXPECT_TRUE(w->project().ranges.empty());
    EXPECT_TRUE(w->lastStatus().startsWith("A split table needs an even number"));
    select(0x9000, 0x9000); // one data row of eight bytes
    key(Qt::Key_S);
    ASSERT_EQ(w->project().ranges.size(), 1u);
    const ProjectRange &split = w->project().ranges[0];
    EXPECT_EQ(split.type, RangeType::Split);
    EXPECT_EQ(split.start, 0x9000);
    EXPECT_EQ(split.end, 0x9003);
    EXPECT_EQ(split.high, 0x9004);
    // Data over its high half replaces the split table whole.
    select(0x9000, 0x9000);
    key(Qt::Key_D);
    ASSERT_EQ(w->project().ranges.size(), 1u);
    EXPECT_EQ(w->project().ranges[0].type, RangeType::Data);
}

// Marking an address table makes the places it names code: the analysis takes the project's
// ranges as its strongest source.
TEST_F(DisassemblyWindowTest, MarkedTableTargetsBecomeCode) {
    open(game32());
    EXPECT_NE(model().row(rowAt(0x9100)).kind, DisassemblyModel::RowKind::Instruction);
    select(0x9000, 0x9003);
    key(Qt::Key_W);
    EXPECT_EQ(textAt(0x9100), "LDA #$01");
    EXPECT_EQ(textAt(0x9200), "LDA #$02");
    EXPECT_EQ(textAt(0x9000), ".addr " + labelAt(0x9100));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(model().row(rowAt(0x9100)).kind, DisassemblyModel::RowKind::Instruction);
}

TEST_F(DisassemblyWindowTest, BankedGameShowsEveryBank) {
    open(banked());
    ASSERT_TRUE(w->analysis().banked);
    auto *banks = get<QComboBox>(*w, "cboBank");
    EXPECT_EQ(banks->count(), 4);
    EXPECT_EQ(banks->itemText(1).toStdString(), "Bank 01 at $8000");
    EXPECT_EQ(w->currentPlace(), (ViewPlace{3, 0xC000}));
    EXPECT_EQ(textAt(0xC005, 3), "JSR LBL_01_8000");
    EXPECT_EQ(model().placeText({3, 0xC005}), "03:C005");
    ASSERT_TRUE(w->goToText("01:8000"));
    EXPECT_EQ(w->currentPlace(), (ViewPlace{1, 0x8000}));
    EXPECT_EQ(textAt(0x8000, 1), "LDA #$02");
    answers << "LoadLevel";
    key(Qt::Key_N);
    EXPECT_EQ(w->project().labels.at(0).at, (Place{1, 0x8000}));
    EXPECT_EQ(textAt(0xC005, 3), "JSR LoadLevel");
    // The bank selector goes to the first line of a bank.
    banks->activated(2);
    EXPECT_EQ(w->currentPlace(), (ViewPlace{2, 0x8000}));
    // An entry point in a bank analyses that bank again; the others stay as they were.
    w->navigateTo({1, 0x8003}, false);
    key(Qt::Key_E);
    EXPECT_EQ(w->project().entries.at(0).at, (Place{1, 0x8003}));
    EXPECT_EQ(textAt(0x8000, 1), "LDA #$02");
    EXPECT_EQ(textAt(0xC005, 3), "JSR LoadLevel");
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(textAt(0xC005, 3), "JSR LBL_01_8000");
}

TEST_F(DisassemblyWindowTest, MainWindowOpensItForTheGame) {
    ui::MainWindow main;
    main.show();
    auto *item = get<QAction>(main, "mnuDisassembly");
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    // No game: nothing opens, and the refusal is on the status panel.
    item->trigger();
    EXPECT_EQ(main.findChild<DisassemblyWindow *>("frmDisassembly"), nullptr);
    EXPECT_FALSE(main.workspace().status.line(0).empty());

    path = game32().write(tmp.path("game.nes"));
    main.openGame(QString::fromStdString(path));
    item->trigger();
    auto *opened = main.findChild<DisassemblyWindow *>("frmDisassembly");
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(opened->model().rowText(opened->model().rowOf({0, 0x8002})), "JSR LBL_8010");
    EXPECT_EQ(opened->projectPath(), tmp.path("game.orvane"));
    // Opening changes nothing on disk: the project file is written by the first edit.
    EXPECT_FALSE(QFileInfo::exists(tmp.path("game.orvane").c_str()));
}

TEST_F(DisassemblyWindowTest, KeepsItsGeometryAndLeavesKeysToTheFields) {
    open(game32());
    w->resize(720, 480);
    w->close();
    reopen();
    EXPECT_EQ(w->size(), QSize(720, 480));
    // N in the references list is no rename: the one-key edits belong to the table.
    w->navigateTo({0, 0x8010}, false);
    auto *refs = get<QListWidget>(*w, "lstXrefs");
    refs->setFocus();
    answers << "Renamed";
    QTest::keyClick(refs, Qt::Key_N);
    EXPECT_EQ(w->undoStack()->count(), 0);
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_N);
    EXPECT_EQ(w->undoStack()->count(), 1);
}

TEST_F(DisassemblyWindowTest, BankedTableMarkedInItsBank) {
    RomBuilder b = banked();
    b.prg(0x4010, {0x00, 0x81}).prg(0x4100, {0xA9, 0x03, 0x60});
    open(b);
    EXPECT_NE(model().row(rowAt(0x8100, 1)).kind, DisassemblyModel::RowKind::Instruction);
    select(0x8010, 0x8011, 1);
    key(Qt::Key_W);
    EXPECT_EQ(textAt(0x8100, 1), "LDA #$03");
    EXPECT_EQ(textAt(0x8010, 1), ".addr LBL_01_8100");
    EXPECT_EQ(textAt(0xC005, 3), "JSR LBL_01_8000"); // the other banks as they were
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(model().row(rowAt(0x8100, 1)).kind, DisassemblyModel::RowKind::Instruction);
}

TEST_F(DisassemblyWindowTest, GameGoneAfterOpening) {
    open(game32());
    std::remove(path.c_str());
    w->navigateTo({0, 0x8010}, false);
    answers << "UpdateScroll";
    key(Qt::Key_N);
    // The edit is kept; the game it cannot read again leaves the table empty, and says why.
    EXPECT_EQ(w->project().labels.size(), 1u);
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_TRUE(w->lastStatus().endsWith("No actions taken.")) << w->lastStatus().toStdString();
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(w->project().labels.empty());
}

TEST_F(DisassemblyWindowTest, ExportsFromTheWindow) {
    path = game32().write(tmp.path("game.nes"));
    Options o;
    o.outPathText = tmp.dir();
    o.asmFileName = "game";
    DisassemblyWindow d(o, path, FactSources{}, false, std::string(), nullptr);
    ASSERT_TRUE(d.loaded());
    QStringList asked;
    d.setChooser([&](const QString &, const QStringList &choices) {
        asked = choices;
        return 1; // the Mesen file
    });
    get<QAction>(d, "actExportLabels")->trigger();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_NE(test::readText(tmp.path("game.mlb")).find("LBL_8010"), std::string::npos);
    get<QAction>(d, "actExportSource")->trigger();
    EXPECT_NE(test::readText(tmp.path("game_src/game.s")).find("LBL_8010"), std::string::npos);
    // A name given in the window is the exports' name too.
    d.setAsker([](const QString &, const QString &, QString &text) {
        text = "UpdateScroll";
        return true;
    });
    d.navigateTo({0, 0x8010}, false);
    d.renameClick();
    get<QAction>(d, "actExportLabels")->trigger();
    EXPECT_NE(test::readText(tmp.path("game.mlb")).find("UpdateScroll"), std::string::npos);
    get<QAction>(d, "actExportSource")->trigger();
    EXPECT_NE(test::readText(tmp.path("game_src/game.s")).find("UpdateScroll"), std::string::npos);
}

TEST_F(DisassemblyWindowTest, AnEditKeepsTheViewWhereItWas) {
    open(game32());
    w->resize(900, 500);
    QApplication::processEvents();
    w->navigateTo({0, 0x9100}, false);
    const ViewPlace top = model().placeOf(table()->rowAt(0));
    ASSERT_NE(top.addr, 0x8000); // scrolled away from the start
    select(0x9100, 0x9100);
    key(Qt::Key_T);
    EXPECT_EQ(model().placeOf(table()->rowAt(0)), top);
    EXPECT_EQ(w->currentPlace(), (ViewPlace{0, 0x9100}));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model().placeOf(table()->rowAt(0)), top);
}

} // namespace
