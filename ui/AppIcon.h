// The program's icon: a game cartridge, drawn in code so the window icon and the installed
// icon files come from one drawing.
#pragma once

#include <QIcon>
#include <QImage>

namespace orvane::ui {

/// The icon drawn at size x size pixels.
QImage drawAppIcon(int size);
/// The icon at the usual sizes, for windows.
QIcon appIcon();
/// The sizes the icon is installed at.
inline constexpr int kIconSizes[] = {16, 32, 48, 64, 128, 256};

} // namespace orvane::ui
