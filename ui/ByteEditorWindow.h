// The byte editor window frmModify: shows the byte editor model and forwards its events.
#pragma once

#include "core/Workspace.h"
#include "engine/Engine.h"
#include "maintenance/ByteEditor.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane::ui {

class ByteEditorWindow : public QDialog {
    Q_OBJECT
  public:
    /// Loads the game at once; when the game is refused, loaded() is false and the window
    /// must not be shown.
    ByteEditorWindow(Workspace &ws, Engine &eng, QWidget *parent);

    bool loaded() const { return loaded_; }

    /// Runs the clean-up of "Return" once, however the window is closed.
    void done(int result) override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void createWidgets();
    void connectWidgets();
    /// Shows the model's labels, bytes, instruction and "List" state.
    void showModel();
    void showByte(int k);

    ByteEditor model_;
    bool loaded_ = false;
    bool cleanedUp_ = false;

    QLineEdit *txtStartPos_ = nullptr;
    QPushButton *cmdList_ = nullptr;
    QLabel *lblPos_[ByteEditor::kBytes] = {};
    QLineEdit *txt1stByte_[ByteEditor::kBytes] = {};
    QLabel *txtListInstr_ = nullptr;
    QPushButton *cmdNextOp_ = nullptr, *cmdDecPos_ = nullptr, *cmdIncPos_ = nullptr;
    QPushButton *cmdUsevRst_ = nullptr, *cmdWriteNes_ = nullptr, *cmdReturn_ = nullptr;
};

} // namespace orvane::ui
