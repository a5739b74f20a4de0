// Keeping top-level windows on the screen they are on: at a high DPI a window laid out for
// its content can be taller or wider than the screen, and whatever lies beyond the edge is
// out of reach. A window that would not fit is made smaller and scrolls its content instead.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace orvane::ui {

/// The frame the window system puts around `w`: the real one once it is known, and never less
/// than a title bar and thin borders, which a window not yet shown has not been given.
QMargins frameAllowance(const QWidget *w);
/// The screen area a window may cover: the available geometry of the screen `w` is on.
QRect screenArea(const QWidget *w);
/// The largest size `w` (without its frame) may take on its screen.
QSize largestFit(const QWidget *w);
/// Resizes `w` to `wanted` or, where the screen is smaller, to what fits, and moves it so that
/// its frame lies on the screen. Returns the size given.
QSize fitToScreen(QWidget *w, const QSize &wanted);
/// Moves `w` (keeping its size) so that its frame lies on its screen as far as it can.
void keepOnScreen(QWidget *w);

} // namespace orvane::ui
