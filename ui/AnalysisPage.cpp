#include "ui/AnalysisPage.h"

#include "maintenance/HeaderAnalysis.h"

#include <QLabel>
#include <QPushButton>

namespace orvane::ui {

AnalysisPage::AnalysisPage(const Placer &p) {
    setObjectName("pageAnalysis");
    p.label(this, "lblMapper", "Mapper:", 6, 6, 90);
    lblDispMapper_ = p.label(this, "lblDispMapper", "", 100, 6, 36);
    lblDispMapperSupported_ = p.label(this, "lblDispMapperSupported", "", 136, 6, 100);
    p.label(this, "lblPRG", "PRG Size:", 6, 24, 90);
    lblDispPRG_ = p.label(this, "lblDispPRG", "", 100, 24, 60);
    p.label(this, "lblCHR", "CHR Size:", 6, 42, 90);
    lblDispCHR_ = p.label(this, "lblDispCHR", "", 100, 42, 36);
    lblDispEmbedded_ = p.label(this, "lblDispEmbedded", "", 136, 42, 100);
    p.label(this, "lblDirty", "Needs Cleaning:", 6, 60, 94);
    lblDispDirty_ = p.label(this, "lblDispDirty", "", 100, 60, 30);
    p.label(this, "lblVectors", "Vectors:", 6, 82, 90);
    p.label(this, "lblNMI", "NMI:", 22, 100, 70);
    lblDispNMIVector_ = p.label(this, "lblDispNMIVector", "", 100, 100, 80);
    p.label(this, "lblReset", "Reset:", 22, 118, 70);
    lblDispResetVector_ = p.label(this, "lblDispResetVector", "", 100, 118, 80);
    p.label(this, "lblIRQ", "BRK/IRQ:", 22, 136, 70);
    lblDispIRQVector_ = p.label(this, "lblDispIRQVector", "", 100, 136, 80);
    cmdAnalyse_ = p.button(this, "cmdAnalyse", "Analyse", 6, 162, 100);
    cmdClean_ = p.button(this, "cmdClean", "Clean", 126, 162, 100);
}

void AnalysisPage::showView(const AnalysisView &v) {
    const auto q = [](const std::string &s) { return QString::fromStdString(s); };
    lblDispMapper_->setText(q(v.lblDispMapper));
    lblDispMapperSupported_->setText(q(v.lblDispMapperSupported));
    lblDispPRG_->setText(q(v.lblDispPRG));
    lblDispCHR_->setText(q(v.lblDispCHR));
    lblDispEmbedded_->setText(q(v.lblDispEmbedded));
    lblDispDirty_->setText(q(v.lblDispDirty));
    lblDispNMIVector_->setText(q(v.lblDispNMIVector));
    lblDispResetVector_->setText(q(v.lblDispResetVector));
    lblDispIRQVector_->setText(q(v.lblDispIRQVector));
}

} // namespace orvane::ui
