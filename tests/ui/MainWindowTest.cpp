// The main window driven through its controls, found by objectName.
#include "ui/MainWindow.h"
#include "app/Cli.h"
#include "core/FileIo.h"
#include "export/Verify.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FindControl.h"
#include "ui/TriStateBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace orvane;
using orvane::test::RomBuilder;
using orvane::test::TempDir;
using orvane::ui::MainWindow;
using orvane::ui::TriStateBox;

namespace {

using orvane::test::get;

// Leaving a control the way a click elsewhere in the window does.
void leave(QWidget *w) {
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(w, &out);
}

void typeInto(QLineEdit *e, const QString &text) {
    e->clear();
    QTest::keyClicks(e, text);
}

QString statusLine(MainWindow &w, int k) {
    return get<QLabel>(w, qPrintable(QString("lblStatus%1").arg(k)))->text();
}

// A small game whose Reset routine stores to the PPU and waits in a loop.
std::string writeGame(const TempDir &t, const std::string &name, int prg = 2) {
    return RomBuilder(prg, 1)
        .at(0x8000, {0xA9, 0x00, 0x8D, 0x00, 0x20, 0x4C, 0x05, 0x80})
        .at(0x8010, {0x40})
        .vectors(0x8010, 0x8000, 0x8010)
        .write(t.path(name));
}

struct Fixture : ::testing::Test {
    MainWindow w;
    TempDir t;
    QTabBar *sections = get<QTabBar>(w, "tabSections");
    QPushButton *go = get<QPushButton>(w, "cmdGo");
    QLineEdit *in = get<QLineEdit>(w, "txtInPathAndFln");
    QLineEdit *bmp = get<QLineEdit>(w, "txtInBmpPathAndFln");
    QLineEdit *outPath = get<QLineEdit>(w, "txtOutPath");
    Options &o = w.workspace().options;
};

} // namespace

TEST_F(Fixture, StartsWithItsCaptionsListsAndDefaults) {
    EXPECT_EQ(w.windowTitle(), "NES Orvane");
    EXPECT_EQ(w.objectName(), "frmMain");
    EXPECT_EQ(w.size(), QSize(623, 383));
    ASSERT_EQ(sections->count(), 4);
    EXPECT_EQ(sections->tabText(0), "Disassemble");
    EXPECT_EQ(sections->tabText(3), " Advanced Options");
    auto *right = get<QTabWidget>(w, "tabMainRight");
    EXPECT_EQ(right->tabText(0), "Options");
    EXPECT_EQ(right->tabText(1), "Analysis");
    EXPECT_EQ(right->currentIndex(), 0);
    EXPECT_EQ(get<QCheckBox>(w, "chkIncludeOpVal")->text(), "Op && Data Hex Values");

    EXPECT_EQ(statusLine(w, 0), "Waiting for command.");
    EXPECT_EQ(get<QPushButton>(w, "cmdStatusHeight")->text(), "^");
    EXPECT_FALSE(go->isEnabled());
    EXPECT_FALSE(get<QPushButton>(w, "cmdCopyToOutput")->isEnabled());
    EXPECT_EQ(in->text(), "");
    EXPECT_TRUE(outPath->text().startsWith(QDir::homePath()));
    EXPECT_TRUE(outPath->text().endsWith('/'));
    EXPECT_EQ(get<QLineEdit>(w, "txtOutAsmFln")->text(), "outp");
    EXPECT_EQ(get<QLineEdit>(w, "txtAsmExt")->text(), "txt");

    for (const char *name : {"cboAsmMaxPages", "cboBmpMaxPages"}) {
        auto *c = get<QComboBox>(w, name);
        ASSERT_EQ(c->count(), 17) << name;
        EXPECT_EQ(c->itemText(0), "All");
        EXPECT_EQ(c->itemText(16), "16");
    }
    EXPECT_EQ(get<QComboBox>(w, "cboAsmMaxPages")->currentIndex(), 1);
    EXPECT_EQ(get<QComboBox>(w, "cboBmpMaxPages")->currentIndex(), 0);

    const int colours[4] = {8, 9, 11, 0};
    for (int n = 0; n < 4; ++n) {
        auto *c = get<QComboBox>(w, qPrintable(QString("cboClr%1").arg(n)));
        ASSERT_EQ(c->count(), 16);
        EXPECT_EQ(c->itemText(13), "13 - Purple");
        EXPECT_EQ(c->currentIndex(), colours[n]);
    }
    // Quick boxes show the defaults.
    EXPECT_EQ(get<TriStateBox>(w, "chkIncludeAddress")->state(), 1);
    EXPECT_EQ(get<TriStateBox>(w, "chkIncludeOpVal")->state(), 0);
    EXPECT_EQ(get<TriStateBox>(w, "chkSeperateLines")->state(), 0);
    EXPECT_EQ(get<TriStateBox>(w, "chkNoIrqVector")->state(), 0);
    EXPECT_EQ(get<TriStateBox>(w, "chkAutoCopy")->state(), 1);
}

TEST_F(Fixture, GoFollowsTheInputPathsOnBothPagesAndModes) {
    struct Case {
        int page;
        bool insert;
        const char *game;
        const char *bitmap;
        bool enabled;
    };
    const Case cases[] = {
        {0, false, "/games/smb.nes", "", true},
        {0, false, "", "", false},
        {0, false, "games/smb.nes", "", false},   // no root
        {0, false, "/games//smb.nes", "", false}, // empty directory name
        {0, false, "/games/a?.nes", "", true},    // Linux file names may hold "?"
        {1, false, "/games/smb.nes", "", true},   // extract needs no bitmap
        {1, false, "/games/ smb.nes", "", false},
        {1, true, "/games/smb.nes", "", false}, // insert needs one
        {1, true, "/games/smb.nes", "/pics/a.bmp", true},
        {1, true, "/games/a|b.nes", "/pics/a\tb.bmp", false},
    };
    for (const Case &c : cases) {
        sections->setCurrentIndex(c.page);
        if (c.page == 1)
            get<QRadioButton>(w, c.insert ? "optInsertGraphics" : "optExtractGraphics")->click();
        bmp->setText(c.bitmap);
        typeInto(in, c.game);
        EXPECT_EQ(go->isEnabled(), c.enabled) << c.page << " " << c.game << " " << c.bitmap;
        if (c.page == 0) {
            EXPECT_EQ(get<QPushButton>(w, "cmdAnalyse")->isEnabled(), c.enabled);
        }
    }
}

TEST_F(Fixture, GraphicsPageCollapsesTheStatusPanelAndDisablesItsButton) {
    auto *height = get<QPushButton>(w, "cmdStatusHeight");
    auto *panel = get<QWidget>(w, "cntStatus");
    height->click();
    EXPECT_EQ(w.statusState(), 1);
    EXPECT_EQ(height->text(), "v");
    EXPECT_EQ(panel->geometry(), QRect(8, 187, 520, 143));

    sections->setCurrentIndex(1);
    EXPECT_EQ(w.statusState(), 0);
    EXPECT_FALSE(height->isEnabled());
    EXPECT_EQ(height->text(), "^");
    EXPECT_EQ(panel->geometry(), QRect(8, 306, 520, 24));
    EXPECT_FALSE(get<QWidget>(w, "tabMainRight")->isVisibleTo(&w));
    EXPECT_EQ(get<QLabel>(w, "lblBmpColors")->text(), "Use Bmp Colors:");
    EXPECT_EQ(outPath->y(), 180);

    sections->setCurrentIndex(0);
    EXPECT_TRUE(height->isEnabled());
    EXPECT_EQ(w.statusState(), 0); // back, but still collapsed
    EXPECT_EQ(outPath->y(), 120);
}

TEST_F(Fixture, GraphicsModesShowTheirOwnPanels) {
    sections->setCurrentIndex(1);
    get<QRadioButton>(w, "optInsertGraphics")->click();
    EXPECT_TRUE(get<QWidget>(w, "cntOpenBmpFile")->isVisibleTo(&w));
    EXPECT_TRUE(get<QWidget>(w, "cntOutNesFln")->isVisibleTo(&w));
    EXPECT_FALSE(get<QWidget>(w, "cntOutBmpFln")->isVisibleTo(&w));
    EXPECT_FALSE(get<QWidget>(w, "chkDontAdd")->isVisibleTo(&w));
    EXPECT_EQ(get<QLabel>(w, "lblBmpColors")->text(), "Assume Bmp Colors:");
    // The mode is kept across page changes.
    sections->setCurrentIndex(0);
    EXPECT_FALSE(get<QWidget>(w, "cntOpenBmpFile")->isVisibleTo(&w));
    sections->setCurrentIndex(1);
    EXPECT_TRUE(get<QRadioButton>(w, "optInsertGraphics")->isChecked());
    get<QRadioButton>(w, "optExtractGraphics")->click();
    EXPECT_TRUE(get<QWidget>(w, "chkSpecialAddress")->isVisibleTo(&w));
    EXPECT_FALSE(get<QWidget>(w, "cntOpenBmpFile")->isVisibleTo(&w));
}

TEST_F(Fixture, ExpandedPanelShowsTheEightNewestLines) {
    for (int i = 1; i <= 12; ++i)
        w.workspace().updateStatus("m" + std::to_string(i));
    get<QPushButton>(w, "cmdStatusHeight")->click();
    EXPECT_EQ(statusLine(w, 7), "m12");
    EXPECT_EQ(statusLine(w, 0), "m5");
    w.workspace().updateStatus(" more", 1);
    EXPECT_EQ(statusLine(w, 7), "m12 more");
}

namespace {
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};
} // namespace

TEST_F(Fixture, DisassemblyFromGoRepaintsAsItGoesAndMatchesTheCommandLine) {
    std::vector<std::string> games = {writeGame(t, "built.nes")};
    const std::string demo = std::string(ORVANE_SOURCE_DIR) + "/demo/demo.nes";
    if (!orvane::test::readAll(demo).empty()) {
        const auto bytes = orvane::test::readAll(demo);
        std::FILE *f = std::fopen(t.path("demo.nes").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        games.push_back(t.path("demo.nes"));
    }
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (const std::string &game : games) {
        const std::string base = game.substr(t.dir().size(), game.size() - t.dir().size() - 4);
        w.openGame(QString::fromStdString(game));
        // Automatic copying took the directory and the name from the game.
        EXPECT_EQ(outPath->text().toStdString(), t.dir());
        EXPECT_EQ(get<QLineEdit>(w, "txtOutAsmFln")->text().toStdString(), base);
        ASSERT_TRUE(go->isEnabled());

        // Every message is painted before the job goes on: no event loop runs meanwhile.
        PaintCounter counter;
        get<QLabel>(w, "lblStatus0")->installEventFilter(&counter);
        std::vector<int> paintsAtPost;
        w.workspace().status.setListener([&](const StatusLog &, bool) {
            w.refreshStatus();
            paintsAtPost.push_back(counter.paints);
        });
        go->click();
        ASSERT_GT(paintsAtPost.size(), 3u);
        for (size_t i = 1; i < paintsAtPost.size(); ++i)
            EXPECT_GT(paintsAtPost[i], paintsAtPost[i - 1]) << i;
        w.workspace().status.setListener([&](const StatusLog &, bool) { w.refreshStatus(); });

        EXPECT_TRUE(statusLine(w, 0).startsWith("Complete. ")) << statusLine(w, 0).toStdString();
        EXPECT_TRUE(statusLine(w, 0).contains(" labels referenced. "));
        EXPECT_TRUE(go->isEnabled());
        const std::string listing = orvane::test::readText(t.path(base + ".txt"));
        ASSERT_FALSE(listing.empty());

        TempDir cliOut;
        std::string a0 = "nes-orvane-cli", a1 = "disassemble", a2 = game, a3 = "--out-dir",
                    a4 = cliOut.dir();
        char *argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data()};
        ASSERT_EQ(orvane::cli::run(5, argv), 0);
        EXPECT_EQ(orvane::test::readText(cliOut.path(base + ".txt")), listing) << base;
    }
    get<QPushButton>(w, "cmdStatusHeight")->click();
    EXPECT_EQ(statusLine(w, 7).left(9), "Complete.");
    EXPECT_EQ(statusLine(w, 6), "Writing output file");
}

TEST_F(Fixture, WindowsStyleFieldRules) {
    w.workspace().pathStyle = PathStyle::Windows;
    struct Case {
        const char *field;
        const char *typed;
        const char *shown;
        bool red;
    };
    const Case cases[] = {
        {"txtInPathAndFln", "c:\\games\\smb.nes", "C:\\games\\smb.nes", false},
        {"txtInPathAndFln", "c:\\games\\\\smb.nes", "c:\\games\\\\smb.nes", true},
        {"txtInPathAndFln", "1:\\a.nes", "1:\\a.nes", true},
        {"txtOutPath", "d:", "D:\\", false},
        {"txtOutPath", "e:\\out", "E:\\out\\", false},
        {"txtOutPath", "c:/x", "C:/x", true},
    };
    for (const Case &c : cases) {
        auto *e = get<QLineEdit>(w, c.field);
        e->setText(c.typed);
        leave(e);
        EXPECT_EQ(e->text(), c.shown) << c.typed;
        EXPECT_EQ(e->palette().color(QPalette::Text) == QColor(204, 0, 0), c.red) << c.typed;
        QFocusEvent back(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(e, &back);
    }
    typeInto(in, "C:\\roms\\smb.nes");
    EXPECT_TRUE(go->isEnabled());
    get<QPushButton>(w, "cmdCopyToOutput")->click();
    EXPECT_EQ(outPath->text(), "C:\\roms\\");
    EXPECT_EQ(o.asmFileName, "smb");
}

TEST_F(Fixture, RefusedDisassemblyLeavesGoUsable) {
    typeInto(in, QString::fromStdString(t.path("missing.nes")));
    outPath->setText(QString::fromStdString(t.dir()));
    go->click();
    EXPECT_EQ(statusLine(w, 0), "Attempt failed: NES game not found.");
    EXPECT_TRUE(go->isEnabled());
}

TEST_F(Fixture, ModifyRefusesOversizedGamesAndMissingCopyChoices) {
    const std::string small = writeGame(t, "small.nes", 1);
    const std::string big =
        RomBuilder(9, 0).vectors(0x8000, 0x8000, 0x8000).write(t.path("big.nes"));
    // The header of the small game is read first, so a stale page count would let Modify pass.
    w.openGame(QString::fromStdString(small));
    sections->setCurrentIndex(1);
    typeInto(in, QString::fromStdString(big));
    sections->setCurrentIndex(2);
    EXPECT_EQ(statusLine(w, 0), "Gamesize too large to load: 9pages. Cannot modify.");
    EXPECT_EQ(sections->currentIndex(), 1);
    EXPECT_EQ(w.currentSection(), 1);

    // Both copy boxes off: silent refusal, "Copy to Output:" disabled.
    sections->setCurrentIndex(0);
    get<TriStateBox>(w, "chkCopyName")->click();
    get<TriStateBox>(w, "chkCopyPath")->click();
    typeInto(in, QString::fromStdString(small));
    const QString before = statusLine(w, 0);
    sections->setCurrentIndex(2);
    EXPECT_EQ(sections->currentIndex(), 0);
    EXPECT_EQ(w.currentSection(), 0);
    EXPECT_EQ(statusLine(w, 0), before);
    EXPECT_FALSE(get<QPushButton>(w, "cmdCopyToOutput")->isEnabled());

    // No usable input name: silent too.
    get<TriStateBox>(w, "chkCopyName")->click();
    in->clear();
    sections->setCurrentIndex(2);
    EXPECT_EQ(sections->currentIndex(), 0);
}

TEST_F(Fixture, CopyToOutputWithADirectoryResetsTheNames) {
    get<QLineEdit>(w, "txtOutAsmFln")->setText("keep");
    o.asmFileName = "keep";
    typeInto(in, "/roms/");
    auto *copy = get<QPushButton>(w, "cmdCopyToOutput");
    ASSERT_TRUE(copy->isEnabled());
    copy->click();
    EXPECT_EQ(outPath->text(), "/roms/");
    EXPECT_EQ(o.outPathText, "/roms/");
    for (const char *name : {"txtOutAsmFln", "txtOutBmpFln", "txtOutNesFln"})
        EXPECT_EQ(get<QLineEdit>(w, name)->text(), "outp") << name;
    EXPECT_EQ(o.asmFileName, "outp");

    // A file name: its base name goes to all three, its directory to the output path.
    typeInto(in, "/roms/game.old.nes");
    copy->click();
    EXPECT_EQ(outPath->text(), "/roms/");
    EXPECT_EQ(o.bmpFileName, "game.old");
    EXPECT_EQ(get<QLineEdit>(w, "txtOutNesFln")->text(), "game.old");

    // "Path" alone still copies the directory; names stay.
    get<TriStateBox>(w, "chkCopyName")->click();
    typeInto(in, "/other/x1.nes");
    copy->click();
    EXPECT_EQ(outPath->text(), "/other/");
    EXPECT_EQ(o.asmFileName, "game.old");
}

TEST_F(Fixture, CopyBoxesGreyTheAutoBoxAndSwitchTheButton) {
    auto *name = get<TriStateBox>(w, "chkCopyName");
    auto *path = get<TriStateBox>(w, "chkCopyPath");
    auto *autoCopy = get<TriStateBox>(w, "chkAutoCopy");
    auto *copy = get<QPushButton>(w, "cmdCopyToOutput");
    typeInto(in, "/roms/a.nes");
    EXPECT_TRUE(copy->isEnabled());
    name->click();
    EXPECT_EQ(autoCopy->state(), 1);
    path->click();
    EXPECT_EQ(o.valCopyName, 0);
    EXPECT_EQ(o.valCopyPath, 0);
    EXPECT_EQ(autoCopy->state(), 2);
    EXPECT_EQ(autoCopy->palette().color(QPalette::WindowText), test::greyText());
    EXPECT_EQ(o.valAutoCopy, 1);
    EXPECT_FALSE(copy->isEnabled());
    autoCopy->click(); // a click on the greyed box turns it off
    EXPECT_EQ(autoCopy->state(), 0);
    EXPECT_EQ(o.valAutoCopy, 0);
    autoCopy->click();
    EXPECT_EQ(autoCopy->state(), 2); // on again, but still greyed
    path->click();
    EXPECT_EQ(autoCopy->state(), 1);
    EXPECT_EQ(autoCopy->palette().color(QPalette::WindowText), test::plainText());
    EXPECT_TRUE(copy->isEnabled());
}

TEST_F(Fixture, LeavingFieldsAppliesTheirRules) {
    // Output directory: a final separator is added; an empty one shows red and stays empty.
    outPath->setText("/tmp/out");
    leave(outPath);
    EXPECT_EQ(outPath->text(), "/tmp/out/");
    EXPECT_EQ(o.outPathText, "/tmp/out/");
    outPath->setText("");
    leave(outPath);
    EXPECT_EQ(outPath->text(), "");
    EXPECT_EQ(outPath->palette().color(QPalette::Text), QColor(204, 0, 0));
    QFocusEvent in_(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(outPath, &in_);
    EXPECT_EQ(outPath->palette().color(QPalette::Text), test::plainText(QPalette::Text));

    // Switching to another application is no leaving.
    outPath->setText("/tmp/x");
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(outPath, &away);
    EXPECT_EQ(outPath->text(), "/tmp/x");

    in->setText("roms/a.nes");
    leave(in);
    EXPECT_EQ(in->palette().color(QPalette::Text), QColor(204, 0, 0));
    EXPECT_EQ(in->text(), "roms/a.nes");

    struct NameCase {
        const char *typed;
        const char *shown;
    };
    for (const NameCase &c : {NameCase{"  ", "outp"}, NameCase{"x", "outp"},
                              NameCase{"a/b", "outp"}, NameCase{" level 1 ", "level 1"}}) {
        auto *name = get<QLineEdit>(w, "txtOutBmpFln");
        name->setText(c.typed);
        leave(name);
        EXPECT_EQ(name->text(), c.shown) << c.typed;
        EXPECT_EQ(o.bmpFileName, c.shown);
    }
    for (const NameCase &c : {NameCase{"", ""}, NameCase{"t1", "txt"}, NameCase{" asm ", "asm"}}) {
        auto *ext = get<QLineEdit>(w, "txtAsmExt");
        ext->setText(c.typed);
        leave(ext);
        EXPECT_EQ(ext->text(), c.shown) << c.typed;
        EXPECT_EQ(o.asmFileExt, c.shown);
    }
}

TEST_F(Fixture, GameDialogAnalysesAndCopiesTheMenuDoesNotAnalyse) {
    const std::string game = writeGame(t, "pick.nes");
    QStringList filters;
    w.setFileChooser([&](const QString &, const QString &filter, const QString &) {
        filters << filter;
        return QString::fromStdString(game);
    });
    get<QPushButton>(w, "cmdOpenNesFile")->click();
    EXPECT_EQ(in->text().toStdString(), game);
    EXPECT_EQ(get<QLabel>(w, "lblDispPRG")->text(), "32k");
    EXPECT_EQ(get<QLineEdit>(w, "txtOutAsmFln")->text(), "pick");

    get<QLabel>(w, "lblDispPRG")->clear();
    w.findChild<QAction *>("mnuOpen")->trigger();
    EXPECT_EQ(get<QLabel>(w, "lblDispPRG")->text(), "");

    // A cancelled bitmap dialog changes nothing.
    w.setFileChooser([&](const QString &, const QString &filter, const QString &) {
        filters << filter;
        return QString();
    });
    bmp->setText("/pics/a.bmp");
    get<QPushButton>(w, "cmdOpenBmpFile")->click();
    EXPECT_EQ(bmp->text(), "/pics/a.bmp");
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(filters[0], "NES Games (*.nes);;All Files (*)");
    EXPECT_EQ(filters[2], "16-Color Bitmaps (*.bmp);;All Files (*)");
}

TEST_F(Fixture, UseLabelsGreysBranchToLabelsWithoutChangingIt) {
    auto *useLabels = get<TriStateBox>(w, "chkUseLabels");
    auto *branch = get<TriStateBox>(w, "chkBranchToLabels");
    auto *irq = get<TriStateBox>(w, "chkNoIrqVector");
    useLabels->click();
    EXPECT_EQ(o.UseLabels, 0);
    EXPECT_EQ(branch->state(), 2);
    EXPECT_EQ(branch->palette().color(QPalette::WindowText), test::greyText());
    EXPECT_EQ(o.BranchToLabels, 1);
    // IRQ box still applies while the trace is on; with both off it greys.
    irq->click();
    EXPECT_EQ(irq->state(), 1);
    get<TriStateBox>(w, "chkRunTrace")->click();
    EXPECT_EQ(o.RunTrace, 0);
    EXPECT_EQ(irq->state(), 2);
    EXPECT_EQ(o.NoIrqVector, 1);
    useLabels->click();
    EXPECT_EQ(branch->state(), 1);
    EXPECT_EQ(irq->state(), 1);
    EXPECT_EQ(branch->palette().color(QPalette::WindowText), test::plainText());
}

TEST_F(Fixture, OpAndDataBoxFollowsTheUsersDataChoice) {
    auto *box = get<TriStateBox>(w, "chkIncludeOpVal");
    o.dataWithOpCoreSet = 0;
    o.DataWithOp = 0;
    box->click();
    EXPECT_EQ(o.IncludeOpVal, 1);
    EXPECT_EQ(o.DataWithOp, 1);
    box->click();
    EXPECT_EQ(o.IncludeOpVal, 0);
    EXPECT_EQ(o.DataWithOp, 0);
    // Away from the Disassemble page the box is not the user's: nothing is stored.
    sections->setCurrentIndex(1);
    box->setState(1);
    EXPECT_EQ(o.IncludeOpVal, 0);
}

TEST_F(Fixture, HeaderWithoutIrqVectorTicksItsBox) {
    const std::string game = RomBuilder(2, 1).vectors(0x8000, 0x8000, 0).write(t.path("noirq.nes"));
    w.openGame(QString::fromStdString(game));
    EXPECT_EQ(o.NoIrqVector, 1);
    EXPECT_EQ(get<TriStateBox>(w, "chkNoIrqVector")->state(), 1);
}

TEST_F(Fixture, PageListsKeepOnlyTheirRange) {
    auto *asmPages = get<QComboBox>(w, "cboAsmMaxPages");
    asmPages->setCurrentIndex(16);
    emit asmPages->activated(16);
    EXPECT_EQ(asmPages->currentIndex(), 1);
    asmPages->setCurrentIndex(15);
    emit asmPages->activated(15);
    EXPECT_EQ(o.asmMaxPagesIndex, 15);

    auto *bmpPages = get<QComboBox>(w, "cboBmpMaxPages");
    bmpPages->setCurrentIndex(7); // a selection alone is no edit
    EXPECT_EQ(bmpPages->currentIndex(), 7);
    leave(bmpPages);
    EXPECT_EQ(bmpPages->currentIndex(), 0);
    EXPECT_EQ(o.bmpMaxPagesIndex, 0);
    typeInto(bmpPages->lineEdit(), "12"); // typed: 0-15 taken at once
    EXPECT_EQ(o.bmpMaxPagesIndex, 12);
    leave(bmpPages); // but only up to 6 when leaving
    EXPECT_EQ(bmpPages->currentIndex(), 12);
    EXPECT_EQ(o.bmpMaxPagesIndex, 12);
    bmpPages->setCurrentIndex(3);
    leave(bmpPages);
    EXPECT_EQ(o.bmpMaxPagesIndex, 3);
}

TEST_F(Fixture, ColourButtonsAndTypedColours) {
    auto *c1 = get<QComboBox>(w, "cboClr1");
    get<QPushButton>(w, "cmdPalRGB")->click();
    EXPECT_EQ(c1->currentIndex(), 9);
    EXPECT_EQ(get<QComboBox>(w, "cboClr0")->currentIndex(), 15);
    EXPECT_EQ(o.valClr3, 4);
    get<QPushButton>(w, "cmdDefaultColors")->click();
    EXPECT_EQ(o.valClr0, 8);
    EXPECT_EQ(o.valClr2, 11);
    EXPECT_EQ(o.valClrDivider, 5);
    c1->setCurrentIndex(12);
    emit c1->activated(12);
    EXPECT_EQ(o.valClr1, 12);
    c1->setEditText("purple-ish");
    leave(c1);
    EXPECT_EQ(c1->currentText(), "12 - Blue");
    // A change made elsewhere shows again on the next page change.
    o.valClr2 = 3;
    sections->setCurrentIndex(1);
    EXPECT_EQ(get<QComboBox>(w, "cboClr2")->currentIndex(), 3);
}

TEST_F(Fixture, AdvancedOptionsOpensModallyAndReturnsToThePreviousPage) {
    sections->setCurrentIndex(1);
    QString seen;
    QTimer::singleShot(0, [&] {
        QWidget *m = QApplication::activeModalWidget();
        ASSERT_NE(m, nullptr);
        seen = m->objectName();
        EXPECT_EQ(w.currentSection(), 3);
        // A change of a shared box there shows on the main window's box at once.
        m->findChild<QCheckBox *>("chkUseLabels")->click();
        EXPECT_EQ(o.UseLabels, 0);
        EXPECT_EQ(get<TriStateBox>(w, "chkUseLabels")->state(), 0);
        EXPECT_EQ(get<TriStateBox>(w, "chkBranchToLabels")->state(), 2);
        // Its "Help" opens the help window over it.
        QTimer::singleShot(0, [&] {
            QWidget *h = QApplication::activeModalWidget();
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->objectName(), "frmAbout");
            h->close();
        });
        m->findChild<QPushButton *>("cmdHelp")->click();
        m->close();
    });
    sections->setCurrentIndex(3);
    EXPECT_EQ(seen, "frmOptions");
    EXPECT_EQ(sections->currentIndex(), 1);
    EXPECT_EQ(w.currentSection(), 1);
    EXPECT_TRUE(get<QWidget>(w, "cntInsertOptions")->isVisibleTo(&w)); // laid out again
}

TEST_F(Fixture, ModifyOpensTheByteEditorForEightPagesAndNotForARefusedGame) {
    const std::string eight =
        RomBuilder(8, 0).vectors(0x8000, 0x8000, 0x8000).write(t.path("eight.nes"));
    typeInto(in, QString::fromStdString(eight));
    QString seen;
    QTimer::singleShot(0, [&] {
        QWidget *m = QApplication::activeModalWidget();
        ASSERT_NE(m, nullptr);
        seen = m->objectName();
        EXPECT_EQ(w.currentSection(), 2);
        m->close();
    });
    sections->setCurrentIndex(2);
    EXPECT_EQ(seen, "frmModify");
    EXPECT_EQ(sections->currentIndex(), 0);
    EXPECT_EQ(w.currentSection(), 0);
    EXPECT_TRUE(get<QWidget>(w, "tabMainRight")->isVisibleTo(&w));

    // No program pages: the loader refuses, its reason shows and no window opens.
    const std::string none = RomBuilder(0, 1).write(t.path("none.nes"));
    typeInto(in, QString::fromStdString(none));
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            opened = true;
            m->close();
        }
    });
    sections->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(sections->currentIndex(), 0);
    EXPECT_EQ(statusLine(w, 0), ".Nes file too small. No actions taken.");
}

TEST_F(Fixture, OutputPathGetsItsSeparatorBeforeGoRuns) {
    const std::string game = writeGame(t, "order.nes");
    w.openGame(QString::fromStdString(game));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    outPath->setFocus();
    ASSERT_TRUE(outPath->hasFocus());
    std::string dir = t.dir();
    dir.pop_back(); // typed without the final "/"
    typeInto(outPath, QString::fromStdString(dir));
    QTest::mouseClick(go, Qt::LeftButton);
    EXPECT_EQ(outPath->text().toStdString(), t.dir());
    EXPECT_FALSE(orvane::test::readText(t.path("order.txt")).empty())
        << statusLine(w, 0).toStdString();
}

TEST_F(Fixture, ExportMenuWritesTheSourceFolderAndVerifiesIt) {
    const std::string game = writeGame(t, "built.nes");
    w.openGame(QString::fromStdString(game));
    auto *exportAction = w.findChild<QAction *>("mnuExportSource");
    ASSERT_NE(exportAction, nullptr);
    exportAction->trigger();
    EXPECT_FALSE(orvane::test::readAll(t.path("built_src/built.s")).empty());
    EXPECT_FALSE(orvane::test::readAll(t.path("built_src/built.cfg")).empty());
    // 16 header bytes, two PRG pages and one CHR page.
    if (!findTool("ca65").empty() && !findTool("ld65").empty()) {
        EXPECT_EQ(statusLine(w, 0), "Verified: 40976 bytes identical.");
    }
    EXPECT_TRUE(go->isEnabled());
}

TEST_F(Fixture, CodeDataLogMenuAppliesToGoUntilAnotherGameIsOpened) {
    const std::string game = writeGame(t, "logged.nes");
    w.openGame(QString::fromStdString(game));
    // 32 KB PRG and 8 KB CHR: the reset routine's eight bytes logged as code.
    std::string log(40960, '\0');
    for (int k = 0; k < 8; ++k)
        log[static_cast<std::size_t>(k)] = 0x01;
    ASSERT_TRUE(writeNewFile(t.path("logged.cdl"), log));
    ASSERT_TRUE(writeNewFile(t.path("short.cdl"), std::string(10, '\1')));
    std::string chosen = t.path("logged.cdl");
    w.setFileChooser([&](const QString &, const QString &, const QString &) {
        return QString::fromStdString(chosen);
    });
    get<QAction>(w, "mnuCodeDataLog")->trigger();
    EXPECT_EQ(statusLine(w, 0), "Code/data log for Go and export: logged.cdl");
    go->click();
    const StatusLog &status = w.workspace().status;
    bool used = false;
    for (int k = 0; k < 8; ++k)
        used = used || status.line(k) == "Code/data log logged.cdl: 8 code bytes, 0 data bytes, "
                                         "32760 unseen.";
    EXPECT_TRUE(used);
    EXPECT_TRUE(statusLine(w, 0).startsWith("Complete. ")) << qPrintable(statusLine(w, 0));

    chosen = t.path("short.cdl");
    get<QAction>(w, "mnuCodeDataLog")->trigger();
    go->click();
    EXPECT_EQ(statusLine(w, 0), "Attempt failed: The code/data log has 10 bytes; this game needs "
                                "40960 (32768 PRG + 8192 CHR).");
    EXPECT_TRUE(go->isEnabled());

    w.openGame(QString::fromStdString(writeGame(t, "other.nes")));
    EXPECT_EQ(w.codeDataLog(), "");
    bool cleared = false;
    for (int k = 0; k < 8; ++k)
        cleared = cleared || status.line(k) == "Code/data log cleared.";
    EXPECT_TRUE(cleared);
}

TEST_F(Fixture, AllBanksBoxListsEveryBankOfAGameTheOneWindowListingRefuses) {
    // 16 pages of UxROM: over the one-window limit. The fixed bank calls $8000, where bank 5
    // holds a routine.
    const std::string game = RomBuilder(16, 0)
                                 .mapper(2)
                                 .fillPrg(0xFF)
                                 .prg(5 * 0x4000, {0xA9, 0x01, 0x60})
                                 .at(0xC000, {0x20, 0x00, 0x80, 0x4C, 0x03, 0xC0})
                                 .vectors(0xC000, 0xC000, 0xC000)
                                 .write(t.path("big.nes"));
    auto *box = get<TriStateBox>(w, "chkAllBanks");
    EXPECT_EQ(box->text(), "All Banks");
    EXPECT_EQ(box->state(), 0);
    w.openGame(QString::fromStdString(game));
    ASSERT_TRUE(go->isEnabled());
    go->click();
    EXPECT_EQ(statusLine(w, 0), "Gamesize too large: 16pages. No actions taken.");

    box->click();
    EXPECT_EQ(o.AllBanks, 1);
    go->click();
    EXPECT_TRUE(statusLine(w, 0).startsWith("Complete. ")) << statusLine(w, 0).toStdString();
    const std::string listing = orvane::test::readText(t.path("big.txt"));
    EXPECT_NE(listing.find("; Bank 0F at $C000\r\n"), std::string::npos);
    EXPECT_NE(listing.find("05:8000: LBL_05_8000: LDA #$01\r\n"), std::string::npos);
    EXPECT_NE(listing.find("JSR LBL_05_8000\r\n"), std::string::npos);

    TempDir cliOut;
    std::string a0 = "nes-orvane-cli", a1 = "disassemble", a2 = game, a3 = "--out-dir",
                a4 = cliOut.dir(), a5 = "--all-banks";
    char *argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data()};
    ASSERT_EQ(orvane::cli::run(6, argv), 0);
    EXPECT_EQ(orvane::test::readText(cliOut.path("big.txt")), listing);

    box->click();
    EXPECT_EQ(o.AllBanks, 0);
}
