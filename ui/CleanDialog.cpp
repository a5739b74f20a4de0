#include "ui/CleanDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace orvane::ui {

CleanDialog::CleanDialog(std::uint8_t mapper, QWidget *parent) : QDialog(parent) {
    setObjectName("frmClean");
    setWindowTitle("Verify Clean Header");
    setModal(true);
    model_.Form_Load(mapper);
    createWidgets();
    connectWidgets();
}

void CleanDialog::createWidgets() {
    setFixedSize(400, 260);
    Label1_ = new QLabel(kCleanWarning, this);
    Label1_->setObjectName("Label1");
    Label1_->setWordWrap(true);
    Label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1_->setGeometry(12, 8, 376, 108);

    optStripByte7_ = new QRadioButton("Strip the second half of byte 7", this);
    optStripByte7_->setObjectName("optStripByte7");
    optStripByte7_->setGeometry(12, 120, 260, 22);
    optStripByte7_->setChecked(true);
    lblWillBecome_ = new QLabel(QString::fromStdString(model_.lblWillBecome), this);
    lblWillBecome_->setObjectName("lblWillBecome");
    lblWillBecome_->setGeometry(34, 142, 240, 20);

    optSetManual_ = new QRadioButton("Set to mapper...", this);
    optSetManual_->setObjectName("optSetManual");
    optSetManual_->setGeometry(12, 170, 140, 22);
    txtUserDefinedMapper_ =
        new QLineEdit(QString::fromStdString(model_.txtUserDefinedMapper), this);
    txtUserDefinedMapper_->setObjectName("txtUserDefinedMapper");
    txtUserDefinedMapper_->setGeometry(156, 170, 60, 22);
    lblRefusal_ = new QLabel(this);
    lblRefusal_->setObjectName("lblRefusal");
    lblRefusal_->setGeometry(12, 196, 376, 20);
    lblRefusal_->setStyleSheet("color: rgb(204, 0, 0);");

    cmdContinue_ = new QPushButton("Continue Cleaning", this);
    cmdContinue_->setObjectName("cmdContinue");
    cmdContinue_->setGeometry(160, 222, 130, 28);
    cmdContinue_->setDefault(true);
    cmdCancel_ = new QPushButton("Cancel", this);
    cmdCancel_->setObjectName("cmdCancel");
    cmdCancel_->setGeometry(300, 222, 88, 28);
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
        if (shown != t) txtUserDefinedMapper_->setText(shown); // the box only holds a number
    });
    connect(cmdContinue_, &QPushButton::clicked, this, [this] {
        if (model_.cmdContinue_Click()) {
            accept();
            return;
        }
        lblRefusal_->setText(QString::fromStdString(model_.refusal));
        txtUserDefinedMapper_->setFocus();
        txtUserDefinedMapper_->selectAll();
    });
    connect(cmdCancel_, &QPushButton::clicked, this, &CleanDialog::reject);
}

void CleanDialog::reject() {
    model_.cmdCancel_Click();
    QDialog::reject();
}

} // namespace orvane::ui
