/*
 * Builds the graphics panel of the main window and keeps its four colour lists in step with
 * valClr0..valClr3 of the shared Options. Choosing an entry writes its index into the matching
 * option, the Default and RGB buttons rewrite all four options and then redraw the lists, and
 * showColours pushes the options back into the lists. The mode buttons only emit modeChosen, while
 * showMode sets the buttons and the caption. A focus filter puts the stored choice back when typed
 * text names no entry.
 */
#include "ui/GraphicsPanel.h"

#include "graphics/Palette.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

namespace orvane::ui {

QIcon colourSwatch(int index) {
    const BmpColour &c = kBmpColours[static_cast<std::size_t>(index)];
    QPixmap px(16, 16);
    px.fill(QColor(c.red, c.green, c.blue));
    QPainter p(&px);
    p.setPen(QColor(128, 128, 128)); // black and white show on either theme
    p.drawRect(0, 0, 15, 15);
    return QIcon(px);
}

// Stops at whichever is shorter, the list or the colour table, so extra entries in a longer list
// get no icon.
void addColourSwatches(QComboBox *list) {
    for (int i = 0; i < list->count() && i < static_cast<int>(kBmpColours.size()); ++i)
        list->setItemIcon(i, colourSwatch(i));
}

GraphicsPanel::GraphicsPanel(QWidget *parent, const Placer &p, Options &options)
    : QFrame(parent), o_(options) {
    setObjectName("cntInsertOptions");
    p.place(this, 372, 28, 243, 222);
    setFrameShape(QFrame::StyledPanel);
    optExtractGraphics_ = new QRadioButton("Extract", this);
    optExtractGraphics_->setObjectName("optExtractGraphics");
    p.place(optExtractGraphics_, 10, 6, 90, 20);
    optInsertGraphics_ = new QRadioButton("Insert", this);
    optInsertGraphics_->setObjectName("optInsertGraphics");
    p.place(optInsertGraphics_, 110, 6, 90, 20);
    lblBmpColors_ = p.label(this, "lblBmpColors", "Assume BMP Colors:", 10, 34, 200);
    for (int n = 0; n < 4; ++n) {
        p.label(this, QString("lblClr%1").arg(n), QString("Color %1:").arg(n), 20, 56 + 26 * n, 60);
        cboClr_[n] = new QComboBox(this);
        cboClr_[n]->setObjectName(QString("cboClr%1").arg(n));
        // Editable with NoInsert, so typing can pick an existing entry but never adds one; entry
        // index stays equal to colour index.
        cboClr_[n]->setEditable(true);
        cboClr_[n]->setInsertPolicy(QComboBox::NoInsert);
        p.place(cboClr_[n], 84, 54 + 26 * n, 140, 22);
    }
    p.label(this, "lblTransparent", "(0 = BG / Transp.)", 20, 160, 200);
    cmdDefaultColors_ = p.button(this, "cmdDefaultColors", "Default", 20, 186, 90);
    cmdPalRGB_ = p.button(this, "cmdPalRGB", "RGB", 134, 186, 90);

    // The clicked signal fires only on user clicks, so showMode's setChecked calls emit nothing.
    connect(optExtractGraphics_, &QRadioButton::clicked, this, [this] { emit modeChosen(0); });
    connect(optInsertGraphics_, &QRadioButton::clicked, this, [this] { emit modeChosen(1); });
    for (int n = 0; n < 4; ++n) {
        // The activated signal fires only on a user choice, so showColours' setCurrentIndex never
        // writes back into the options.
        connect(cboClr_[n], &QComboBox::activated, this, [this, n](int index) {
            std::int16_t *clr[4] = {&o_.valClr0, &o_.valClr1, &o_.valClr2, &o_.valClr3};
            *clr[n] = static_cast<std::int16_t>(index);
        });
        // An editable combo's focus may sit in its line edit, so both are watched.
        cboClr_[n]->installEventFilter(this);
        cboClr_[n]->lineEdit()->installEventFilter(this);
    }
    connect(cmdDefaultColors_, &QPushButton::clicked, this, [this] {
        setDefaultColours(o_, false);
        showColours();
    });
    connect(cmdPalRGB_, &QPushButton::clicked, this, [this] {
        setRgbColours(o_);
        showColours();
    });
}

void GraphicsPanel::showMode(bool insert) {
    optInsertGraphics_->setChecked(insert);
    optExtractGraphics_->setChecked(!insert);
    lblBmpColors_->setText(insert ? "Assume Bmp Colors:" : "Use Bmp Colors:");
}

// Entries are added in table order, so entry n is colour n. Clearing loses the current index, so
// the options are shown again afterwards.
void GraphicsPanel::refillCboClrs() {
    for (QComboBox *cb : cboClr_) {
        cb->clear();
        for (const BmpColour &c : kBmpColours)
            cb->addItem(c.entry);
        addColourSwatches(cb);
    }
    showColours();
}

void GraphicsPanel::showColours() {
    const std::int16_t v[4] = {o_.valClr0, o_.valClr1, o_.valClr2, o_.valClr3};
    for (int n = 0; n < 4; ++n)
        cboClr_[n]->setCurrentIndex(v[n]);
}

bool GraphicsPanel::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Switching to another application or opening a list's popup is no leaving.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            // A focus change on any watched widget restores all four lists, not only the one that
            // lost focus.
            for (QComboBox *cb : cboClr_) {
                if (watched != cb && watched != cb->lineEdit()) continue;
                // Typed text that names no entry: the choice comes back.
                if (shownIndex(cb) < 0) showColours();
            }
        }
    }
    // The event is never consumed; the base class still handles it.
    return QFrame::eventFilter(watched, event);
}

} // namespace orvane::ui
