#include "ui/TriStateBox.h"

namespace orvane::ui {

TriStateBox::TriStateBox(const QString &name, const QString &text, QWidget *parent)
    : QCheckBox(text, parent) {
    setObjectName(name);
}

int TriStateBox::state() const {
    switch (checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void TriStateBox::setState(int v) {
    setCheckState(v == 2 ? Qt::PartiallyChecked : (v != 0 ? Qt::Checked : Qt::Unchecked));
}

void TriStateBox::setGreyText(bool grey) {
    // Unset, the box takes the theme's own text colour again, dark themes included.
    setPalette(QPalette());
    if (!grey) return;
    QPalette p = palette();
    const QColor c = p.color(QPalette::Disabled, QPalette::WindowText);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            p.setColor(g, role, c);
    setPalette(p);
}

void TriStateBox::nextCheckState() {
    // A user's click only ever gives 0 or 1: off from 1 or 2, on from 0.
    setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
}

} // namespace orvane::ui
