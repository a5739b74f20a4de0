// Writes the program's icon as PNG files at the installed sizes: `orvane-icons OUTDIR`.
#include "ui/AppIcon.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen"); // runs during the build, without a display
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString(argv[1]) : QString(".");
    for (int size : orvane::ui::kIconSizes) {
        const QString path = QString("%1/nes-orvane-%2.png").arg(dir).arg(size);
        if (!orvane::ui::drawAppIcon(size).save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
