/*
 * Asks how to clean a polluted byte 7 and keeps the answer in model_, a CleanDialogModel loaded
 * from the mapper passed in. Each widget event is forwarded to the matching model method, and the
 * model's fields are read back for display: the will-become preview, the filtered mapper text and
 * the refusal message. Continue closes with accept() only when the model agrees. Every cancel path
 * goes through reject(), which informs the model before the dialog closes.
 */
#include "ui/CleanDialog.h"

#include "ui/ScreenFit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane::ui {

CleanDialog::CleanDialog(std::uint8_t mapper, QWidget *parent) : QDialog(parent) {
    setObjectName("frmClean");
    setWindowTitle("Verify Clean Header");
    setModal(true);
    // Must come before createWidgets(), which takes the preview and mapper box texts from the
    // loaded model.
    model_.Form_Load(mapper);
    createWidgets();
    // The default radio button is checked before these connections exist, so construction does not
    // call optStripByte7_Click.
    connectWidgets();
}

void CleanDialog::createWidgets() {
    // Laid out, not placed: the captions take the room the user's font and DPI need.
    Label1_ = new QLabel(kCleanWarning);
    Label1_->setObjectName("Label1");
    Label1_->setWordWrap(true);
    Label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    optStripByte7_ = new QRadioButton("Strip the second half of byte 7");
    optStripByte7_->setObjectName("optStripByte7");
    optStripByte7_->setChecked(true);
    lblWillBecome_ = new QLabel(QString::fromStdString(model_.lblWillBecome));
    lblWillBecome_->setObjectName("lblWillBecome");

    optSetManual_ = new QRadioButton("Set to mapper...");
    optSetManual_->setObjectName("optSetManual");
    txtUserDefinedMapper_ = new QLineEdit(QString::fromStdString(model_.txtUserDefinedMapper));
    txtUserDefinedMapper_->setObjectName("txtUserDefinedMapper");
    // Room for five digits plus 16 pixels of frame and padding.
    txtUserDefinedMapper_->setMaximumWidth(
        txtUserDefinedMapper_->fontMetrics().horizontalAdvance("00000") + 16);
    lblRefusal_ = new QLabel;
    lblRefusal_->setObjectName("lblRefusal");
    // Red text, empty until Continue is refused.
    lblRefusal_->setStyleSheet("color: rgb(204, 0, 0);");

    cmdContinue_ = new QPushButton("Continue Cleaning");
    cmdContinue_->setObjectName("cmdContinue");
    // Enter presses Continue.
    cmdContinue_->setDefault(true);
    cmdCancel_ = new QPushButton("Cancel");
    cmdCancel_->setObjectName("cmdCancel");

    auto *becomeRow = new QHBoxLayout;
    // Indents the preview under the text of the radio button above it.
    becomeRow->addSpacing(22);
    becomeRow->addWidget(lblWillBecome_);
    becomeRow->addStretch();
    auto *manualRow = new QHBoxLayout;
    manualRow->addWidget(optSetManual_);
    manualRow->addWidget(txtUserDefinedMapper_);
    manualRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdContinue_);
    buttons->addWidget(cmdCancel_);
    auto *main = new QVBoxLayout(this);
    main->addWidget(Label1_);
    main->addWidget(optStripByte7_);
    main->addLayout(becomeRow);
    main->addLayout(manualRow);
    main->addWidget(lblRefusal_);
    main->addStretch();
    main->addLayout(buttons);
    // The old fixed width where the font allows, and the height the warning then needs.
    const int width = std::max(400, main->minimumSize().width());
    // Activated so heightForWidth reflects the word-wrapped warning at the chosen width.
    main->activate();
    resize(width, std::max(260, main->heightForWidth(width)));
    keepOnScreen(this);
}

void CleanDialog::connectWidgets() {
    connect(optStripByte7_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) model_.optStripByte7_Click();
    });
    connect(optSetManual_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) model_.optSetManual_Click();
    });
    connect(txtUserDefinedMapper_, &QLineEdit::textChanged, this, [this](const QString &t) {
        model_.txtUserDefinedMapper_Change(t.toStdString());
        const QString shown = QString::fromStdString(model_.txtUserDefinedMapper);
        // setText emits textChanged again and sends the shown text back to the model; that nested
        // call ends once the model returns the text unchanged.
        if (shown != t) txtUserDefinedMapper_->setText(shown); // the box only holds a number
    });
    connect(cmdContinue_, &QPushButton::clicked, this, [this] {
        if (model_.cmdContinue_Click()) {
            accept();
            return;
        }
        // On refusal the model's reason is shown and the mapper box is selected, so typing
        // replaces it.
        lblRefusal_->setText(QString::fromStdString(model_.refusal));
        txtUserDefinedMapper_->setFocus();
        txtUserDefinedMapper_->selectAll();
    });
    // Routed through the reject() override, so the button takes the same path as Escape and the
    // close button.
    connect(cmdCancel_, &QPushButton::clicked, this, &CleanDialog::reject);
}

void CleanDialog::reject() {
    // The model is told before the dialog closes, so its state is final when exec() returns.
    model_.cmdCancel_Click();
    QDialog::reject();
}

} // namespace orvane::ui
