// The main window as a Linux desktop user meets it: trimmed and home-relative paths, any file
// name the system allows, the theme's colours and font, keyboard, drag and drop.
#include "ui/MainWindow.h"
#include "ui/OptionsWindow.h"
#include "ui/TriStateBox.h"

#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FindControl.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using orvane::test::get;
using orvane::test::RomBuilder;
using orvane::test::TempDir;
using orvane::ui::MainWindow;
using orvane::ui::TriStateBox;

namespace {

// Builds a game with two PRG banks and one CHR bank, fixed bytes at $8000 and all three vectors
// pointing there, and writes it under the temp directory as `name`. It returns the path written;
// the tests expect its PRG size to show as "32k".
std::string writeGame(const TempDir &t, const std::string &name) {
    return RomBuilder(2, 1)
        .at(0x8000, {0xA9, 0x00, 0x8D, 0x00, 0x20, 0x4C, 0x05, 0x80})
        .vectors(0x8000, 0x8000, 0x8000)
        .write(t.path(name));
}

// Sends a focus-out straight to the widget instead of moving real focus, so the window's
// on-leaving checks run even when the window is neither shown nor active.
void leave(QWidget *w) {
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(w, &out);
}

// The matching focus-in; tests use it to see that colouring set on leaving is taken back once the
// field is entered again.
void enter(QWidget *w) {
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(w, &in);
}

// First status line: "Waiting for command." before any job, and text starting "Complete. " after
// one that succeeded.
QString status(MainWindow &w) {
    return get<QLabel>(w, "lblStatus0")->text();
}

bool exists(const std::string &path) {
    return QFileInfo::exists(QString::fromStdString(path));
}

// Every test gets a fresh window and temp directory. The control pointers are found by object name
// during construction, after `w`, because members are built in declaration order.
struct Desktop : ::testing::Test {
    MainWindow w;
    TempDir t;
    QPushButton *go = get<QPushButton>(w, "cmdGo");
    QLineEdit *in = get<QLineEdit>(w, "txtInPathAndFln");
    QLineEdit *bmp = get<QLineEdit>(w, "txtInBmpPathAndFln");
    QLineEdit *outPath = get<QLineEdit>(w, "txtOutPath");
};

} // namespace

// Trailing blanks on both paths, one after the game path and two after the output directory, must
// be trimmed the same way by the enabling checks and by the job. Go stays enabled, and the job's
// outp.txt lands in the trimmed directory.
TEST_F(Desktop, BlanksAroundPathsAreTrimmedForTheChecksAndTheJobAlike) {
    const std::string game = writeGame(t, "g.nes");
    in->setText(QString::fromStdString(game) + " ");
    outPath->setText(QString::fromStdString(t.dir()) + "  ");
    ASSERT_TRUE(go->isEnabled());
    go->click();
    EXPECT_TRUE(status(w).startsWith("Complete. ")) << status(w).toStdString();
    EXPECT_TRUE(exists(t.path("outp.txt")));

    // Insert mode: a bitmap path with a blank after it is judged as the job will read it.
    get<QTabBar>(w, "tabSections")->setCurrentIndex(1);
    get<QRadioButton>(w, "optInsertGraphics")->click();
    // An absolute bitmap path with a trailing blank is enabled although no such file exists, so
    // the check here is on the path's form after trimming.
    bmp->setText("/pics/a.bmp ");
    EXPECT_TRUE(go->isEnabled());
    // A lone blank trims to nothing, so insert mode has no bitmap and Go turns off.
    bmp->setText(" ");
    EXPECT_FALSE(go->isEnabled());
}

TEST_F(Desktop, AnyLinuxFileNameAndTheHomeDirectoryAreUsable) {
    // Non-ASCII letters and ':', '?', '|' and '*' are all legal in Linux file names. Each game
    // must load, show its size, fill the output name and run.
    for (const char *name : {"Pokémon.nes", "a:b.nes", "q?.nes", "x|y*z.nes"}) {
        const std::string game = writeGame(t, name);
        w.openGame(QString::fromStdString(game));
        EXPECT_TRUE(go->isEnabled()) << name;
        EXPECT_EQ(get<QLabel>(w, "lblDispPRG")->text(), "32k") << name;
        // Drops the four characters of ".nes", so "a:b.nes" gives "a:b" and the job must write
        // "a:b.txt".
        const std::string base = std::string(name).substr(0, std::string(name).size() - 4);
        EXPECT_EQ(get<QLineEdit>(w, "txtOutAsmFln")->text().toStdString(), base);
        // The name field must keep such a name through its own on-leaving check before Go runs.
        leave(get<QLineEdit>(w, "txtOutAsmFln")); // the name field keeps it
        go->click();
        EXPECT_TRUE(exists(t.path(base + ".txt"))) << name;
    }
    // Unlike the names above, a tab inside the path turns Go off.
    in->setText("/games/a\tb.nes"); // control characters stay refused
    EXPECT_FALSE(go->isEnabled());

    // HOME is pointed at the temp directory so "~/" resolves there. The old value is put back
    // after the job, before the status and file checks.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(t.dir()));
    writeGame(t, "home.nes");
    in->setText("~/home.nes");
    // Copying the game's directory to the output field must give the expanded directory, not "~".
    get<QPushButton>(w, "cmdCopyToOutput")->click();
    EXPECT_EQ(outPath->text().toStdString(), t.dir());
    // A bare "~/" as the output path is accepted, and the job then writes home.txt into the temp
    // directory.
    outPath->setText("~/");
    EXPECT_TRUE(go->isEnabled());
    go->click();
    qputenv("HOME", oldHome);
    EXPECT_TRUE(status(w).startsWith("Complete. ")) << status(w).toStdString();
    EXPECT_TRUE(exists(t.path("home.txt")));
}

// A relative bitmap path turns red (204, 0, 0) on leaving and goes back to the plain text colour
// on entering. An absolute path stays plain on leaving.
TEST_F(Desktop, RefusedBitmapPathShowsRedOnLeavingLikeTheGamePath) {
    get<QTabBar>(w, "tabSections")->setCurrentIndex(1);
    get<QRadioButton>(w, "optInsertGraphics")->click();
    bmp->setText("pics/a.bmp");
    leave(bmp);
    EXPECT_EQ(bmp->palette().color(QPalette::Text), QColor(204, 0, 0));
    enter(bmp);
    EXPECT_EQ(bmp->palette().color(QPalette::Text), test::plainText(QPalette::Text));
    bmp->setText("/pics/a.bmp");
    leave(bmp);
    EXPECT_EQ(bmp->palette().color(QPalette::Text), test::plainText(QPalette::Text));
}

TEST_F(Desktop, GoHasTheFocusAgainAfterItsJob) {
    // The window is shown and made active because focus and key clicks need an active window.
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.openGame(QString::fromStdString(writeGame(t, "g.nes")));
    go->setFocus();
    go->click();
    EXPECT_TRUE(go->hasFocus());
    // Space now presses Go again, not the status panel's button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // statusState 0 is the collapsed panel, as in the layout test, so the status panel's height
    // button was not pressed.
    EXPECT_EQ(w.statusState(), 0);
}

TEST_F(Desktop, KeyboardMenusAndReturn) {
    auto *open = w.findChild<QAction *>("mnuOpen");
    auto *quit = w.findChild<QAction *>("mnuExit");
    auto *help = w.findChild<QAction *>("mnuGeneral");
    // The '&' marks the underlined Alt letter of the menu item.
    EXPECT_EQ(open->text(), "&Open...");
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(quit->text(), "&Quit");
    EXPECT_EQ(quit->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));

    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    int asked = 0;
    // The file chooser is replaced so that Ctrl+O only counts its calls and no dialog appears.
    w.setFileChooser([&](const QString &, const QString &, const QString &) {
        ++asked;
        return QString();
    });
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);

    // F1 opens the help window; it is closed again as soon as it shows.
    bool helpShown = false;
    // This zero-delay shot is queued before F1, so it runs inside the help window's own event
    // loop, where that window is the active modal. If F1 opened nothing, helpShown stays false.
    QTimer::singleShot(0, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            helpShown = m->objectName() == "frmAbout";
            m->close();
        }
    });
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_TRUE(helpShown);

    // Return in a field runs Go once it is enabled.
    in->setFocus();
    QTest::keyClick(in, Qt::Key_Return);
    // With Go disabled, Return leaves the status at its starting text.
    EXPECT_EQ(status(w), "Waiting for command."); // Go disabled: nothing ran
    in->setText(QString::fromStdString(writeGame(t, "g.nes")));
    outPath->setText(QString::fromStdString(t.dir()));
    QTest::keyClick(in, Qt::Key_Return);
    EXPECT_TRUE(status(w).startsWith("Complete. ")) << status(w).toStdString();

    // The help window took activation, so the main window is activated again before Ctrl+Q.
    QApplication::setActiveWindow(&w); // back from the help window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(Desktop, DroppingAGameChoosesItAsTheDialogWould) {
    const std::string game = writeGame(t, "dropped.nes");
    // Sends a drag-enter with one local file URL and, only if that is accepted, the drop. The
    // return value tells whether the enter was accepted.
    auto drop = [&](const std::string &path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        QDragEnterEvent enterEv(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton,
                                Qt::NoModifier);
        QApplication::sendEvent(&w, &enterEv);
        if (!enterEv.isAccepted()) return false;
        QDropEvent dropEv(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &dropEv);
        return true;
    };
    // The .bmp path is turned away at the enter stage; no file is written for it, and the game
    // field stays empty.
    EXPECT_FALSE(drop(t.path("picture.bmp")));
    EXPECT_EQ(in->text(), "");
    EXPECT_TRUE(drop(game));
    EXPECT_EQ(in->text().toStdString(), game);
    EXPECT_EQ(get<QLabel>(w, "lblDispPRG")->text(), "32k"); // analysed, as "..." does
    // The output name is the dropped file's name without ".nes".
    EXPECT_EQ(get<QLineEdit>(w, "txtOutAsmFln")->text(), "dropped");
}

TEST_F(Desktop, IconAndTooltips) {
    // Each named control must carry a non-empty tooltip.
    EXPECT_FALSE(w.windowIcon().isNull());
    for (const char *name : {"cmdStatusHeight", "cmdGo", "chkIncludeAddress", "chkIncludeHeader",
                             "chkIncludeOpVal", "chkBranchToLabels", "chkCommentCode",
                             "chkSeperateLines", "chkRunTrace", "chkNoIrqVector", "chkUseLabels"})
        EXPECT_FALSE(get<QWidget>(w, name)->toolTip().isEmpty()) << name;
}

// Under a dark theme every caption and field keeps the theme's own text colour; greyed boxes
// use its disabled text colour.
TEST(DesktopTheme, DarkPaletteKeepsEveryTextReadable) {
    // The application palette is saved and put back at the end. The window lives in the inner
    // scope, so it is destroyed before the palette is restored.
    const QPalette before = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    // Only the three text roles get dark-theme colours: 230 grey while active or inactive, and 110
    // when disabled.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        dark.setColor(QPalette::Active, role, QColor(230, 230, 230));
        dark.setColor(QPalette::Inactive, role, QColor(230, 230, 230));
        dark.setColor(QPalette::Disabled, role, QColor(110, 110, 110));
    }
    QApplication::setPalette(dark);
    {
        MainWindow w;
        auto *branch = get<TriStateBox>(w, "chkBranchToLabels");
        auto *irq = get<TriStateBox>(w, "chkNoIrqVector");
        auto *autoCopy = get<TriStateBox>(w, "chkAutoCopy");
        // All three boxes start enabled, so each must show the theme's active text colour, 230.
        for (QWidget *b : {static_cast<QWidget *>(branch), static_cast<QWidget *>(irq),
                           static_cast<QWidget *>(autoCopy)})
            EXPECT_EQ(b->palette().color(QPalette::WindowText), QColor(230, 230, 230))
                << b->objectName().toStdString();
        // Clicking chkUseLabels greys chkBranchToLabels, which must then show the theme's disabled
        // 110; a second click brings back 230.
        get<TriStateBox>(w, "chkUseLabels")->click();
        EXPECT_EQ(branch->palette().color(QPalette::WindowText), QColor(110, 110, 110));
        get<TriStateBox>(w, "chkUseLabels")->click();
        EXPECT_EQ(branch->palette().color(QPalette::WindowText), QColor(230, 230, 230));

        for (const char *name : {"txtInPathAndFln", "txtOutPath", "txtInBmpPathAndFln"}) {
            auto *e = get<QLineEdit>(w, name);
            // A relative path is refused, so leaving marks the field. Entering again must give
            // back the theme's own 230, not any other colour.
            e->setText("relative");
            leave(e);
            enter(e);
            EXPECT_EQ(e->palette().color(QPalette::Text), QColor(230, 230, 230)) << name;
        }
    }
    QApplication::setPalette(before);
}

// The window's layout is fixed: at the 11-pixel font it was drawn for and at a large one, every
// caption fits its control, every control lies inside the window, and the status title sits
// over no control, collapsed or expanded.
TEST(DesktopLayout, NothingIsCutOffOrOverlappedAtAnyFontSize) {
    // The application font is saved and restored, and each size builds its own window.
    const QFont before = QApplication::font();
    TempDir t;
    const std::string game = writeGame(t, "g.nes");
    // At 11 px the window is exactly 623×383. The 17 px round must fit at that same fixed size.
    for (int pixels : {11, 17}) {
        QFont f = before;
        f.setPixelSize(pixels);
        QApplication::setFont(f);
        MainWindow w;
        w.show();
        w.openGame(QString::fromStdString(game));
        EXPECT_EQ(w.minimumSize(), w.maximumSize()) << pixels; // not resizable
        if (pixels == 11) {
            EXPECT_EQ(w.size(), QSize(623, 383));
        }
        QWidget *client = get<QWidget>(w, "cntClient");

        // Handles pending events so layouts settle, then walks each visible widget under cntClient
        // that has no child widgets, so only the innermost controls are measured.
        auto check = [&](const char *state) {
            QApplication::processEvents();
            const QRect title = get<QLabel>(w, "lblStatusTitle")->geometry();
            const QRect panel = get<QWidget>(w, "cntStatus")->geometry();
            const QRect block = title.united(panel);
            for (QWidget *c : client->findChildren<QWidget *>()) {
                if (!c->isVisibleTo(&w) || !c->findChildren<QWidget *>().isEmpty()) continue;
                const QString name = c->objectName();
                // The control's rectangle in cntClient's coordinates, mapped through any
                // containers between them.
                const QRect r(c->mapTo(client, QPoint(0, 0)), c->size());
                const std::string where =
                    std::string(state) + " " + std::to_string(pixels) + "px " + name.toStdString();
                // The status lines show inside their panel: all eight expanded, the first
                // collapsed.
                const bool statusLine = c->parentWidget() == get<QWidget>(w, "cntStatus");
                // When collapsed, only lblStatus0 of the status lines is checked; the other lines
                // need not fit.
                if (statusLine && w.statusState() == 0 && name != "lblStatus0") continue;
                EXPECT_TRUE((statusLine ? panel : client->rect()).contains(r)) << where;
                QString text;
                // Only labels and buttons supply a caption; other controls get the containment
                // check alone.
                if (auto *l = qobject_cast<QLabel *>(c)) text = l->text();
                if (auto *b = qobject_cast<QAbstractButton *>(c)) text = b->text();
                if (!text.isEmpty()) {
                    // Push buttons have a style minimum wider than their text; the text counts.
                    const int needed =
                        qobject_cast<QPushButton *>(c)
                            ? c->fontMetrics().horizontalAdvance(QString(text).remove('&')) + 4
                            : c->sizeHint().width();
                    EXPECT_GE(c->width(), needed) << where;
                    EXPECT_GE(c->height(), c->fontMetrics().height()) << where;
                }
                // The status parts themselves are left out of the overlap check that follows.
                if (statusLine || name == "lblStatusTitle" || name == "cntStatus") continue;
                // A control the title reaches is covered whole with the panel, never cut across.
                if (r.intersects(title)) {
                    EXPECT_TRUE(block.contains(r)) << where;
                }
            }
        };
        // Collapsed, expanded, then collapsed again on the analysis page, the extract section and
        // insert mode, each with its own tag in the failure text.
        check("collapsed");
        get<QPushButton>(w, "cmdStatusHeight")->click();
        check("expanded");
        get<QPushButton>(w, "cmdStatusHeight")->click();
        get<QTabWidget>(w, "tabMainRight")->setCurrentIndex(1);
        check("analysis");
        get<QTabBar>(w, "tabSections")->setCurrentIndex(1);
        check("extract");
        get<QRadioButton>(w, "optInsertGraphics")->click();
        check("insert");
    }
    QApplication::setFont(before);
}

// Eight-digit addresses with opcode values make the preview lines long. Each of the eight fields,
// txtPrev0 to txtPrev7, must keep its cursor at 0 so the start of the line stays in view.
TEST(DesktopOptions, LongPreviewLinesShowTheirStart) {
    Workspace ws;
    ws.options.addrLen = 8;
    ws.options.IncludeOpVal = 1;
    ui::OptionsWindow options(ws, nullptr);
    options.refreshPreview();
    for (const char *name : {"cmdPrevUp", "cmdPrevDown"})
        EXPECT_FALSE(get<QPushButton>(options, name)->toolTip().isEmpty()) << name;
    for (int k = 0; k < 8; ++k) {
        auto *line = get<QLineEdit>(options, qPrintable(QString("txtPrev%1").arg(k)));
        EXPECT_EQ(line->cursorPosition(), 0) << k;
    }
}
