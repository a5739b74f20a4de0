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
    QPalette p = palette();
    const QColor c = grey ? QColor(119, 120, 121) : QColor(Qt::black);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

void TriStateBox::nextCheckState() {
    // A user's click only ever gives 0 or 1: off from 1 or 2, on from 0.
    setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
}

} // namespace orvane::ui
