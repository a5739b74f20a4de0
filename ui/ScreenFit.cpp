#include "ui/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace orvane::ui {

namespace {
// A title bar and borders as common window managers draw them.
const QMargins kLeastFrame(4, 32, 4, 4);
} // namespace

QMargins frameAllowance(const QWidget *w) {
    QMargins m;
    if (w->isVisible()) {
        const QRect f = w->frameGeometry(), g = w->geometry();
        m = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                     f.bottom() - g.bottom());
    }
    return QMargins(std::max(m.left(), kLeastFrame.left()), std::max(m.top(), kLeastFrame.top()),
                    std::max(m.right(), kLeastFrame.right()),
                    std::max(m.bottom(), kLeastFrame.bottom()));
}

QRect screenArea(const QWidget *w) {
    // A window not yet shown opens on its owner's screen.
    QScreen *s = !w->isVisible() && w->parentWidget() ? w->parentWidget()->screen() : w->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
}

QSize largestFit(const QWidget *w) {
    const QMargins m = frameAllowance(w);
    const QRect area = screenArea(w);
    return QSize(std::max(1, area.width() - m.left() - m.right()),
                 std::max(1, area.height() - m.top() - m.bottom()));
}

QSize fitToScreen(QWidget *w, const QSize &wanted) {
    const QSize s = wanted.boundedTo(largestFit(w));
    w->resize(s);
    keepOnScreen(w);
    return s;
}

void keepOnScreen(QWidget *w) {
    const QMargins m = frameAllowance(w);
    const QRect area = screenArea(w);
    // A top-level window's position is that of its frame.
    const int frameW = w->width() + m.left() + m.right();
    const int frameH = w->height() + m.top() + m.bottom();
    QPoint p = w->pos();
    p.setX(std::max(area.left(), std::min(p.x(), area.left() + area.width() - frameW)));
    p.setY(std::max(area.top(), std::min(p.y(), area.top() + area.height() - frameH)));
    if (p != w->pos()) w->move(p);
}

} // namespace orvane::ui
