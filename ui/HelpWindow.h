// "About": a short description of the program's features, one topic at a time.
#pragma once

#include <QDialog>

class QLabel;
class QRadioButton;

namespace orvane::ui {

class HelpWindow : public QDialog {
    Q_OBJECT
  public:
    /// Placed level with `owner`'s top edge, 6 pixels right of its left edge; opens on "Comments".
    explicit HelpWindow(QWidget *owner);

    /// The topic captions in their order, and the text shown for each.
    static const QStringList &topics();
    static QString topicText(int index);

  private:
    void createWidgets();
    void connectWidgets();
    void placeBy(QWidget *owner);

    QList<QRadioButton *> options_;
    QLabel *lblDesc_ = nullptr;
};

} // namespace orvane::ui
