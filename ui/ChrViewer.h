// The CHR page viewer: the game's pages drawn in the chosen colours at 2x or 3x, repainted
// when the colours change and re-read when the game does; hovering a tile names its page,
// index and file offset. A window of its own beside the main window, which has no room for it.
#pragma once

#include "core/Workspace.h"
#include "graphics/ChrPages.h"

#include <QDialog>

class QLabel;
class QRadioButton;
class QScrollArea;

namespace orvane::ui {

class ChrPageCanvas;

class ChrViewer : public QDialog {
    Q_OBJECT
  public:
    ChrViewer(Workspace &ws, QWidget *parent = nullptr);

    /// Reads the pages of the game named in the input field again.
    void reload();
    /// Repaints with the current colour choice.
    void showColours();
    void setScale(int scale);
    int scale() const;
    const ChrPageSet &pages() const { return pages_; }

  private:
    /// Sizes the window to the pages at the current zoom, within the screen.
    void fitToZoom();

    Workspace &ws_;
    ChrPageSet pages_;
    ChrPageCanvas *canvas_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QLabel *lblViewerMessage_ = nullptr, *lblViewerTile_ = nullptr;
    QRadioButton *optViewScale2_ = nullptr, *optViewScale3_ = nullptr;
};

/// The pages themselves, one under the other, each under a caption line.
class ChrPageCanvas : public QWidget {
    Q_OBJECT
  public:
    ChrPageCanvas(const Workspace &ws, const ChrPageSet &pages, QWidget *parent);
    void relayout(int scale);
    int scale() const { return scale_; }
    /// The hover text of a point of this widget ("" off the pages).
    QString describe(const QPoint &p) const;

  signals:
    void hovered(const QString &text);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

  private:
    QRect pageRect(int index) const;

    const Workspace &ws_;
    const ChrPageSet &pages_;
    int scale_ = 2;
};

} // namespace orvane::ui
