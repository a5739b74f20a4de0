/*
 * Builds the CHR page window: a zoom choice, a scrolling canvas that paints every page of the
 * loaded set, a message label shown in its place when no pages were read, and a hover line.
 * ChrViewer owns the ChrPageSet, and the canvas keeps references to it and to the workspace, so
 * reload() replaces the set in place and relayout() then resizes the canvas to the new page count.
 * The canvas stacks pages one under another, and pageRect() is the single source of geometry for
 * both painting and hit-testing. Hover text goes from mouseMoveEvent through describe() and the
 * hovered signal into lblViewerTile_.
 */
#include "ui/ChrViewer.h"

#include "core/Hex.h"
#include "graphics/Palette.h"
#include "ui/ScreenFit.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane::ui {

namespace {
// Both constants enter relayout, pageRect and fitToZoom alike, so the canvas size, the painted
// positions and the window size stay in step.
constexpr int kCaption = 18; // caption line above each page
constexpr int kGap = 8;      // space below each page
} // namespace

ChrViewer::ChrViewer(Workspace &ws, QWidget *parent) : QDialog(parent), ws_(ws) {
    setObjectName("frmChrViewer");
    setWindowTitle("CHR Pages");
    setModal(false);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel("Zoom:"));
    optViewScale2_ = new QRadioButton("2x");
    optViewScale2_->setObjectName("optViewScale2");
    optViewScale3_ = new QRadioButton("3x");
    optViewScale3_->setObjectName("optViewScale3");
    optViewScale2_->setChecked(true);
    optViewScale2_->setToolTip("Draw each CHR pixel as 2x2 screen pixels");
    optViewScale3_->setToolTip("Draw each CHR pixel as 3x3 screen pixels");
    top->addWidget(optViewScale2_);
    top->addWidget(optViewScale3_);
    top->addStretch();

    // The canvas holds a reference to pages_, so later assignments in reload() reach it without
    // passing the set again.
    canvas_ = new ChrPageCanvas(ws_, pages_, this);
    canvas_->setObjectName("picChrPages");
    scroll_ = new QScrollArea;
    scroll_->setObjectName("cntChrPages");
    scroll_->setWidget(canvas_);
    lblViewerMessage_ = new QLabel;
    lblViewerMessage_->setObjectName("lblViewerMessage");
    lblViewerMessage_->setAlignment(Qt::AlignCenter);
    lblViewerTile_ = new QLabel(" ");
    lblViewerTile_->setObjectName("lblViewerTile");

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(scroll_, 1);
    // Both get stretch 1 because reload() shows exactly one of the scroll area and the message at
    // a time.
    layout->addWidget(lblViewerMessage_, 1);
    layout->addWidget(lblViewerTile_);

    connect(optViewScale2_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) setScale(2);
    });
    connect(optViewScale3_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) setScale(3);
    });
    connect(canvas_, &ChrPageCanvas::hovered, this,
            [this](const QString &t) { lblViewerTile_->setText(t.isEmpty() ? " " : t); });
    // reload() runs first so the visible widgets are settled before fitToZoom measures the layout.
    reload();
    fitToZoom();
}

void ChrViewer::fitToZoom() {
    // As wide as the pages at this zoom and tall enough for one page, as the screen allows.
    layout()->activate();
    const QMargins m = layout()->contentsMargins();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    const int frame = 2 * scroll_->frameWidth();
    const int s = canvas_->scale();
    // Two gaps, because reload() hides one of the scroll area and the message, leaving three
    // visible items: the zoom row, one of those two, and the hover line.
    const int spacing = 2 * std::max(0, layout()->spacing());
    const int chrome = m.top() + m.bottom() + optViewScale2_->sizeHint().height() +
                       lblViewerTile_->sizeHint().height() + spacing;
    // At 2x this is 512 pixels of page plus frame, scroll bar and margins, and 18 + 256 + 8 pixels
    // for one captioned page; at 3x it is 768 wide and 18 + 384 + 8 tall.
    const QSize wanted(256 * s + frame + bar + m.left() + m.right(),
                       chrome + kCaption + 128 * s + kGap + frame);
    // The result is never smaller than the layout's minimum, and fitToScreen then keeps it within
    // the screen.
    fitToScreen(this, wanted.expandedTo(minimumSizeHint()));
}

// The window size is left as it is; only the canvas is resized, for the new page count at the
// current zoom.
void ChrViewer::reload() {
    pages_ = loadChrPages(ws_.txtInPathAndFln);
    const bool any = !pages_.pages.empty();
    lblViewerMessage_->setText(QString::fromStdString(pages_.message));
    lblViewerMessage_->setVisible(!any);
    scroll_->setVisible(any);
    // The old hover text may name a tile that no longer exists.
    lblViewerTile_->setText(" ");
    canvas_->relayout(canvas_->scale());
}

void ChrViewer::showColours() {
    canvas_->update();
}

void ChrViewer::setScale(int scale) {
    (scale == 3 ? optViewScale3_ : optViewScale2_)->setChecked(true);
    canvas_->relayout(scale);
    fitToZoom();
    lblViewerTile_->setText(" "); // the pointer is over another tile now
}

int ChrViewer::scale() const {
    return canvas_->scale();
}

ChrPageCanvas::ChrPageCanvas(const Workspace &ws, const ChrPageSet &pages, QWidget *parent)
    : QWidget(parent), ws_(ws), pages_(pages) {
    // Mouse tracking makes mouseMoveEvent fire without a button held, so hovering alone updates
    // the tile line.
    setMouseTracking(true);
}

void ChrPageCanvas::relayout(int scale) {
    scale_ = scale;
    const int n = static_cast<int>(pages_.pages.size());
    // Each page takes a caption, its image and a gap: 4 pages at 2x need 4 × (18 + 256 + 8) = 1128
    // pixels; with no pages the height is zero.
    resize(256 * scale_, n * (kCaption + 128 * scale_ + kGap));
    update();
}

QRect ChrPageCanvas::pageRect(int index) const {
    // This is the image part only, below the caption: at 2x, page 1 starts at 282 + 18 = 300.
    return QRect(0, index * (kCaption + 128 * scale_ + kGap) + kCaption, 256 * scale_,
                 128 * scale_);
}

void ChrPageCanvas::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.fillRect(event->rect(), palette().window());
    QVector<QRgb> table;
    for (const BmpColour &c : kBmpColours)
        table.push_back(qRgb(c.red, c.green, c.blue));
    for (int i = 0; i < static_cast<int>(pages_.pages.size()); ++i) {
        const QRect r = pageRect(i);
        const QRect whole = r.adjusted(0, -kCaption, 0, 0);
        // Pages whose caption and image both lie outside the area to repaint are skipped.
        if (!whole.intersects(event->rect())) continue;
        const ChrPage &page = pages_.pages[static_cast<std::size_t>(i)];
        const QString offset =
            QString::fromStdString(retHexLong(static_cast<std::int32_t>(page.fileOffset), 6));
        const QString caption =
            page.number < 0 ? "Special address, file offset $" + offset
                            : QString("Page %1, file offset $%2").arg(page.number).arg(offset);
        p.drawText(QRect(0, r.top() - kCaption, r.width(), kCaption), Qt::AlignVCenter, caption);
        // Colours are looked up at every paint, so a new choice shows at once.
        QImage img(256, 128, QImage::Format_Indexed8);
        img.setColorTable(table);
        for (int y = 0; y < 128; ++y) {
            uchar *line = img.scanLine(y);
            for (int x = 0; x < 256; ++x)
                line[x] = static_cast<uchar>(retViewColour(page, ws_.options, x, y));
        }
        p.drawImage(r, img); // no smoothing: whole pixels at 2x and 3x
    }
}

QString ChrPageCanvas::describe(const QPoint &pt) const {
    for (int i = 0; i < static_cast<int>(pages_.pages.size()); ++i) {
        const QRect r = pageRect(i);
        if (!r.contains(pt)) continue;
        // Integer division maps a screen pixel to a CHR pixel: at 3x, point (100, 50) on page 0
        // lies 32 pixels below the image top and gives (33, 10).
        const int x = (pt.x() - r.left()) / scale_, y = (pt.y() - r.top()) / scale_;
        return QString::fromStdString(
            retTileDescription(pages_.pages[static_cast<std::size_t>(i)], x, y));
    }
    return {};
}

void ChrPageCanvas::mouseMoveEvent(QMouseEvent *event) {
    emit hovered(describe(event->position().toPoint()));
}

void ChrPageCanvas::leaveEvent(QEvent *) {
    // The empty text makes the viewer show a blank tile line when the pointer leaves.
    emit hovered(QString());
}

} // namespace orvane::ui
