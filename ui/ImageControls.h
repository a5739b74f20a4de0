// The graphics controls added after the first release, put into the main window's existing
// panels by their control names: the "PNG" choice beside the bitmap extension, the CHR page
// the insertion writes, and the button that opens the CHR page viewer. They steer the
// window's graphics jobs through the choice held with the graphics storage.
#pragma once

#include "core/Workspace.h"
#include "graphics/Graphics.h"
#include "ui/Placer.h"

#include <QObject>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QWidget;

namespace orvane::ui {

class ChrViewer;

class ImageControls : public QObject {
    Q_OBJECT
  public:
    /// Adds the controls to `window`, whose controls are found by their names.
    /// place: the window's geometry scale, so the added controls grow with the font as the rest.
    ImageControls(QWidget *window, Workspace &ws, GraphicsStore &gs, const Placer &place);

    /// The viewer, opened on first use and kept while the window lives.
    ChrViewer *openViewer();

  private:
    void createControls(const Placer &place);
    void connectControls();
    void formatChosen();
    void pageChosen(int index);
    void gameChanged();
    void refillInsertPages();
    void watchGame();

    QWidget *window_;
    Workspace &ws_;
    GraphicsStore &gs_;
    QPointer<ChrViewer> viewer_;
    QFileSystemWatcher *watcher_ = nullptr;

    QCheckBox *chkPng_ = nullptr;
    QLabel *lblBmpExt_ = nullptr;
    QComboBox *cboInsertPage_ = nullptr;
    QPushButton *cmdViewChr_ = nullptr;
};

} // namespace orvane::ui
