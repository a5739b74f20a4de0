// Every window on a 1280x800 screen at 96, 144 and 192 DPI: its frame lies on the screen, no
// control reaches past the area that holds it (a scroll area's content is reached by
// scrolling), and every caption fits its control. The screen is the offscreen platform's,
// made by a configuration file, so this program runs itself once per screen.
#include "ui/ByteEditorWindow.h"
#include "ui/ChrViewer.h"
#include "ui/CleanDialog.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"
#include "ui/OptionsWindow.h"
#include "ui/StatusLogWindow.h"

#include "core/FileIo.h"
#include "engine/Engine.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/ui/FindControl.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

using namespace orvane;
using orvane::test::get;
using orvane::test::RomBuilder;
using orvane::test::TempDir;

namespace {

std::string str(const QRect &r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

bool insideScrolledContent(const QWidget *c) {
    const QWidget *p = c->parentWidget();
    return p && qobject_cast<const QScrollArea *>(p->parentWidget()) &&
           static_cast<const QScrollArea *>(p->parentWidget())->viewport() == p;
}

// The window as shown now: on its screen, nothing cut off.
void checkFits(QWidget &win, const std::string &what) {
    QApplication::processEvents();
    const QRect area = win.screen()->availableGeometry();
    EXPECT_TRUE(area.contains(win.frameGeometry()))
        << what << ": frame " << str(win.frameGeometry()) << " on " << str(area);
    auto *main = qobject_cast<ui::MainWindow *>(&win);
    for (QWidget *c : win.findChildren<QWidget *>()) {
        if (!c->isVisibleTo(&win) || c->isWindow()) continue;
        // The collapsed status panel shows its newest line only.
        if (main && main->statusState() == 0 && c->objectName().startsWith("lblStatus") &&
            c->objectName() != "lblStatus0")
            continue;
        const std::string where =
            what + " " + c->objectName().toStdString() + " (" + c->metaObject()->className() + ")";
        if (!insideScrolledContent(c)) {
            const QRect room(QPoint(0, 0), c->parentWidget()->size());
            EXPECT_TRUE(room.contains(c->geometry()))
                << where << " " << str(c->geometry()) << " in " << str(room);
        } else if (auto *sa = qobject_cast<QScrollArea *>(c->parentWidget()->parentWidget());
                   sa && sa->widgetResizable()) {
            // Scrolled content is never squeezed below what its controls need.
            EXPECT_GE(c->width(), c->minimumSizeHint().width()) << where;
            EXPECT_GE(c->height(), c->minimumSizeHint().height()) << where;
        }
        QString text;
        bool wraps = false;
        if (auto *l = qobject_cast<QLabel *>(c)) {
            text = l->text();
            wraps = l->wordWrap();
        }
        if (auto *b = qobject_cast<QAbstractButton *>(c)) text = b->text();
        if (text.isEmpty() || wraps || c->objectName().startsWith("lblStatus")) continue;
        const int needed = qobject_cast<QPushButton *>(c)
                               ? c->fontMetrics().horizontalAdvance(QString(text).remove('&')) + 4
                               : c->sizeHint().width();
        EXPECT_GE(c->width(), needed) << where << " \"" << text.toStdString() << "\"";
        EXPECT_GE(c->height(), c->fontMetrics().height()) << where;
    }
}

} // namespace

// Run by LayoutAtDpi on the screen it made; skipped in the plain run.
TEST(LayoutOnScreen, EveryWindowFitsAndShowsEveryControlWhole) {
    if (!qEnvironmentVariableIsSet("ORVANE_LAYOUT_CHILD"))
        GTEST_SKIP() << "runs inside LayoutAtDpi on a screen made for it";
    QScreen *screen = QGuiApplication::primaryScreen();
    const double dpr = screen->devicePixelRatio();
    const int dpi = qEnvironmentVariableIntValue("ORVANE_LAYOUT_CHILD");
    // The screen is the one asked for: 1280x800 device pixels at that DPI, whether Qt scales
    // by device pixel ratio or by font size.
    EXPECT_EQ(std::lround(screen->geometry().width() * dpr), 1280);
    EXPECT_EQ(std::lround(screen->geometry().height() * dpr), 800);
    EXPECT_EQ(std::lround(screen->logicalDotsPerInch() * dpr), dpi);
    const std::string at = std::to_string(dpi) + " dpi";

    TempDir t;
    const std::string game = RomBuilder(2, 1)
                                 .at(0x8000, {0xA9, 0x00, 0x8D, 0x00, 0x20, 0x4C, 0x05, 0x80})
                                 .vectors(0x8000, 0x8000, 0x8000)
                                 .write(t.path("a game with a rather long name.nes"));
    ASSERT_TRUE(writeNewFile(t.path("game.cdl"), std::string(40960, '\0')));
    ASSERT_TRUE(writeNewFile(t.path("names.nl"), "$8000#Reset#\n"));

    ui::MainWindow w;
    w.move(0, 0);
    w.show();
    w.openGame(QString::fromStdString(game));
    std::vector<std::string> files = {t.path("game.cdl"), t.path("names.nl")};
    w.setFileChooser([&](const QString &, const QString &, const QString &) {
        const QString f = QString::fromStdString(files.front());
        files.erase(files.begin());
        return f;
    });
    get<QAction>(w, "mnuCodeDataLog")->trigger();
    get<QAction>(w, "mnuImportLabels")->trigger();
    get<QPushButton>(w, "cmdGo")->click();
    checkFits(w, at + " main disassemble");
    get<QPushButton>(w, "cmdStatusHeight")->click();
    checkFits(w, at + " main status expanded");
    get<QPushButton>(w, "cmdStatusHeight")->click();
    get<QTabWidget>(w, "tabMainRight")->setCurrentIndex(1);
    checkFits(w, at + " main analysis");
    get<QTabBar>(w, "tabSections")->setCurrentIndex(1);
    get<QRadioButton>(w, "optExtractGraphics")->click();
    checkFits(w, at + " main extract");
    get<QRadioButton>(w, "optInsertGraphics")->click();
    checkFits(w, at + " main insert");
    get<QRadioButton>(w, "optExtractGraphics")->click();
    get<QTabBar>(w, "tabSections")->setCurrentIndex(0);

    {
        ui::OptionsWindow options(w.workspace(), &w);
        options.show();
        auto *more = get<QTabWidget>(options, "tabMoreOptions");
        auto *upper = get<QTabBar>(options, "SSTab1");
        for (int u = 0; u < upper->count(); ++u) {
            upper->setCurrentIndex(u);
            for (int i = 0; i < more->count(); ++i) {
                more->setCurrentIndex(i);
                checkFits(options, at + " options " + std::to_string(u) + "/" + std::to_string(i));
            }
        }
        // Help and Return are never scrolled away.
        auto *scroll = get<QScrollArea>(options, "cntOptionsScroll");
        for (const char *name : {"cmdHelp", "cmdReturn"})
            EXPECT_FALSE(scroll->isAncestorOf(get<QWidget>(options, name))) << at << name;
    }
    {
        ui::HelpWindow help(&w);
        help.show();
        auto *desc = get<QLabel>(help, "lblDesc");
        for (QRadioButton *b : help.findChildren<QRadioButton *>()) {
            b->click();
            checkFits(help, at + " help " + b->objectName().toStdString());
            EXPECT_LE(desc->heightForWidth(desc->width()), desc->height()) << at;
        }
    }
    {
        Engine eng;
        ui::ByteEditorWindow editor(w.workspace(), eng, &w);
        ASSERT_TRUE(editor.loaded());
        editor.show();
        checkFits(editor, at + " byte editor");
    }
    {
        ui::ChrViewer viewer(w.workspace(), &w);
        viewer.show();
        checkFits(viewer, at + " chr viewer 2x");
        viewer.setScale(3);
        checkFits(viewer, at + " chr viewer 3x");
    }
    {
        ui::CleanDialog clean(0x41, &w);
        clean.show();
        checkFits(clean, at + " clean");
    }
    checkFits(*w.openStatusLog(), at + " status log");

    bool asked = false;
    QTimer::singleShot(0, [&] {
        if (QWidget *m = QApplication::activeModalWidget()) {
            asked = m->objectName() == "frmExportLabels";
            checkFits(*m, at + " export labels");
            get<QPushButton>(*m, "cmdCancelLabels")->click();
        }
    });
    get<QAction>(w, "mnuExportLabels")->trigger();
    EXPECT_TRUE(asked) << at;
}

TEST(LayoutAtDpi, EveryWindowFitsA1280x800Screen) {
    TempDir t;
    for (int dpi : {96, 144, 192}) {
        // Qt scales by the DPI through the device pixel ratio; with scaling off, fonts grow.
        for (bool scaling : {true, false}) {
            const std::string config = t.path("screen" + std::to_string(dpi) + ".json");
            std::ofstream(config) << "{\"screens\": [{\"name\": \"S\", \"x\": 0, \"y\": 0, "
                                     "\"width\": 1280, \"height\": 800, \"logicalDpi\": "
                                  << dpi << ", \"logicalBaseDpi\": 96, \"dpr\": 1}]}";
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ORVANE_TEST_PLATFORM",
                       "offscreen:configfile=" + QString::fromStdString(config));
            env.insert("ORVANE_LAYOUT_CHILD", QString::number(dpi));
            env.insert("QT_ENABLE_HIGHDPI_SCALING", scaling ? "1" : "0");
            for (const char *v : {"QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_SCREEN_SCALE_FACTORS"})
                env.remove(v);
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {"--gtest_filter=LayoutOnScreen.*"});
            ASSERT_TRUE(child.waitForFinished(120000));
            const QString out = QString::fromLocal8Bit(child.readAll());
            const std::string what =
                std::to_string(dpi) + " dpi, scaling " + (scaling ? "on" : "off");
            EXPECT_EQ(child.exitCode(), 0) << what << "\n" << out.toStdString();
            // The child ran the test, not skipped it.
            EXPECT_TRUE(out.contains("[       OK ] LayoutOnScreen")) << what;
        }
    }
}
