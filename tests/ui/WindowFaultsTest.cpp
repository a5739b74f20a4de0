// Faults met using the window: unreadable byte boxes in a dark theme, Return running Go with
// a field's old text, status lines lost beyond the panel, a log dropped by cancelling.
#include "ui/ByteEditorWindow.h"
#include "ui/MainWindow.h"
#include "ui/StatusLogWindow.h"
#include "ui/TriStateBox.h"

#include "core/FileIo.h"
#include "engine/Engine.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FindControl.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;
using orvane::test::get;
using orvane::test::RomBuilder;
using orvane::test::TempDir;
using orvane::ui::MainWindow;

namespace {

std::string writeGame(const TempDir &t, const std::string &name) {
    return RomBuilder(2, 1)
        .at(0x8000, {0xA9, 0x00, 0x8D, 0x00, 0x20, 0x4C, 0x05, 0x80})
        .vectors(0x8000, 0x8000, 0x8000)
        .write(t.path(name));
}

// 16 pages of UxROM, over the one-window limit; the fixed bank calls into bank 5.
std::string writeBankedGame(const TempDir &t, const std::string &name) {
    return RomBuilder(16, 0)
        .mapper(2)
        .fillPrg(0xFF)
        .prg(5 * 0x4000, {0xA9, 0x01, 0x60})
        .at(0xC000, {0x20, 0x00, 0x80, 0x4C, 0x03, 0xC0})
        .vectors(0xC000, 0xC000, 0xC000)
        .write(t.path(name));
}

bool exists(const std::string &path) {
    return QFileInfo::exists(QString::fromStdString(path));
}

// WCAG contrast ratio of two colours.
double contrast(const QColor &a, const QColor &b) {
    auto lum = [](const QColor &c) {
        auto ch = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(QPalette::Active, role, QColor(0xE7, 0xE7, 0xE7));
        dark.setColor(QPalette::Inactive, role, QColor(0xE7, 0xE7, 0xE7));
        dark.setColor(QPalette::Disabled, role, QColor(110, 110, 110));
    }
    return dark;
}

} // namespace

TEST(ByteBoxesInADarkTheme, TextAndBackgroundKeepAReadableContrast) {
    const QPalette before = QApplication::palette();
    QApplication::setPalette(darkPalette());
    {
        TempDir t;
        Workspace ws;
        Engine eng;
        ws.txtInPathAndFln = writeGame(t, "g.nes");
        QWidget owner;
        ui::ByteEditorWindow w(ws, eng, &owner);
        ASSERT_TRUE(w.loaded());
        auto check = [&](QLineEdit *box, const char *state) {
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
                const QPalette p = box->palette();
                EXPECT_GE(contrast(p.color(g, QPalette::Text), p.color(g, QPalette::Base)), 4.5)
                    << box->objectName().toStdString() << " " << state;
            }
        };
        for (int k = 0; k < 12; ++k)
            check(get<QLineEdit>(w, qPrintable(QString("txt1stByte%1").arg(k))), "plain");
        // Text that is not hex turns the box red: still readable.
        auto *b2 = get<QLineEdit>(w, "txt1stByte2");
        b2->setFocus();
        b2->selectAll();
        QTest::keyClicks(b2, "zz");
        ASSERT_EQ(b2->palette().color(QPalette::Base), QColor(255, 34, 34));
        check(b2, "red");
    }
    QApplication::setPalette(before);
}

struct Window : ::testing::Test {
    MainWindow w;
    TempDir t;
    QPushButton *go = get<QPushButton>(w, "cmdGo");
    QLineEdit *in = get<QLineEdit>(w, "txtInPathAndFln");
    QLineEdit *outPath = get<QLineEdit>(w, "txtOutPath");

    QString status(int k = 0) {
        return get<QLabel>(w, qPrintable(QString("lblStatus%1").arg(k)))->text();
    }
    void activate() {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

TEST_F(Window, ReturnInAFieldRunsGoWithWhatTheFieldShows) {
    activate();
    w.openGame(QString::fromStdString(writeGame(t, "g.nes")));
    outPath->setText(QString::fromStdString(t.dir()));
    struct Case {
        const char *field, *typed, *file, *notFile;
    } cases[] = {
        {"txtOutAsmFln", "typedname", "typedname.txt", "g.txt"},
        {"txtAsmExt", "asm", "typedname.asm", nullptr},
    };
    for (const Case &c : cases) {
        auto *e = get<QLineEdit>(w, c.field);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, c.typed);
        QTest::keyClick(e, Qt::Key_Return);
        EXPECT_TRUE(status().startsWith("Complete. ")) << status().toStdString();
        EXPECT_TRUE(exists(t.path(c.file))) << c.field;
        if (c.notFile) {
            EXPECT_FALSE(exists(t.path(c.notFile))) << c.field;
        }
        EXPECT_EQ(e->text(), c.typed);
    }
}

TEST_F(Window, TheLogWindowHoldsEveryLineOfTheLastJobAndLabelsShowTheirWholeText) {
    w.openGame(QString::fromStdString(writeBankedGame(t, "big.nes")));
    outPath->setText(QString::fromStdString(t.dir()));
    go->click();
    // The refusal's own line stands; hovering it shows the way to the whole-ROM listing.
    EXPECT_EQ(status(), "Gamesize too large: 16pages. No actions taken.");
    auto *line0 = get<QLabel>(w, "lblStatus0");
    EXPECT_TRUE(line0->toolTip().startsWith(status())) << line0->toolTip().toStdString();
    EXPECT_TRUE(line0->toolTip().contains("\"All Banks\""));

    get<ui::TriStateBox>(w, "chkAllBanks")->click();
    go->click();
    ASSERT_TRUE(status().startsWith("Complete. ")) << status().toStdString();
    const std::vector<std::string> &lines = w.jobLog();
    ASSERT_GT(lines.size(), 8u); // more than the panel holds
    EXPECT_EQ(lines.front(), "Process Started: Checking directories and files");
    EXPECT_EQ(lines.back(), status().toStdString());
    bool layout = false;
    for (const std::string &l : lines)
        layout = layout || l.rfind("Bank layout: mapper 2", 0) == 0;
    EXPECT_TRUE(layout);

    get<QPushButton>(w, "cmdStatusLog")->click();
    auto *view = get<ui::StatusLogWindow>(w, "frmStatusLog");
    EXPECT_TRUE(view->isVisible());
    auto *text = get<QPlainTextEdit>(*view, "txtStatusLog");
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    const QStringList shown = text->toPlainText().split('\n');
    ASSERT_EQ(shown.size(), static_cast<int>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(shown[static_cast<int>(i)].toStdString(), lines[i]) << i;
    get<QPushButton>(*view, "cmdCopyLog")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), text->toPlainText());

    // The open window follows the next job; a line the panel cuts shows whole on hover.
    ASSERT_TRUE(writeNewFile(t.path("short.cdl"), std::string(10, '\1')));
    w.setFileChooser([&](const QString &, const QString &, const QString &) {
        return QString::fromStdString(t.path("short.cdl"));
    });
    get<ui::TriStateBox>(w, "chkAllBanks")->click();
    in->setText(QString::fromStdString(writeGame(t, "g.nes")));
    get<QAction>(w, "mnuCodeDataLog")->trigger();
    go->click();
    const QString failed = "Attempt failed: The code/data log has 10 bytes; this game needs "
                           "40960 (32768 PRG + 8192 CHR).";
    EXPECT_EQ(status(), failed);
    EXPECT_GT(line0->fontMetrics().horizontalAdvance(failed), line0->width()); // cut in the panel
    EXPECT_EQ(line0->toolTip(), failed);
    EXPECT_EQ(text->toPlainText().split('\n').last(), failed);
    EXPECT_EQ(text->toPlainText().split('\n').first(),
              "Process Started: Checking directories and files");
}

TEST_F(Window, CancellingTheLogDialogKeepsTheLogAndTheWindowShowsWhatIsAttached) {
    const std::string game = writeGame(t, "g.nes");
    w.openGame(QString::fromStdString(game));
    auto *attached = get<QLabel>(w, "lblAttached");
    EXPECT_EQ(attached->text(), "");
    std::string log(40960, '\0'), chosen = t.path("g.cdl");
    ASSERT_TRUE(writeNewFile(chosen, log));
    std::vector<QString> starts;
    w.setFileChooser([&](const QString &, const QString &, const QString &start) {
        starts.push_back(start);
        return QString::fromStdString(chosen);
    });
    get<QAction>(w, "mnuCodeDataLog")->trigger();
    EXPECT_EQ(w.codeDataLog(), chosen);
    EXPECT_TRUE(attached->text().contains("g.cdl")) << attached->text().toStdString();

    chosen.clear(); // cancelled
    get<QAction>(w, "mnuCodeDataLog")->trigger();
    EXPECT_EQ(w.codeDataLog(), t.path("g.cdl"));
    EXPECT_TRUE(attached->text().contains("g.cdl"));
    EXPECT_TRUE(attached->toolTip().contains(QString::fromStdString(t.path("g.cdl"))));

    // Label files are shown beside it, and the log's dialog starts at the log.
    chosen = t.path("g.nes.0.nl");
    ASSERT_TRUE(writeNewFile(chosen, "$8000#Reset#\n"));
    get<QAction>(w, "mnuImportLabels")->trigger();
    EXPECT_EQ(w.labelFiles(), std::vector<std::string>{chosen});
    EXPECT_TRUE(attached->text().contains("g.cdl"));
    EXPECT_TRUE(attached->text().contains("g.nes.0.nl"));
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[1], QString::fromStdString(t.path("g.cdl")));
    EXPECT_EQ(starts[2], QFileInfo(QString::fromStdString(game)).absolutePath());

    get<QAction>(w, "mnuDetachFacts")->trigger();
    EXPECT_EQ(w.codeDataLog(), "");
    EXPECT_TRUE(w.labelFiles().empty());
    EXPECT_EQ(attached->text(), "");
}
