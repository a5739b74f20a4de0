// An editable drop-down list of the options window.
#pragma once

#include <QComboBox>

namespace orvane::ui {

/// An editable drop-down list that tells a selection (activated), typed text (textEdited)
/// and leaving it (focusLost) apart, and knows whether an entry is selected.
class TextList : public QComboBox {
    Q_OBJECT
  public:
    TextList(const QString &name, const QStringList &entries, QWidget *parent = nullptr);
    /// The selected entry, or -1 once text has been typed.
    int selectedIndex() const { return typed_ ? -1 : currentIndex(); }
    void select(int index);
    /// Shows a text; an entry with exactly that text becomes the selection.
    void showText(const QString &text);

  signals:
    void focusLost();

  protected:
    void focusOutEvent(QFocusEvent *e) override;

  private:
    bool typed_ = false;
};

} // namespace orvane::ui
