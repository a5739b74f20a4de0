// The Analysis page with the cleaning dialog, the help window, and the graphics jobs from Go.
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FindControl.h"
#include "ui/CleanDialog.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace orvane;
using orvane::test::readAll;
using orvane::test::RomBuilder;
using orvane::test::TempDir;
using orvane::ui::MainWindow;

namespace {

using orvane::test::get;

// Runs `act` on the next modal window once it is shown; returns its objectName through `seen`.
void onNextModal(std::function<void(QWidget &)> act, QString *seen = nullptr) {
    // Queue this before the call that opens the modal window; the zero-delay shot then runs inside
    // that window's event loop. `act` must close the window for that call to return. If no modal
    // window is found, a failure is recorded and nothing else happens.
    QTimer::singleShot(0, [act, seen] {
        QWidget *m = QApplication::activeModalWidget();
        if (!m) {
            ADD_FAILURE() << "no modal window";
            return;
        }
        if (seen) *seen = m->objectName();
        act(*m);
    });
}

// First status line, where cleaning posts its result.
QString status0(MainWindow &w) {
    return get<QLabel>(w, "lblStatus0")->text();
}

struct Analysis : ::testing::Test {
    MainWindow w;
    TempDir t;
    QPushButton *clean = get<QPushButton>(w, "cmdClean");

    // Writes a two-PRG, one-CHR game with header bytes 6 and 7, NMI $C000, Reset $C004 and IRQ 0,
    // then any extra header bytes from `more`, and 0x78 as the first PRG byte. Every call writes
    // g.nes again, replacing the last game.
    std::string game(std::uint8_t b6, std::uint8_t b7,
                     std::initializer_list<std::pair<int, int>> more = {}) {
        RomBuilder b(2, 1);
        b.headerByte(6, b6).headerByte(7, b7).vectors(0xC000, 0xC004, 0);
        for (auto [i, v] : more)
            b.headerByte(i, static_cast<std::uint8_t>(v));
        b.prg(0, {0x78});
        return b.write(t.path("g.nes"));
    }
    // Choosing page 0 and then page 1 always changes the page, so the analysis runs even if page 1
    // was already showing.
    void pickAnalysis(const std::string &path) {
        get<QLineEdit>(w, "txtInPathAndFln")->setText(QString::fromStdString(path));
        auto *right = get<QTabWidget>(w, "tabMainRight");
        right->setCurrentIndex(0);
        right->setCurrentIndex(1); // choosing the page analyses
    }
    QString shown(const char *name) { return get<QLabel>(w, name)->text(); }
};

} // namespace

TEST_F(Analysis, TollbeckSignatureIsCleanedWithoutAsking) {
    // Under the iNES layout the mapper is byte 7's high nibble over byte 6's: 0x54 and 0x10 give
    // 0x51, which is 81. Bytes 8 to 15 carry the signature.
    const std::string g = game(0x10, 0x54,
                               {{8, 0x6F},
                                {9, 0x6C},
                                {10, 0x6C},
                                {11, 0x62},
                                {12, 0x65},
                                {13, 0x63},
                                {14, 0x6B},
                                {15, 0x21}});
    pickAnalysis(g);
    EXPECT_EQ(shown("lblDispMapper"), "81");
    EXPECT_EQ(shown("lblDispMapperSupported"), "(Not Supported)");
    EXPECT_EQ(shown("lblDispPRG"), "32k");
    EXPECT_EQ(shown("lblDispCHR"), "8k");
    EXPECT_EQ(shown("lblDispEmbedded"), "");
    EXPECT_EQ(shown("lblDispDirty"), "Y");
    EXPECT_EQ(shown("lblDispNMIVector"), "$C000");
    EXPECT_EQ(shown("lblDispResetVector"), "$C004");
    EXPECT_EQ(shown("lblDispIRQVector"), "$0000");
    ASSERT_TRUE(clean->isEnabled());
    clean->click();
    // No dialog opens here. Bytes 7 to 15 are zeroed and byte 6 keeps its 0x10, so the mapper
    // becomes 0x01, which is 1.
    EXPECT_EQ(status0(w), "Cleaning complete. Mapper changed to 1.");
    const auto bytes = readAll(g);
    EXPECT_EQ(bytes[6], 0x10);
    for (int i = 7; i <= 15; ++i)
        EXPECT_EQ(bytes[static_cast<size_t>(i)], 0) << i;
    // Byte 16, the first PRG byte, is untouched, so cleaning writes only inside the 16-byte
    // header.
    EXPECT_EQ(bytes[16], 0x78);
    EXPECT_EQ(shown("lblDispMapper"), "1");
    EXPECT_EQ(shown("lblDispDirty"), "N");
    EXPECT_FALSE(clean->isEnabled());
}

TEST_F(Analysis, CleanIsEnabledOnlyForADirtyHeaderAndOffAfterAPathChange) {
    // 0x40 in byte 7 alone gives mapper 64 with a clean header, so Clean stays off.
    pickAnalysis(game(0x00, 0x40));
    EXPECT_EQ(shown("lblDispMapper"), "64");
    EXPECT_EQ(shown("lblDispDirty"), "N");
    EXPECT_FALSE(clean->isEnabled());
    // game() reuses the g.nes path. Clearing the field first makes the next setText a real change
    // of text.
    get<QLineEdit>(w, "txtInPathAndFln")->setText("");
    pickAnalysis(game(0x00, 0x00, {{12, 0xFF}}));
    get<QPushButton>(w, "cmdAnalyse")->click();
    EXPECT_EQ(shown("lblDispDirty"), "Y");
    EXPECT_TRUE(clean->isEnabled());
    // After trimming, the trailing blank still names the same file, yet any edit of the path turns
    // Clean off.
    get<QLineEdit>(w, "txtInPathAndFln")->setText(QString::fromStdString(t.path("g.nes ")));
    EXPECT_FALSE(clean->isEnabled());
    EXPECT_EQ(shown("lblDispDirty"), "Y"); // the labels keep their values
}

TEST_F(Analysis, TooSmallFileIsReported) {
    // Ten bytes is shorter than the 16-byte header, so the analysis fails and the mapper label
    // stays empty.
    const std::string g = RomBuilder(2, 1).truncateTo(10).write(t.path("tiny.nes"));
    pickAnalysis(g);
    EXPECT_EQ(status0(w), "Analysis failed: File too small.");
    EXPECT_EQ(shown("lblDispMapper"), "");
}

TEST_F(Analysis, UnknownByte7JunkAsksAndEachChoiceDoesItsPart) {
    // `act` drives the cleaning dialog. b6 and b7 are the header bytes expected afterwards.
    // `message` is the status expected, or empty when the status must keep "before".
    struct Case {
        const char *what;
        std::function<void(QWidget &)> act;
        std::uint8_t b6, b7;
        const char *message; // "" = nothing posted
    };
    // Strip clears byte 7's 0x41 to 0, leaving mapper 1 from byte 6. Manual 66 is 0x42: the 4 goes
    // to byte 7 as 0x40 and the 2 to byte 6's high nibble as 0x20. Cancel and closing keep 0x10
    // and 0x41.
    const Case cases[] = {
        {"strip", [](QWidget &d) { get<QPushButton>(d, "cmdContinue")->click(); }, 0x10, 0x00,
         "Cleaning complete. Mapper changed to 1."},
        {"manual 66",
         [](QWidget &d) {
             get<QRadioButton>(d, "optSetManual")->click();
             auto *box = get<QLineEdit>(d, "txtUserDefinedMapper");
             box->clear();
             QTest::keyClicks(box, "66");
             get<QPushButton>(d, "cmdContinue")->click();
         },
         0x20, 0x40, "Cleaning complete. Mapper changed to 66."},
        {"cancel", [](QWidget &d) { get<QPushButton>(d, "cmdCancel")->click(); }, 0x10, 0x41, ""},
        {"close button", [](QWidget &d) { d.close(); }, 0x10, 0x41, ""},
    };
    for (const Case &c : cases) {
        // Byte 7's low nibble 1 makes the dialog ask. Byte 13 is set to 0x7F so that its clearing
        // shows whether cleaning ran.
        const std::string g = game(0x10, 0x41, {{13, 0x7F}});
        pickAnalysis(g);
        ASSERT_TRUE(clean->isEnabled()) << c.what;
        // Posting "before" lets a case that cleans nothing be told apart on the status line.
        w.workspace().updateStatus("before");
        QString seen;
        onNextModal(c.act, &seen);
        clean->click();
        EXPECT_EQ(seen, "frmClean") << c.what;
        const auto bytes = readAll(g);
        EXPECT_EQ(bytes[6], c.b6) << c.what;
        EXPECT_EQ(bytes[7], c.b7) << c.what;
        // When a message is expected, cleaning ran and byte 13 is zeroed; otherwise it keeps 0x7F.
        EXPECT_EQ(bytes[13], *c.message ? 0 : 0x7F) << c.what;
        EXPECT_EQ(status0(w), *c.message ? QString(c.message) : QString("before")) << c.what;
    }
}

TEST(CleanDialog, OpensOnStripAndKeepsOnlyANumber) {
    // Built from byte 7 value 0x41 with no parent. Strip is the default, and the label predicts
    // mapper 1.
    orvane::ui::CleanDialog d(0x41, nullptr);
    EXPECT_EQ(d.windowTitle(), "Verify Clean Header");
    EXPECT_TRUE(get<QRadioButton>(d, "optStripByte7")->isChecked());
    EXPECT_EQ(get<QLabel>(d, "lblWillBecome")->text(), "Will become mapper 1");
    EXPECT_TRUE(get<QLabel>(d, "Label1")->text().startsWith("Warning: The second half of byte 7"));
    auto *box = get<QLineEdit>(d, "txtUserDefinedMapper");
    EXPECT_EQ(box->text(), "0");
    box->clear();
    // Typed keys keep only digits, so "12abc" becomes "12".
    QTest::keyClicks(box, "12abc");
    EXPECT_EQ(box->text(), "12");
    // Set directly, a value that is not a number shows as "0".
    box->setText("x");
    EXPECT_EQ(box->text(), "0");
    // A mapper that does not fit the header keeps the dialog open.
    get<QRadioButton>(d, "optSetManual")->click();
    // 300 is past 255, the most the two header nibbles can hold, so Continue is refused with a
    // reason and the dialog stays open.
    box->setText("300");
    // The dialog is shown so that isVisible can tell whether Continue closed it.
    d.show();
    get<QPushButton>(d, "cmdContinue")->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(get<QLabel>(d, "lblRefusal")->text().isEmpty());
    // "2.5" is taken as a number. Continue closes the dialog and records a manual clean with the
    // rounded mapper.
    box->setText("2.5");
    get<QPushButton>(d, "cmdContinue")->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.model().choice().cleanType, 2);
    EXPECT_EQ(d.model().choice().mapper, 2); // half to even
}

TEST(HelpWindow, OpensOnCommentsEachTimeBesideTheMainWindow) {
    MainWindow w;
    // A known position, so the help window's place can be checked against the main window's frame.
    w.move(0, 40);
    w.show();
    for (int round = 0; round < 2; ++round) {
        QString seen;
        onNextModal(
            [&](QWidget &h) {
                EXPECT_EQ(h.windowTitle(), "About");
                // Six pixels right of the main window's frame, at the same top.
                EXPECT_EQ(h.pos(), QPoint(w.frameGeometry().left() + 6, w.frameGeometry().top()));
                auto *desc = get<QLabel>(h, "lblDesc");
                // Each round, even after the first switched to What Now, must open again on
                // Comments.
                EXPECT_TRUE(get<QRadioButton>(h, "optComments")->isChecked());
                EXPECT_TRUE(desc->text().startsWith("Comments tell when a program"));
                get<QRadioButton>(h, "optWhatNow")->click();
                EXPECT_TRUE(desc->text().startsWith("How you can help:"));
                // The longest text fits the description area.
                EXPECT_LE(desc->heightForWidth(desc->width()), desc->height());
                get<QPushButton>(h, "cmdReturn")->click();
            },
            &seen);
        w.findChild<QAction *>("mnuGeneral")->trigger();
        EXPECT_EQ(seen, "frmAbout");
    }
    // The first ten topics and their order are fixed; any later topics come after them.
    const QStringList expected = {"Comments",           "Vectors",         "Trace Disassemble",
                                  "Linear Disassemble", "Spacing",         "Limitations",
                                  "Inserting Graphics", "Special Address", "Cleaning Headers",
                                  "What Now?"};
    // The first version's topics, in their order; later topics follow them.
    EXPECT_EQ(orvane::ui::HelpWindow::topics().mid(0, expected.size()), expected);
}

TEST(GraphicsFromGo, ExtractThenInsertRoundTrips) {
    TempDir t;
    // One CHR page: tile 0 all value 1, tile 1 all value 3.
    std::vector<std::uint8_t> tiles(32, 0);
    // NES tiles are 16 bytes, with the low plane in bytes 0 to 7 and the high plane in bytes 8 to
    // 15. Tile 0's low plane alone gives every pixel 1; bytes 16 to 31 fill both planes of tile 1,
    // giving 3.
    for (int i = 0; i < 8; ++i)
        tiles[static_cast<size_t>(i)] = 0xFF;
    for (int i = 16; i < 32; ++i)
        tiles[static_cast<size_t>(i)] = 0xFF;
    // One 16 KB PRG bank and one CHR bank, with the tiles at the start of the CHR.
    const std::string g =
        RomBuilder(1, 1).chr(0, 0, tiles).vectors(0xC000, 0xC000, 0xC000).write(t.path("gfx.nes"));

    MainWindow w;
    w.openGame(QString::fromStdString(g));
    get<QTabBar>(w, "tabSections")->setCurrentIndex(1);
    get<QRadioButton>(w, "optExtractGraphics")->click();
    auto *go = get<QPushButton>(w, "cmdGo");
    ASSERT_TRUE(go->isEnabled());
    go->click();
    // Extraction writes the bitmap beside the game, named after it with "_00".
    const std::string bmp = t.path("gfx_00.bmp");
    ASSERT_FALSE(readAll(bmp).empty()) << status0(w).toStdString();

    // Blank the game's CHR, then insert the bitmap back.
    std::vector<std::uint8_t> image = readAll(g);
    // The CHR starts after the 16-byte header and the single 16384-byte PRG bank.
    const size_t chr = 16 + 16384;
    const std::vector<std::uint8_t> original(image.begin() + chr, image.end());
    { RomBuilder(1, 1).vectors(0xC000, 0xC000, 0xC000).write(g); }
    get<QRadioButton>(w, "optInsertGraphics")->click();
    // Insert mode with an empty bitmap field keeps Go off.
    EXPECT_FALSE(go->isEnabled()); // no bitmap yet
    get<QLineEdit>(w, "txtInBmpPathAndFln")->setText(QString::fromStdString(bmp));
    ASSERT_TRUE(go->isEnabled());
    go->click();
    image = readAll(g);
    // After insertion, the CHR region must match the extracted original byte for byte.
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + chr, image.end()), original)
        << status0(w).toStdString();
}
