#include "ui/Placer.h"

#include "ui/TriStateBox.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace orvane::ui {

double Placer::forFont(const QFont &font) {
    QFont base(font);
    base.setPixelSize(11);
    const QFontMetricsF now(font), drawn(base);
    // Letters may grow wider than lines grow taller: the layout follows whichever grew more.
    const QString sample = "Needs Cleaning: _## Output ASM File:";
    const double k = std::max(now.height() / drawn.height(),
                              now.horizontalAdvance(sample) / drawn.horizontalAdvance(sample));
    return std::max(1.0, k);
}

int Placer::px(int v) const {
    return static_cast<int>(std::lround(v * scale));
}

QRect Placer::rect(int x, int y, int w, int h) const {
    // Edges are scaled, not sizes, so controls that meet at scale 1 meet at every scale.
    return QRect(px(x), px(y), px(x + w) - px(x), px(y + h) - px(y));
}

void Placer::place(QWidget *w, int x, int y, int width, int height) const {
    w->setGeometry(rect(x, y, width, height));
}

void Placer::move(QWidget *w, int x, int y) const {
    w->move(px(x), px(y));
}

QLabel *Placer::label(QWidget *parent, const QString &name, const QString &text, int x, int y,
                      int w, int h) const {
    auto *l = new QLabel(text, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    place(l, x, y, w, h);
    return l;
}

QLineEdit *Placer::field(QWidget *parent, const QString &name, const QString &text, int x, int y,
                         int w) const {
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    place(e, x, y, w, 22);
    return e;
}

QPushButton *Placer::button(QWidget *parent, const QString &name, const QString &text, int x, int y,
                            int w, int h) const {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    place(b, x, y, w, h);
    return b;
}

TriStateBox *Placer::box(QWidget *parent, const QString &name, const QString &text, int x, int y,
                         int w) const {
    auto *b = new TriStateBox(name, text, parent);
    place(b, x, y, w, 20);
    return b;
}

QFrame *Placer::panel(QWidget *parent, const QString &name, int x, int y, int w, int h) const {
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    place(f, x, y, w, h);
    return f;
}

QComboBox *Placer::pageList(QWidget *parent, const QString &name, int x, int y) const {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItem("All");
    for (int k = 1; k <= 16; ++k)
        c->addItem(QString::number(k));
    place(c, x, y, 58, 22);
    return c;
}

int shownIndex(const QComboBox *c) {
    if (c->currentIndex() >= 0 && c->currentText() == c->itemText(c->currentIndex()))
        return c->currentIndex();
    return c->findText(c->currentText(), Qt::MatchExactly);
}

} // namespace orvane::ui
