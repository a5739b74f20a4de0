#include "ui/StatusLogWindow.h"

#include "ui/ScreenFit.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvane::ui {

StatusLogWindow::StatusLogWindow(QWidget *owner) : QDialog(owner) {
    setObjectName("frmStatusLog");
    setWindowTitle("Status Log");
    setModal(false);
    createWidgets();
    connectWidgets();
    if (owner) move(owner->pos() + QPoint(24, 24));
    fitToScreen(this, QSize(640, 360));
}

void StatusLogWindow::createWidgets() {
    auto *lblLogNote = new QLabel("Every status line since the last job began:");
    lblLogNote->setObjectName("lblLogNote");
    txtStatusLog_ = new QPlainTextEdit;
    txtStatusLog_->setObjectName("txtStatusLog");
    txtStatusLog_->setReadOnly(true);
    txtStatusLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtStatusLog_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    txtStatusLog_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    cmdCopyLog_ = new QPushButton("Copy All");
    cmdCopyLog_->setObjectName("cmdCopyLog");
    cmdCopyLog_->setToolTip("Copy every line of the log to the clipboard");
    cmdCopyLog_->setAutoDefault(false);
    cmdCloseLog_ = new QPushButton("Close");
    cmdCloseLog_->setObjectName("cmdCloseLog");

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdCopyLog_);
    buttons->addWidget(cmdCloseLog_);
    auto *main = new QVBoxLayout(this);
    main->addWidget(lblLogNote);
    main->addWidget(txtStatusLog_, 1);
    main->addLayout(buttons);
}

void StatusLogWindow::connectWidgets() {
    connect(cmdCopyLog_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(text()); });
    connect(cmdCloseLog_, &QPushButton::clicked, this, &QDialog::close);
}

void StatusLogWindow::showLines(const std::vector<std::string> &lines) {
    QString all;
    for (const std::string &l : lines) {
        if (!all.isEmpty()) all += '\n';
        all += QString::fromStdString(l);
    }
    if (all == txtStatusLog_->toPlainText()) return;
    txtStatusLog_->setPlainText(all);
    // The newest line in view, as in the panel.
    txtStatusLog_->verticalScrollBar()->setValue(txtStatusLog_->verticalScrollBar()->maximum());
}

QString StatusLogWindow::text() const {
    return txtStatusLog_->toPlainText();
}

} // namespace orvane::ui
