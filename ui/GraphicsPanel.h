// The main window's graphics panel: "Extract"/"Insert" and the four bitmap colour lists.
#pragma once

#include "core/Options.h"
#include "ui/Placer.h"

#include <QFrame>

class QComboBox;
class QIcon;
class QLabel;
class QPushButton;
class QRadioButton;

namespace orvane::ui {

/// A small square of bitmap colour `index` (0-15), shown before its entry in the colour lists.
QIcon colourSwatch(int index);
/// Puts each entry's swatch before it in a list of the sixteen bitmap colours.
void addColourSwatches(QComboBox *list);

class GraphicsPanel : public QFrame {
    Q_OBJECT
  public:
    GraphicsPanel(QWidget *parent, const Placer &place, Options &options);

    /// Checks the mode's button and names the colours as the mode reads them.
    void showMode(bool insert);
    /// Fills the colour lists with the sixteen bitmap colours and shows the settings.
    void refillCboClrs();
    /// The colour lists show valClr0..valClr3.
    void showColours();

  signals:
    /// "Extract" (0) or "Insert" (1) was chosen.
    void modeChosen(int valGraphicsInsertOrExtract);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    Options &o_;
    QRadioButton *optExtractGraphics_ = nullptr, *optInsertGraphics_ = nullptr;
    QLabel *lblBmpColors_ = nullptr;
    QComboBox *cboClr_[4] = {};
    QPushButton *cmdDefaultColors_ = nullptr, *cmdPalRGB_ = nullptr;
};

} // namespace orvane::ui
