#include "ui/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace orvane::ui {

QImage drawAppIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    // Cartridge body with the cut-off top corners and grip ridges of the console's games.
    QPainterPath body;
    body.moveTo(10, 6);
    body.lineTo(54, 6);
    body.lineTo(58, 10);
    body.lineTo(58, 58);
    body.lineTo(6, 58);
    body.lineTo(6, 10);
    body.closeSubpath();
    p.setPen(QPen(QColor(40, 40, 44), 2));
    p.setBrush(QColor(120, 122, 128));
    p.drawPath(body);
    p.setPen(QPen(QColor(90, 92, 98), 2));
    for (int y = 12; y <= 20; y += 4)
        p.drawLine(QPointF(14, y), QPointF(50, y));

    // Label: red band over a dark field with a row of hex-like blocks.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 36));
    p.drawRect(QRectF(12, 26, 40, 26));
    p.setBrush(QColor(214, 40, 40));
    p.drawRect(QRectF(12, 26, 40, 7));
    p.setBrush(QColor(240, 240, 240));
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(16 + 9 * i, 37, 6, 3));
        p.drawRect(QRectF(16 + 9 * i, 44, 6, 3));
    }
    return img;
}

QIcon appIcon() {
    QIcon icon;
    for (int s : kIconSizes)
        icon.addPixmap(QPixmap::fromImage(drawAppIcon(s)));
    return icon;
}

} // namespace orvane::ui
