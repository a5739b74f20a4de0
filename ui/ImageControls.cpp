#include "ui/ImageControls.h"

#include "core/FileIo.h"
#include "ui/ChrViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace orvane::ui {

namespace {
template <class T> T *control(QWidget *w, const char *name) {
    return w->findChild<T *>(name);
}
} // namespace

ImageControls::ImageControls(QWidget *window, Workspace &ws, GraphicsStore &gs, const Placer &place)
    : QObject(window), window_(window), ws_(ws), gs_(gs), watcher_(new QFileSystemWatcher(this)) {
    createControls(place);
    connectControls();
    refillInsertPages();
}

void ImageControls::createControls(const Placer &place) {
    // Extract mode: the format, right above the extension it changes.
    if (QWidget *bmpPanel = control<QWidget>(window_, "cntOutBmpFln")) {
        chkPng_ = new QCheckBox("PNG", bmpPanel);
        chkPng_->setObjectName("chkPng");
        chkPng_->setToolTip("Write each CHR page as an indexed PNG (NAME_00.png, ...) instead "
                            "of a 16-colour bitmap; the picture is the same");
        place.place(chkPng_, 172, 0, 56, 18);
        lblBmpExt_ = control<QLabel>(bmpPanel, "lblBmpExt");
    }
    // Insert mode: the page, where extract mode shows its page limit.
    if (QWidget *nesPanel = control<QWidget>(window_, "cntOutNesFln")) {
        auto *l = new QLabel("CHR Page:", nesPanel);
        l->setObjectName("lblInsertPage");
        place.place(l, 222, 22, 72, 18);
        cboInsertPage_ = new QComboBox(nesPanel);
        cboInsertPage_->setObjectName("cboInsertPage");
        const QString tip = "The CHR page of the game that Go overwrites with the bitmap or PNG "
                            "(page 0 is the first, as always)";
        cboInsertPage_->setToolTip(tip);
        l->setToolTip(tip);
        place.place(cboInsertPage_, 296, 20, 58, 22);
    }
    if (QWidget *graphics = control<QWidget>(window_, "cntInsertOptions")) {
        cmdViewChr_ = new QPushButton("View CHR...", graphics);
        cmdViewChr_->setObjectName("cmdViewChr");
        cmdViewChr_->setToolTip("Show the game's CHR pages in the chosen colours at 2x or 3x; "
                                "hovering a tile names its page, index and file offset. "
                                "Writes nothing");
        place.place(cmdViewChr_, 134, 156, 90, 24);
    }
}

void ImageControls::connectControls() {
    if (chkPng_) connect(chkPng_, &QCheckBox::toggled, this, &ImageControls::formatChosen);
    if (cboInsertPage_)
        connect(cboInsertPage_, &QComboBox::activated, this, &ImageControls::pageChosen);
    if (cmdViewChr_) connect(cmdViewChr_, &QPushButton::clicked, this, [this] { openViewer(); });
    if (auto *in = control<QLineEdit>(window_, "txtInPathAndFln"))
        connect(in, &QLineEdit::textChanged, this, &ImageControls::gameChanged);
    // A job may have written the game (insertion); this runs after the window's own handler.
    if (auto *go = control<QPushButton>(window_, "cmdGo"))
        connect(go, &QPushButton::clicked, this, &ImageControls::gameChanged);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &ImageControls::gameChanged);
    for (int n = 0; n < 4; ++n)
        if (auto *cb = control<QComboBox>(window_, qPrintable(QString("cboClr%1").arg(n))))
            // Queued: the window stores the choice in its own handler of the same change.
            connect(
                cb, &QComboBox::currentIndexChanged, this,
                [this] {
                    if (viewer_) viewer_->showColours();
                },
                Qt::QueuedConnection);
}

void ImageControls::formatChosen() {
    const bool png = chkPng_->isChecked();
    gs_.choice.format = png ? ImageFormat::Png : ImageFormat::Bmp;
    if (lblBmpExt_) lblBmpExt_->setText(png ? "png" : "bmp");
}

void ImageControls::pageChosen(int index) {
    // The first entry is the first page as the insertion has always written it.
    gs_.choice.insertPage = index > 0 ? index : -1;
}

void ImageControls::gameChanged() {
    refillInsertPages();
    watchGame();
    if (viewer_) viewer_->reload();
}

void ImageControls::refillInsertPages() {
    if (!cboInsertPage_) return;
    std::vector<std::uint8_t> head;
    int pages = 1;
    if (fileLength(ws_.txtInPathAndFln) >= 16 && readBytes(ws_.txtInPathAndFln, 0, 16, head) &&
        head.size() >= 16 && head[5] > 1)
        pages = head[5];
    if (cboInsertPage_->count() == pages) return;
    const int keep = cboInsertPage_->currentIndex();
    cboInsertPage_->clear();
    for (int p = 0; p < pages; ++p)
        cboInsertPage_->addItem(QString::number(p));
    cboInsertPage_->setCurrentIndex(keep >= 0 && keep < pages ? keep : 0);
    pageChosen(cboInsertPage_->currentIndex());
}

void ImageControls::watchGame() {
    if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
    const QString game = QString::fromStdString(ws_.txtInPathAndFln);
    if (fileLength(ws_.txtInPathAndFln) > 0) watcher_->addPath(game);
}

ChrViewer *ImageControls::openViewer() {
    if (!viewer_) viewer_ = new ChrViewer(ws_, window_);
    viewer_->reload();
    viewer_->show();
    viewer_->raise();
    return viewer_;
}

} // namespace orvane::ui
