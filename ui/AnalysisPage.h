// The main window's "Analysis" page: the header values and the "Analyse" and "Clean" buttons.
#pragma once

#include "ui/Placer.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvane {
struct AnalysisView;
}

namespace orvane::ui {

class AnalysisPage : public QWidget {
    Q_OBJECT
  public:
    explicit AnalysisPage(const Placer &place);

    /// Shows the values of the last analysis.
    void showView(const AnalysisView &view);
    QPushButton *cmdAnalyse() const { return cmdAnalyse_; }
    QPushButton *cmdClean() const { return cmdClean_; }

  private:
    QLabel *lblDispMapper_ = nullptr, *lblDispMapperSupported_ = nullptr, *lblDispPRG_ = nullptr,
           *lblDispCHR_ = nullptr, *lblDispEmbedded_ = nullptr, *lblDispDirty_ = nullptr,
           *lblDispNMIVector_ = nullptr, *lblDispResetVector_ = nullptr,
           *lblDispIRQVector_ = nullptr;
    QPushButton *cmdAnalyse_ = nullptr, *cmdClean_ = nullptr;
};

} // namespace orvane::ui
