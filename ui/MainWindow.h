// The main window "NES Orvane".
#pragma once

#include "core/Workspace.h"

#include <QMainWindow>

namespace orvane::ui {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    Workspace &workspace() { return ws_; }
    /// Puts a game path into the input field as the game dialog would.
    void openGame(const QString &path);

private:
    Workspace ws_;
};

} // namespace orvane::ui
