// The graphics controls added to the main window (PNG choice, insert page, the CHR page viewer)
// driven through their controls.
#include "ui/ChrViewer.h"
#include "graphics/Palette.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FindControl.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace orvane;
using orvane::test::get;
using orvane::test::RomBuilder;
using orvane::test::TempDir;
using orvane::ui::ChrPageCanvas;
using orvane::ui::ChrViewer;
using orvane::ui::MainWindow;

namespace {

std::vector<std::uint8_t> pageOf(std::uint8_t seed) {
    std::vector<std::uint8_t> page(8192);
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<std::uint8_t>(i * seed + i / 512);
    return page;
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t> &v, std::size_t from) {
    return v.size() < from + 8192
               ? std::vector<std::uint8_t>()
               : std::vector<std::uint8_t>(v.begin() + static_cast<long>(from),
                                           v.begin() + static_cast<long>(from + 8192));
}

QRgb rgbOfColour(int c) {
    const BmpColour &b = kBmpColours[static_cast<std::size_t>(c)];
    return qRgb(b.red, b.green, b.blue);
}

struct ImageWindow : ::testing::Test {
    MainWindow w;
    TempDir t;
    std::string game = RomBuilder(1, 3)
                           .chr(0, 0, pageOf(3))
                           .chr(1, 0, pageOf(5))
                           .chr(2, 0, pageOf(7))
                           .write(t.path("g.nes"));
    ImageWindow() {
        w.show();
        w.openGame(QString::fromStdString(game));
        get<QTabBar>(w, "tabSections")->setCurrentIndex(1);
    }
};

} // namespace

TEST_F(ImageWindow, PngChoiceWritesPngFilesFromGo) {
    auto *png = get<QCheckBox>(w, "chkPng");
    EXPECT_EQ(png->parentWidget(), get<QWidget>(w, "cntOutBmpFln"));
    EXPECT_FALSE(png->isChecked());
    png->click();
    EXPECT_EQ(get<QLabel>(w, "lblBmpExt")->text(), "png");
    get<QPushButton>(w, "cmdGo")->click();
    for (const char *name : {"g_00.png", "g_01.png", "g_02.png"})
        EXPECT_TRUE(std::filesystem::exists(t.path(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(t.path("g_00.bmp")));
    png->click();
    EXPECT_EQ(get<QLabel>(w, "lblBmpExt")->text(), "bmp");
    get<QPushButton>(w, "cmdGo")->click();
    EXPECT_TRUE(std::filesystem::exists(t.path("g_00.bmp")));
}

TEST_F(ImageWindow, InsertPageListFollowsTheGameAndChoosesThePageWritten) {
    get<QPushButton>(w, "cmdGo")->click(); // g_00.bmp .. g_02.bmp
    get<QRadioButton>(w, "optInsertGraphics")->click();
    auto *pages = get<QComboBox>(w, "cboInsertPage");
    EXPECT_TRUE(pages->isVisible());
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->currentIndex(), 0);

    get<QLineEdit>(w, "txtInBmpPathAndFln")->setText(QString::fromStdString(t.path("g_00.bmp")));
    pages->setCurrentIndex(2);
    emit pages->activated(2);
    get<QPushButton>(w, "cmdGo")->click();
    const auto after = orvane::test::readAll(game);
    const std::size_t chr = 16 + 16384;
    EXPECT_EQ(slice(after, chr), pageOf(3));
    EXPECT_EQ(slice(after, chr + 8192), pageOf(5));
    EXPECT_EQ(slice(after, chr + 2 * 8192), pageOf(3)); // page 0's picture in page 2

    w.openGame(QString::fromStdString(RomBuilder(1, 0).write(t.path("none.nes"))));
    EXPECT_EQ(pages->count(), 1);
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(ImageWindow, ViewerShowsThePagesInTheChosenColoursAndFollowsTheGame) {
    get<QPushButton>(w, "cmdViewChr")->click();
    auto *viewer = w.findChild<ChrViewer *>("frmChrViewer");
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal());
    auto *canvas = get<ChrPageCanvas>(*viewer, "picChrPages");
    ASSERT_EQ(viewer->pages().pages.size(), 3u);
    EXPECT_EQ(canvas->width(), 512);

    // Tile 0 of page 0 starts with byte 0, row 0 low and high planes zero: value 0 at (0, 0).
    const QPoint first(0, 18); // below the page's caption line
    QImage shot = canvas->grab().toImage();
    EXPECT_EQ(shot.pixel(first), rgbOfColour(w.workspace().options.valClr0));
    EXPECT_EQ(shot.pixel(first + QPoint(1, 1)), rgbOfColour(w.workspace().options.valClr0));
    auto *clr0 = get<QComboBox>(w, "cboClr0");
    clr0->setCurrentIndex(12);
    emit clr0->activated(12);
    QApplication::processEvents();
    EXPECT_EQ(w.workspace().options.valClr0, 12);
    shot = canvas->grab().toImage();
    EXPECT_EQ(shot.pixel(first), rgbOfColour(12));

    EXPECT_EQ(canvas->describe(first + QPoint(2 * 136, 2 * 8)).toStdString(),
              "Page 0, tile $111, file offset $005120");
    const QPointF at(first + QPoint(2 * 8, 0));
    QMouseEvent hover(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &hover);
    EXPECT_EQ(get<QLabel>(*viewer, "lblViewerTile")->text(),
              "Page 0, tile $001, file offset $004020");

    get<QRadioButton>(*viewer, "optViewScale3")->click();
    EXPECT_EQ(canvas->width(), 768);
    EXPECT_EQ(canvas->describe(first + QPoint(3 * 8, 0)).toStdString(),
              "Page 0, tile $001, file offset $004020");

    w.openGame(QString::fromStdString(RomBuilder(2, 0).write(t.path("none.nes"))));
    EXPECT_TRUE(viewer->pages().pages.empty());
    auto *message = get<QLabel>(*viewer, "lblViewerMessage");
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), "Nothing to show: the game has no CHR pages.");
    w.openGame(QString::fromStdString(RomBuilder(4, 0).write(t.path("big.nes"))));
    ASSERT_EQ(viewer->pages().pages.size(), 1u);
    EXPECT_EQ(viewer->pages().pages[0].number, -1);
    EXPECT_FALSE(message->isVisible());
}

TEST_F(ImageWindow, ViewerShowsWhatAnInsertionWrote) {
    get<QPushButton>(w, "cmdGo")->click();
    get<QPushButton>(w, "cmdViewChr")->click();
    auto *viewer = w.findChild<ChrViewer *>("frmChrViewer");
    ASSERT_NE(viewer, nullptr);
    const std::vector<std::uint8_t> page2Before = viewer->pages().pages[2].nes;
    get<QRadioButton>(w, "optInsertGraphics")->click();
    get<QLineEdit>(w, "txtInBmpPathAndFln")->setText(QString::fromStdString(t.path("g_00.bmp")));
    auto *pages = get<QComboBox>(w, "cboInsertPage");
    pages->setCurrentIndex(2);
    emit pages->activated(2);
    get<QPushButton>(w, "cmdGo")->click();
    EXPECT_NE(viewer->pages().pages[2].nes, page2Before);
    EXPECT_EQ(viewer->pages().pages[2].nes, viewer->pages().pages[0].nes);
}
