#include "ui/ByteEditorWindow.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane::ui {

namespace {

QFont courier() {
    QFont f("Courier New");
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

QPushButton *button(const char *name, const char *caption) {
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    // Enter belongs to the byte boxes: no button of this window presses on Enter.
    b->setAutoDefault(false);
    return b;
}

} // namespace

ByteEditorWindow::ByteEditorWindow(Workspace &ws, Engine &eng, QWidget *parent)
    : QDialog(parent), model_(ws, eng) {
    setObjectName("frmModify");
    setWindowTitle("NES Orvane - Modify");
    createWidgets();
    connectWidgets();
    if (parent) move(parent->pos());
    loaded_ = model_.Form_Load() != 1;
    if (!loaded_) return;
    txtStartPos_->setText(QString::fromStdString(model_.txtStartPos()));
    showModel();
}

void ByteEditorWindow::createWidgets() {
    txtStartPos_ = new QLineEdit;
    txtStartPos_->setObjectName("txtStartPos");
    txtStartPos_->setMaxLength(4);
    txtStartPos_->setFont(courier());
    txtStartPos_->setMaximumWidth(70);
    cmdList_ = button("cmdList", "List");
    cmdUsevRst_ = button("cmdUsevRst", "Use Reset Vector");

    auto *bytes = new QGridLayout;
    for (int k = 0; k < ByteEditor::kBytes; ++k) {
        lblPos_[k] = new QLabel;
        lblPos_[k]->setObjectName(QString("lblPos%1").arg(k));
        lblPos_[k]->setFont(courier());
        lblPos_[k]->setAlignment(Qt::AlignCenter);
        txt1stByte_[k] = new QLineEdit;
        txt1stByte_[k]->setObjectName(QString("txt1stByte%1").arg(k));
        txt1stByte_[k]->setMaxLength(2);
        txt1stByte_[k]->setFont(courier());
        txt1stByte_[k]->setAlignment(Qt::AlignCenter);
        txt1stByte_[k]->setMaximumWidth(44);
        bytes->addWidget(lblPos_[k], 0, k);
        bytes->addWidget(txt1stByte_[k], 1, k);
    }

    txtListInstr_ = new QLabel;
    txtListInstr_->setObjectName("txtListInstr");
    txtListInstr_->setFont(courier());
    txtListInstr_->setTextFormat(Qt::PlainText);
    cmdNextOp_ = button("cmdNextOp", "+ 1 Opcode");
    cmdDecPos_ = button("cmdDecPos", "- 1 byte");
    cmdIncPos_ = button("cmdIncPos", "+ 1 byte");
    cmdWriteNes_ = button("cmdWriteNes", "Save Changes to File");
    cmdReturn_ = button("cmdReturn", "Return");

    auto *startRow = new QHBoxLayout;
    startRow->addWidget(txtStartPos_);
    startRow->addWidget(cmdList_);
    startRow->addStretch();
    startRow->addWidget(cmdUsevRst_);
    auto *moveRow = new QHBoxLayout;
    moveRow->addWidget(txtListInstr_, 1);
    moveRow->addWidget(cmdDecPos_);
    moveRow->addWidget(cmdIncPos_);
    moveRow->addWidget(cmdNextOp_);
    auto *endRow = new QHBoxLayout;
    endRow->addStretch();
    endRow->addWidget(cmdWriteNes_);
    endRow->addWidget(cmdReturn_);
    auto *main = new QVBoxLayout(this);
    main->addLayout(startRow);
    main->addLayout(bytes);
    main->addLayout(moveRow);
    main->addLayout(endRow);
}

void ByteEditorWindow::connectWidgets() {
    auto act = [this](QPushButton *b, void (ByteEditor::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] {
            (model_.*handler)();
            showModel();
        });
    };
    act(cmdDecPos_, &ByteEditor::cmdDecPos_Click);
    act(cmdIncPos_, &ByteEditor::cmdIncPos_Click);
    act(cmdNextOp_, &ByteEditor::cmdNextOp_Click);
    act(cmdUsevRst_, &ByteEditor::cmdUsevRst_Click);
    act(cmdList_, &ByteEditor::cmdList_Click);

    connect(txtStartPos_, &QLineEdit::textChanged, this, [this](const QString &t) {
        model_.txtStartPos_Change(t.toStdString());
        cmdList_->setEnabled(model_.cmdListEnabled());
    });
    txtStartPos_->installEventFilter(this);
    for (int k = 0; k < ByteEditor::kBytes; ++k) {
        connect(txt1stByte_[k], &QLineEdit::textEdited, this, [this, k](const QString &t) {
            model_.txt1stByte_Change(k, t.toStdString());
            showByte(k);
        });
        txt1stByte_[k]->installEventFilter(this);
    }

    // No message on saving: a refusal reaches the status panel by itself.
    connect(cmdWriteNes_, &QPushButton::clicked, this, [this] { model_.cmdWriteNes_Click(); });
    connect(cmdReturn_, &QPushButton::clicked, this, &QDialog::accept);
}

void ByteEditorWindow::showModel() {
    for (int k = 0; k < ByteEditor::kBytes; ++k) {
        lblPos_[k]->setText(QString::fromStdString(model_.lblPos(k)));
        showByte(k);
    }
    txtListInstr_->setText(QString::fromStdString(model_.txtListInstr()));
    cmdList_->setEnabled(model_.cmdListEnabled());
}

void ByteEditorWindow::showByte(int k) {
    QLineEdit *box = txt1stByte_[k];
    const QString text = QString::fromStdString(model_.txt1stByte(k));
    if (box->text() != text) {
        const int cursor = box->cursorPosition();
        box->setText(text);
        box->setCursorPosition(cursor);
    }
    box->setReadOnly(!model_.byteEditable(k));
    // The box keeps its own white (or red) whatever the theme, so its text must be dark too:
    // a dark theme's light text on it would be unreadable.
    const ByteEditor::Rgb c = model_.byteBackground(k);
    QPalette p = box->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, QColor(c.r, c.g, c.b));
        p.setColor(g, QPalette::Text, Qt::black);
    }
    box->setPalette(p);
}

bool ByteEditorWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && loaded_ && !cleanedUp_) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == txtStartPos_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // Enter in the address box lists from the typed address, as "List" does.
            if (cmdList_->isEnabled()) cmdList_->click();
            return true;
        }
        for (int k = 0; k < ByteEditor::kBytes && (key == Qt::Key_Return || key == Qt::Key_Enter);
             ++k) {
            if (watched != txt1stByte_[k]) continue;
            // Enter takes the byte as leaving the box does, and goes on to the next box.
            model_.txt1stByte_LostFocus(k);
            showByte(k);
            if (k + 1 < ByteEditor::kBytes) txt1stByte_[k + 1]->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // Only a move to another control of this window leaves a box; switching windows does not.
    const auto reason = event->type() == QEvent::FocusOut
                            ? static_cast<QFocusEvent *>(event)->reason()
                            : Qt::OtherFocusReason;
    if (event->type() == QEvent::FocusOut && reason != Qt::ActiveWindowFocusReason &&
        reason != Qt::PopupFocusReason && loaded_ && !cleanedUp_) {
        if (watched == txtStartPos_) {
            model_.txtStartPos_Change(txtStartPos_->text().toStdString());
            cmdList_->setEnabled(model_.cmdListEnabled());
        }
        for (int k = 0; k < ByteEditor::kBytes; ++k) {
            if (watched != txt1stByte_[k]) continue;
            model_.txt1stByte_LostFocus(k);
            showByte(k);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ByteEditorWindow::done(int result) {
    // The window's close button and Escape end here as "Return" does: the clean-up throws
    // unsaved bytes and validity marks away before the next job.
    if (loaded_ && !cleanedUp_) {
        cleanedUp_ = true;
        model_.cmdReturn_Click();
    }
    QDialog::done(result);
}

} // namespace orvane::ui
