// The status panel at the bottom of the main window: the "Status:" title, eight line labels
// and the "^"/"v" button that expands the panel upward over the controls above it.
#pragma once

#include "ui/Placer.h"

#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace orvane {
class StatusLog;
}

namespace orvane::ui {

class StatusPanel {
  public:
    StatusPanel(QWidget *client, const Placer &place);

    /// 0 collapsed (the newest line), 1 expanded (the eight newest lines).
    int state() const { return statusState_; }
    void setState(int s) { statusState_ = s; }
    void toggle() { statusState_ = statusState_ == 0 ? 1 : 0; }
    /// Lays the panel out for its state and shows the log's lines in it.
    void refresh(const StatusLog &log);
    QPushButton *button() const { return cmdStatusHeight_; }
    /// The hover text of a line: its whole text, which the panel may cut, and any hint.
    void setTipMaker(std::function<QString(const QString &line)> f) { tipFor_ = std::move(f); }

  private:
    Placer place_;
    int statusState_ = 0;
    int titleWidth_ = 0; // of the collapsed title: just its text
    QLabel *lblStatusTitle_ = nullptr;
    QFrame *cntStatus_ = nullptr;
    QLabel *lblStatus_[8] = {};
    QPushButton *cmdStatusHeight_ = nullptr;
    std::function<QString(const QString &)> tipFor_;
};

} // namespace orvane::ui
