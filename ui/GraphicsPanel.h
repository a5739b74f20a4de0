// The main window's graphics panel: "Extract"/"Insert" and the four bitmap colour lists.
#pragma once

#include "core/Options.h"
#include "ui/Placer.h"

#include <QFrame>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace orvane::ui {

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
