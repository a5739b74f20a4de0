// "Status Log": every line the last job posted (and any posted since), where the status panel
// has room for eight and cuts long ones. Selectable and copyable; it follows new lines while open.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace orvane::ui {

class StatusLogWindow : public QDialog {
    Q_OBJECT
  public:
    explicit StatusLogWindow(QWidget *owner);

    /// Shows these lines, oldest first.
    void showLines(const std::vector<std::string> &lines);
    QString text() const;

  private:
    void createWidgets();
    void connectWidgets();

    QPlainTextEdit *txtStatusLog_ = nullptr;
    QPushButton *cmdCopyLog_ = nullptr, *cmdCloseLog_ = nullptr;
};

} // namespace orvane::ui
