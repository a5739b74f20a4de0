#include "ui/StatusPanel.h"

#include "core/StatusLog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace orvane::ui {

StatusPanel::StatusPanel(QWidget *c, const Placer &p) : place_(p) {
    lblStatusTitle_ = p.label(c, "lblStatusTitle", "Status:", 8, 280, 100);
    titleWidth_ = lblStatusTitle_->sizeHint().width() + 4;
    lblStatusTitle_->resize(titleWidth_, p.px(18));
    lblStatusTitle_->setAutoFillBackground(true); // opaque over the controls while expanded
    cntStatus_ = p.panel(c, "cntStatus", 8, 306, 520, 24);
    cntStatus_->setFrameShape(QFrame::StyledPanel);
    cntStatus_->setAutoFillBackground(true); // it covers the controls above while expanded
    for (int k = 0; k < 8; ++k)
        lblStatus_[k] =
            p.label(cntStatus_, QString("lblStatus%1").arg(k), "", 4, 3 + 17 * k, 512, 17);
    cmdStatusHeight_ = p.button(c, "cmdStatusHeight", "^", 536, 306, 24, 24);
    for (QLabel *l : lblStatus_)
        l->clear();
}

void StatusPanel::refresh(const StatusLog &log) {
    if (statusState_ == 1) {
        // The title heads the expanded panel as an opaque strip across the file fields'
        // column, so with the panel it covers the listing name row whole instead of sitting
        // half over its box.
        place_.place(lblStatusTitle_, 8, 169, 358, 18);
        place_.place(cntStatus_, 8, 187, 520, 143);
        cmdStatusHeight_->setText("v");
        cmdStatusHeight_->setToolTip("Show only the newest status line");
        for (int i = 0; i < 8; ++i)
            lblStatus_[7 - i]->setText(QString::fromStdString(log.line(i)));
    } else {
        lblStatusTitle_->setGeometry(place_.px(8), place_.px(280), titleWidth_, place_.px(18));
        place_.place(cntStatus_, 8, 306, 520, 24);
        cmdStatusHeight_->setText("^");
        cmdStatusHeight_->setToolTip("Show the eight newest status lines");
        lblStatus_[0]->setText(QString::fromStdString(log.line(0)));
    }
    for (QLabel *l : lblStatus_)
        l->setToolTip(tipFor_ ? tipFor_(l->text()) : l->text());
    lblStatusTitle_->raise();
    cntStatus_->raise();
}

} // namespace orvane::ui
