// A check box with the three states of the settings: 0 off, 1 on, 2 on but not applicable
// (drawn greyed). State 2 is only ever set by code; a click on it turns the box off.
#pragma once

#include <QCheckBox>

namespace orvane::ui {

class TriStateBox : public QCheckBox {
    Q_OBJECT
  public:
    TriStateBox(const QString &name, const QString &text, QWidget *parent);

    /// 0, 1 or 2.
    int state() const;
    /// Sets 0, 1 or 2; a real change raises stateChanged as a click would.
    void setState(int v);
    /// Grey caption (the theme's disabled text colour) or the theme's own text colour.
    void setGreyText(bool grey);

  protected:
    void nextCheckState() override;
};

} // namespace orvane::ui
