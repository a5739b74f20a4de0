// Writes a PNG of every window and page, with the demo game loaded, in a light and a dark
// theme (files light_*.png and dark_*.png), for people to look at.
// Usage: orvane_screenshots OUTDIR [GAME]
#include "ui/CleanDialog.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"

#include "engine/Engine.h"
#include "ui/ByteEditorWindow.h"
#include "ui/ChrViewer.h"
#include "ui/DisassemblyWindow.h"
#include "ui/OptionsWindow.h"
#include "ui/StatusLogWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {
int failures = 0;

void save(QWidget *w, const QString &dir, const QString &name) {
    QApplication::processEvents();
    const QString path = dir + name + ".png";
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// A menu of the window, open, drawn below the window's menu bar as it shows on screen.
void saveMenu(QMainWindow &w, const char *menuName, const QString &dir, const QString &name) {
    auto *menu = w.findChild<QMenu *>(menuName);
    if (!menu) {
        std::fprintf(stderr, "no menu %s\n", menuName);
        ++failures;
        return;
    }
    w.menuBar()->setActiveAction(menu->menuAction());
    QApplication::processEvents();
    const QPixmap window = w.grab();
    const QPixmap popup = menu->grab();
    const QPoint at = w.menuBar()->actionGeometry(menu->menuAction()).bottomLeft();
    QPixmap shot(std::max(window.width(), at.x() + popup.width()),
                 std::max(window.height(), at.y() + popup.height()));
    shot.fill(QApplication::palette().color(QPalette::Window));
    QPainter p(&shot);
    p.drawPixmap(0, 0, window);
    p.drawPixmap(at, popup);
    p.end();
    menu->hide();
    w.menuBar()->setActiveAction(nullptr);
    const QString path = dir + name + ".png";
    if (!shot.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

QPalette darkPalette() {
    QPalette p;
    const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230), off(120, 120, 124);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, off);
    return p;
}

void shootAll(const QString &out, const QString &game) {
    orvane::ui::MainWindow w;
    w.show();
    w.openGame(QFileInfo(game).absoluteFilePath());
    auto *sections = w.findChild<QTabBar *>("tabSections");
    auto *right = w.findChild<QTabWidget *>("tabMainRight");

    save(&w, out, "main_disassemble");

    // The menus, with the game's log and label file attached (shown right of the menus), and
    // the whole log of a job in the log window.
    // A log of nothing seen and a RAM name, written beside the pictures, to show as attached.
    const QString dir = QFileInfo(out).absolutePath() + "/";
    const QFileInfo info(game);
    w.findChild<QLineEdit *>("txtOutPath")->setText(dir);
    QFile cdl(dir + info.completeBaseName() + ".cdl"), nl(dir + info.fileName() + ".ram.nl");
    if (cdl.open(QIODevice::WriteOnly) && nl.open(QIODevice::WriteOnly)) {
        cdl.write(QByteArray(static_cast<int>(info.size() - 16), '\0'));
        nl.write("$0000#scratch#\n");
        cdl.close();
        nl.close();
        w.setCodeDataLog(cdl.fileName().toStdString());
        w.addLabelFile(nl.fileName().toStdString());
    }
    saveMenu(w, "mnuFile", out, "menu_file");
    saveMenu(w, "mnuView", out, "menu_view");
    saveMenu(w, "mnuHelp", out, "menu_help");
    w.findChild<QPushButton *>("cmdGo")->click();
    if (orvane::ui::StatusLogWindow *log = w.openStatusLog()) {
        save(log, out, "status_log");
        log->close();
    }
    w.detachFacts();
    right->setCurrentIndex(1);
    save(&w, out, "main_analysis");
    right->setCurrentIndex(0);
    w.findChild<QPushButton *>("cmdStatusHeight")->click();
    save(&w, out, "main_status_expanded");
    w.findChild<QPushButton *>("cmdStatusHeight")->click();

    // Greyed boxes: "Branch to Labels" and "IRQ Vector Not Used" no longer apply.
    w.findChild<QCheckBox *>("chkUseLabels")->click();
    w.findChild<QCheckBox *>("chkRunTrace")->click();
    save(&w, out, "main_greyed_boxes");
    w.findChild<QCheckBox *>("chkUseLabels")->click();
    w.findChild<QCheckBox *>("chkRunTrace")->click();

    sections->setCurrentIndex(1);
    w.findChild<QRadioButton *>("optExtractGraphics")->click();
    save(&w, out, "main_graphics_extract");
    w.findChild<QRadioButton *>("optInsertGraphics")->click();
    save(&w, out, "main_graphics_insert");
    w.findChild<QRadioButton *>("optExtractGraphics")->click();

    // The CHR page viewer, with a tile under the pointer named at the bottom.
    w.findChild<QPushButton *>("cmdViewChr")->click();
    if (auto *viewer = w.findChild<orvane::ui::ChrViewer *>("frmChrViewer")) {
        auto *canvas = viewer->findChild<orvane::ui::ChrPageCanvas *>("picChrPages");
        QMouseEvent hover(QEvent::MouseMove, QPointF(2 * 40 + 1, 18 + 2 * 20 + 1),
                          QPointF(2 * 40 + 1, 18 + 2 * 20 + 1), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas, &hover);
        save(viewer, out, "chr_viewer");
        viewer->setScale(3);
        save(viewer, out, "chr_viewer_3x");
        viewer->close();
    }
    sections->setCurrentIndex(0);

    {
        orvane::ui::CleanDialog clean(0x41, &w);
        clean.show();
        save(&clean, out, "clean_dialog");
        clean.close();
    }
    {
        orvane::ui::HelpWindow help(&w);
        help.show();
        save(&help, out, "help");
        help.close();
    }
    {
        orvane::ui::OptionsWindow options(w.workspace(), &w);
        options.show();
        save(&options, out, "options");
        if (auto *tabs = options.findChild<QTabWidget *>()) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                save(&options, out, QString("options_page%1").arg(i));
            }
            tabs->setCurrentIndex(0);
        }
        // The upper page selector: the trace options above, the preview here.
        if (auto *upper = options.findChild<QTabBar *>("SSTab1")) {
            upper->setCurrentIndex(1);
            save(&options, out, "options_preview");
        }
        options.close();
    }
    // The disassembly window at the NMI routine, its callers in the references pane.
    if (orvane::ui::DisassemblyWindow *dis = w.openDisassembly()) {
        dis->resize(1100, 640);
        // The routine with the most callers.
        int best = -1;
        std::size_t most = 0;
        for (int r = 0; r < dis->model().rowCount(); ++r)
            if (dis->model().refsTo(r).size() > most) {
                most = dis->model().refsTo(r).size();
                best = r;
            }
        if (best >= 0) dis->navigateTo(dis->model().placeOf(best), false);
        save(dis, out, "disassembly");
        dis->close();
    }
    {
        orvane::Engine eng;
        orvane::ui::ByteEditorWindow editor(w.workspace(), eng, &w);
        editor.show();
        save(&editor, out, "byte_editor");
        editor.close();
    }
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString(argv[1]) : QString(".");
    const QString game = argc > 2 ? QString(argv[2]) : QString(ORVANE_SOURCE_DIR "/demo/demo.nes");
    QDir().mkpath(out);
    // One style for both, so the palette alone makes the difference.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(QApplication::style()->standardPalette());
    shootAll(out + "/light_", game);
    QApplication::setPalette(darkPalette());
    shootAll(out + "/dark_", game);
    return failures == 0 ? 0 : 1;
}
