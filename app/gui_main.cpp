// The desktop program: `nes-orvane [GAME]`.
#include "ui/MainWindow.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    orvane::ui::MainWindow w;
    w.show();
    const QStringList args = QApplication::arguments();
    // GAME goes into the input field as if chosen with the game dialog's "...".
    if (args.size() > 1) w.openGame(QFileInfo(args.at(1)).absoluteFilePath());
    return QApplication::exec();
}
