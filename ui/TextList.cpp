#include "ui/TextList.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace orvane::ui {

TextList::TextList(const QString &name, const QStringList &entries, QWidget *parent)
    : QComboBox(parent) {
    setObjectName(name);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    addItems(entries);
    setCurrentIndex(-1);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { typed_ = true; });
    connect(this, qOverload<int>(&QComboBox::activated), this, [this] { typed_ = false; });
}

void TextList::select(int index) {
    setCurrentIndex(index);
    if (index >= 0) setEditText(itemText(index));
    typed_ = index < 0;
}

void TextList::showText(const QString &text) {
    const int index = findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) setCurrentIndex(index);
    setEditText(text);
    typed_ = index < 0;
}

void TextList::focusOutEvent(QFocusEvent *e) {
    QComboBox::focusOutEvent(e);
    // A popup of the list, or another window, takes the focus without the user leaving the list.
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        emit focusLost();
}

} // namespace orvane::ui
