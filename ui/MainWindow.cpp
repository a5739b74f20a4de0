#include "ui/MainWindow.h"

namespace orvane::ui {

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setObjectName("frmMain");
    setWindowTitle("NES Orvane");
    resize(623, 383);
}

void MainWindow::openGame(const QString &path) { ws_.txtInPathAndFln = path.toStdString(); }

} // namespace orvane::ui
