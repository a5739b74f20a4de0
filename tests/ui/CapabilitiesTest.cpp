// The capabilities added after the first version, reached from the window and explained in it:
// label files, help topics, tooltips, dialogs that start at the game, the CHR viewer's size,
// colour swatches, Enter in the byte editor's address box.
#include "ui/ByteEditorWindow.h"
#include "ui/ChrViewer.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"
#include "ui/OptionsWindow.h"

#include "app/Cli.h"
#include "core/FileIo.h"
#include "engine/Engine.h"
#include "graphics/Palette.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FindControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

using namespace orvane;
using orvane::test::get;
using orvane::test::RomBuilder;
using orvane::test::TempDir;
using orvane::ui::MainWindow;

namespace {

// Reset at $8000 calls $8010 and loops; two CHR pages.
std::string writeGame(const TempDir &t, const std::string &name) {
    return RomBuilder(2, 2)
        .at(0x8000, {0x20, 0x10, 0x80, 0x4C, 0x03, 0x80})
        .at(0x8010, {0xA9, 0x00, 0x8D, 0x00, 0x20, 0x60})
        .vectors(0x8000, 0x8000, 0x8000)
        .write(t.path(name));
}

std::vector<std::string> cliRun(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    EXPECT_EQ(cli::run(static_cast<int>(argv.size()), argv.data()), 0);
    return args;
}

struct Capabilities : ::testing::Test {
    MainWindow w;
    TempDir t;
    QLineEdit *outPath = get<QLineEdit>(w, "txtOutPath");

    // Answers the next modal dialog with `act`.
    static void onNextModal(std::function<void(QWidget &)> act) {
        QTimer::singleShot(0, [act] {
            if (QWidget *m = QApplication::activeModalWidget()) act(*m);
        });
    }
};

} // namespace

TEST_F(Capabilities, LabelFilesComeInAndGoOutAsTheCommandLineWritesThem) {
    const std::string game = writeGame(t, "named.nes");
    w.openGame(QString::fromStdString(game));
    TempDir gui;
    outPath->setText(QString::fromStdString(gui.dir()));
    ASSERT_TRUE(writeNewFile(t.path("in.nl"), "$8010#InitPpu#clears the PPU\n"));
    w.setFileChooser([&](const QString &caption, const QString &filter, const QString &) {
        EXPECT_EQ(caption, "Import Labels");
        EXPECT_TRUE(filter.contains("*.nl") && filter.contains("*.mlb") &&
                    filter.contains("*.dbg"));
        return QString::fromStdString(t.path("in.nl"));
    });
    get<QAction>(w, "mnuImportLabels")->trigger();
    get<QPushButton>(w, "cmdGo")->click();
    const std::string listing = test::readText(gui.path("named.txt"));
    EXPECT_NE(listing.find("JSR InitPpu"), std::string::npos) << listing;

    struct Case {
        const char *option, *format;
    } cases[] = {{"optLabelsNl", "nl"}, {"optLabelsMlb", "mlb"}};
    for (const Case &c : cases) {
        TempDir guiOut, cliOut;
        outPath->setText(QString::fromStdString(guiOut.dir()));
        bool asked = false;
        onNextModal([&](QWidget &d) {
            asked = d.objectName() == "frmExportLabels";
            get<QRadioButton>(d, c.option)->click();
            get<QPushButton>(d, "cmdWriteLabels")->click();
        });
        get<QAction>(w, "mnuExportLabels")->trigger();
        ASSERT_TRUE(asked) << c.option;
        EXPECT_TRUE(get<QLabel>(w, "lblStatus0")->text().startsWith("Complete. "))
            << get<QLabel>(w, "lblStatus0")->text().toStdString();
        cliRun({"nes-orvane-cli", "labels", game, "--out-dir", cliOut.dir(), "--labels",
                t.path("in.nl"), "--format", c.format});
        const std::set<std::string> files = test::filesIn(cliOut.dir());
        EXPECT_FALSE(files.empty()) << c.format;
        EXPECT_EQ(test::filesIn(guiOut.dir()), files) << c.format;
        for (const std::string &f : files)
            EXPECT_EQ(test::readText(guiOut.path(f)), test::readText(cliOut.path(f))) << f;
        if (c.format == std::string("nl")) {
            EXPECT_NE(test::readText(guiOut.path("named.nes.0.nl")).find("InitPpu"),
                      std::string::npos);
        }
    }

    // Cancelling the format question writes nothing.
    onNextModal([](QWidget &d) { get<QPushButton>(d, "cmdCancelLabels")->click(); });
    const long posted = w.workspace().status.posted();
    get<QAction>(w, "mnuExportLabels")->trigger();
    EXPECT_EQ(w.workspace().status.posted(), posted);
}

TEST_F(Capabilities, HelpExplainsTheLaterCapabilitiesAndItsLimitationsAreTrue) {
    const QStringList topics = ui::HelpWindow::topics();
    struct Topic {
        const char *caption, *mentions;
    } wanted[] = {
        {"Whole ROM (All Banks)", "All Banks"},
        {"Code/Data Logs and Labels", "Import Labels"},
        {"Buildable Source", "ca65"},
        {"PNG and CHR Pages", "CHR Page:"},
        {"Keep Reachable Code", "Keep Reachable Code"},
        {"Undo and Patches", "Undo Last Change"},
    };
    for (const Topic &t : wanted) {
        const int i = static_cast<int>(topics.indexOf(t.caption));
        ASSERT_GE(i, 0) << t.caption;
        EXPECT_TRUE(ui::HelpWindow::topicText(i).contains(t.mentions)) << t.caption;
    }
    const QString limits =
        ui::HelpWindow::topicText(static_cast<int>(topics.indexOf("Limitations")));
    EXPECT_FALSE(limits.contains("works only with mapper 0 and mapper 3"));
    EXPECT_FALSE(limits.contains("SMB1")); // a claim about one game nobody can check here
    EXPECT_TRUE(limits.contains("All Banks"));

    // Every topic has its own button in the window, and the list scrolls.
    ui::HelpWindow h(&w);
    for (const QString &caption : topics) {
        bool found = false;
        for (QRadioButton *b : h.findChildren<QRadioButton *>())
            found = found || b->text() == caption;
        EXPECT_TRUE(found) << caption.toStdString();
    }
    EXPECT_TRUE(get<QScrollArea>(h, "cntTopics")->isAncestorOf(get<QWidget>(h, "optReachability")));
}

TEST_F(Capabilities, LaterControlsAndEveryMenuItemSayWhatTheyDo) {
    for (const char *name :
         {"chkAllBanks", "chkPng", "cboInsertPage", "cmdViewChr", "cmdStatusLog", "lblInsertPage"})
        EXPECT_GT(get<QWidget>(w, name)->toolTip().size(), 20) << name;
    // What the jobs write is named.
    EXPECT_TRUE(get<QWidget>(w, "chkPng")->toolTip().contains(".png"));
    EXPECT_TRUE(get<QWidget>(w, "chkAllBanks")->toolTip().contains("listing"));
    for (QMenu *m : w.menuBar()->findChildren<QMenu *>()) {
        if (!m->objectName().startsWith("mnu")) continue; // the bar's own overflow menu
        EXPECT_TRUE(m->toolTipsVisible()) << m->objectName().toStdString();
        for (QAction *a : m->actions())
            if (!a->isSeparator()) {
                EXPECT_NE(a->toolTip(), QString(a->text()).remove('&'))
                    << a->objectName().toStdString();
            }
    }
    EXPECT_TRUE(get<QAction>(w, "mnuExportLabels")->toolTip().contains(".nl"));
    EXPECT_TRUE(get<QAction>(w, "mnuExportSource")->toolTip().contains("Makefile"));

    ui::OptionsWindow options(w.workspace(), &w);
    EXPECT_TRUE(get<QWidget>(options, "chkReachabilityFirst")->toolTip().contains("trace"));
}

TEST_F(Capabilities, OpenDialogsStartInTheGamesFolder) {
    TempDir other;
    const std::string game = writeGame(t, "g.nes");
    const QString folder = QFileInfo(QString::fromStdString(game)).absolutePath();
    std::vector<std::pair<QString, QString>> asked; // caption, start
    w.setFileChooser([&](const QString &caption, const QString &, const QString &start) {
        asked.emplace_back(caption, start);
        return QString();
    });
    get<QPushButton>(w, "cmdOpenNesFile")->click(); // no game yet: no folder
    w.openGame(QString::fromStdString(game));
    get<QPushButton>(w, "cmdOpenNesFile")->click();
    get<QAction>(w, "mnuCodeDataLog")->trigger();
    get<QAction>(w, "mnuImportLabels")->trigger();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].second, "");
    for (std::size_t i = 1; i < asked.size(); ++i)
        EXPECT_EQ(asked[i].second, folder) << asked[i].first.toStdString();
}

TEST_F(Capabilities, TheChrViewerIsAsWideAsItsPagesAtEachZoom) {
    w.openGame(QString::fromStdString(writeGame(t, "g.nes")));
    ui::ChrViewer viewer(w.workspace(), &w);
    viewer.show();
    auto *scroll = get<QScrollArea>(viewer, "cntChrPages");
    int before = 0;
    for (int scale : {2, 3, 2}) {
        viewer.setScale(scale);
        QApplication::processEvents();
        // Pages as wide as the screen allows show whole across.
        if (256 * scale + 100 < viewer.screen()->availableGeometry().width()) {
            EXPECT_GE(scroll->viewport()->width(), 256 * scale) << scale;
        }
        // One page shows whole, above the next.
        EXPECT_GE(scroll->viewport()->height(), 128 * scale) << scale;
        if (before) {
            EXPECT_EQ(viewer.width() > before, scale == 3) << scale;
        }
        before = viewer.width();
    }
}

TEST_F(Capabilities, ColourListsShowASwatchOfEachColour) {
    ui::OptionsWindow options(w.workspace(), &w);
    for (QComboBox *list :
         {get<QComboBox>(w, "cboClr0"), get<QComboBox>(w, "cboClr3"),
          get<QComboBox>(options, "cboClr1"), get<QComboBox>(options, "cboClrDivider")}) {
        ASSERT_EQ(list->count(), 16);
        for (int i = 0; i < 16; ++i) {
            const QImage swatch = list->itemIcon(i).pixmap(16, 16).toImage();
            ASSERT_FALSE(swatch.isNull()) << i;
            const BmpColour &c = kBmpColours[static_cast<std::size_t>(i)];
            EXPECT_EQ(swatch.pixelColor(8, 8), QColor(c.red, c.green, c.blue))
                << list->objectName().toStdString() << " " << i;
        }
    }
}

TEST_F(Capabilities, EnterInTheAddressBoxListsFromIt) {
    Workspace ws;
    Engine eng;
    ws.txtInPathAndFln = writeGame(t, "g.nes");
    ui::ByteEditorWindow editor(ws, eng, &w);
    ASSERT_TRUE(editor.loaded());
    auto *start = get<QLineEdit>(editor, "txtStartPos");
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, "8010");
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(get<QLabel>(editor, "lblPos0")->text(), "8010");
    EXPECT_EQ(get<QLabel>(editor, "txtListInstr")->text(), "LDA #$00");
    // An address "List" refuses lists nothing.
    start->selectAll();
    QTest::keyClicks(start, "7FFF");
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(get<QLabel>(editor, "lblPos0")->text(), "8010");
}
