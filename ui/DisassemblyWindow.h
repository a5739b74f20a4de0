// The disassembly window: the open game as a table of instructions and data, to read, follow,
// name and mark. Every edit goes into the game's project file and can be undone; the analysis
// runs again after each one and the view keeps its place.
#pragma once

#include "core/Workspace.h"
#include "engine/Engine.h"
#include "engine/ViewAnalysis.h"
#include "project/Project.h"
#include "ui/DisassemblyModel.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStringListModel;
class QTableView;
class QUndoStack;

namespace orvane::ui {

class DisassemblyWindow : public QMainWindow {
    Q_OBJECT
  public:
    /// Opens the project of the game at gamePath (projectPath, or <game>.orvane beside it when
    /// empty) and analyses the game with `facts` and the project; when the game or its project
    /// is refused, loaded() is false, problems() says why, and the window must not be shown.
    DisassemblyWindow(const Options &options, const std::string &gamePath, const FactSources &facts,
                      bool allBanks, const std::string &projectPath, QWidget *parent);
    ~DisassemblyWindow() override;

    bool loaded() const { return loaded_; }
    const std::vector<std::string> &problems() const { return problems_; }

    /// Asks for a text (rename, comment); false when cancelled. Replaceable for tests.
    using Asker = std::function<bool(const QString &title, const QString &label, QString &text)>;
    void setAsker(Asker a) { asker_ = std::move(a); }
    /// Asks for one of a few choices; -1 when cancelled. Replaceable for tests.
    using Chooser = std::function<int(const QString &title, const QStringList &choices)>;
    void setChooser(Chooser c) { chooser_ = std::move(c); }

    DisassemblyModel &model() { return *model_; }
    const Project &project() const { return project_; }
    const std::string &projectPath() const { return projectPath_; }
    const ViewAnalysis &analysis() const { return view_; }
    QUndoStack *undoStack() const { return undo_; }

    ViewPlace currentPlace() const;
    int currentRow() const;
    /// Goes to a label name or an address ("C000", "$C000", "03:A000"); false when none fits.
    bool goToText(const QString &text);
    /// Selects the row holding p and shows it, remembering where the view was for Back.
    bool navigateTo(const ViewPlace &p, bool remember = true);
    /// Follows the operand or address entry of the current row.
    bool followOperand();
    void goBack();
    void goForward();
    /// Searches onward from the current row for a label, an address or a byte pattern
    /// ("A9 ?? 8D"); false when nothing matches.
    bool findNext(const QString &text);

    // Edits, each one undoable and saved into the project file.
    void renameClick();
    void commentClick();
    void markSelection(RangeType type);
    void addEntryClick();
    /// The last line this window's jobs posted.
    QString lastStatus() const;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

  private:
    friend class ProjectEdit;
    void createWidgets();
    void createActions();
    void connectWidgets();
    /// The analysis of the game as the project now stands, into view_ (bank: the bank index an
    /// edit touched, analysed alone where the analysis allows; -1: every bank).
    void analyse(int bank);
    /// Makes p the project: saved, analysed again and shown at the same place.
    void setProject(const Project &p, int bank);
    /// Records an edit from the current project to p; false (the reason shown) when the
    /// project would not pass its checks.
    bool applyEdit(const Project &p, const QString &text, int bank);
    void showContent();
    void showPlaceDetails();
    void fillEntries();
    void exportSourceClick();
    void exportLabelsClick();
    void saveGeometryNow();
    /// Selected rows' bytes: first place and last byte; false when nothing is selected.
    bool selection(ViewPlace &first, std::int32_t &last) const;
    bool ask(const QString &title, const QString &label, QString &text);
    void status(const QString &line);

    Workspace ws_;
    std::unique_ptr<Engine> eng_;
    FactSources facts_;
    bool allBanks_ = false;
    std::string gamePath_, projectPath_;
    Project project_;
    std::int32_t bankLimit_ = -1;
    ViewAnalysis view_;
    bool loaded_ = false;
    std::vector<std::string> problems_;
    std::vector<ViewPlace> back_, forward_;
    Asker asker_;
    Chooser chooser_;

    DisassemblyModel *model_ = nullptr;
    QTableView *tblListing_ = nullptr;
    QComboBox *cboBank_ = nullptr;
    QLineEdit *txtGoto_ = nullptr, *txtSearch_ = nullptr;
    QPushButton *cmdFindNext_ = nullptr;
    QListWidget *lstEntries_ = nullptr, *lstXrefs_ = nullptr;
    QLabel *lblXrefs_ = nullptr, *lblStatus_ = nullptr;
    QStringListModel *names_ = nullptr;
    QUndoStack *undo_ = nullptr;
    QAction *actBack_ = nullptr, *actForward_ = nullptr, *actGoto_ = nullptr, *actFollow_ = nullptr,
            *actFindNext_ = nullptr;
    QAction *actRename_ = nullptr, *actComment_ = nullptr, *actCode_ = nullptr, *actData_ = nullptr,
            *actWords_ = nullptr, *actRtsTable_ = nullptr, *actSplit_ = nullptr,
            *actText_ = nullptr, *actEntry_ = nullptr;
    QAction *actUndo_ = nullptr, *actRedo_ = nullptr, *actExportSource_ = nullptr,
            *actExportLabels_ = nullptr, *actClose_ = nullptr;
};

} // namespace orvane::ui
