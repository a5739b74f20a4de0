// "Verify Clean Header": asks how to clean a byte 7 whose low half holds unknown data.
// The choices live in CleanDialogModel; this window shows them and forwards the events.
#pragma once

#include "maintenance/HeaderAnalysis.h"

#include <QDialog>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvane::ui {

class CleanDialog : public QDialog {
    Q_OBJECT
  public:
    /// `mapper` is the mapper read from the polluted header.
    CleanDialog(std::uint8_t mapper, QWidget *parent);

    const CleanDialogModel &model() const { return model_; }

  public slots:
    void reject() override; // Cancel, Escape and the close button all cancel

  private:
    void createWidgets();
    void connectWidgets();

    CleanDialogModel model_;
    QLabel *Label1_ = nullptr;
    QRadioButton *optStripByte7_ = nullptr;
    QLabel *lblWillBecome_ = nullptr;
    QRadioButton *optSetManual_ = nullptr;
    QLineEdit *txtUserDefinedMapper_ = nullptr;
    QLabel *lblRefusal_ = nullptr;
    QPushButton *cmdContinue_ = nullptr;
    QPushButton *cmdCancel_ = nullptr;
};

} // namespace orvane::ui
