// The main window "NES Orvane": input and output fields, quick options, graphics colours,
// header analysis, the page selector, Go and the status panel.
#pragma once

#include "core/Workspace.h"
#include "maintenance/HeaderAnalysis.h"
#include "ui/Placer.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTabWidget;

namespace orvane {
class Engine;
struct GraphicsStore;
} // namespace orvane

namespace orvane::ui {

class AnalysisPage;
class DisassemblyWindow;
class GraphicsPanel;
class StatusLogWindow;
class StatusPanel;
class TriStateBox;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    Workspace &workspace() { return ws_; }
    /// Puts a game path into the input field as the game dialog's "..." would: analysis and
    /// automatic copying included.
    void openGame(const QString &path);

    /// Replaces the open-file dialog (tests): gets the caption, the filter and the start
    /// file name, returns the chosen path or "" when cancelled.
    using FileChooser =
        std::function<QString(const QString &caption, const QString &filter, const QString &start)>;
    void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }

    /// "File > Code/Data Log...": the log the next Go and export take, until it is cleared ("")
    /// or another game is opened. Posts which log is chosen.
    void setCodeDataLog(const std::string &path);
    std::string codeDataLog() const;
    /// "File > Import Labels...": a label file (.nl, .mlb, .dbg) the next Go and export take,
    /// with any taken before, until they are detached or another game is opened.
    void addLabelFile(const std::string &path);
    const std::vector<std::string> &labelFiles() const;
    /// "File > Detach Log and Labels": Go and export take neither any more.
    void detachFacts();
    /// Every status line since the last job began (oldest first).
    const std::vector<std::string> &jobLog() const { return jobLog_; }
    /// "View > Status Log...": the log window, opened on first use and kept.
    StatusLogWindow *openStatusLog();
    /// "View > Disassembly...": the game in the input field in the disassembly window, with the
    /// attached log and labels and its project; null when the game or project was refused.
    DisassemblyWindow *openDisassembly();

    int currentSection() const { return currentSection_; }
    int lastSection() const { return lastSection_; }
    int statusState() const;

    // The window's shared rules.
    void setGo();
    void grayOutBoxes();
    int moveObjectsByTab();
    void refreshStatus();
    void processInPathAndFln();
    int analyse();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

  private:
    void createWidgets();
    void createMenus();
    void createFileFields(QWidget *c);
    void createRightPages(QWidget *c);
    void createGraphicsPanel(QWidget *c);
    void connectWidgets();
    void connectQuickBoxes();
    void setQuickBoxTips();
    void startUp();

    void showMainBoxes();
    void setCopyToOutputEnabled();
    void showAutoCopyLook();
    void sectionChanged(int index);
    /// Takes the fields as the jobs see them and disables Go while one runs.
    void startJob();
    void goClick();
    /// "File > Export Buildable Source...": the game of the input field as ca65 source.
    void exportSourceClick();
    /// "File > Export Labels for Debuggers...": the labels job, in the format chosen.
    void exportLabelsClick();
    /// "File > Create Patch...": a patch from an original the user chooses to the game.
    void createPatchClick();
    /// "File > Apply Patch...": a patch onto the game, into a new file or the game itself.
    void applyPatchClick();
    /// "Edit > Undo Last Change" (Ctrl+Z): the game's last journalled change put back.
    void undoClick();
    /// Lays the fixed client out at the font's scale and sizes the window to fit its screen;
    /// where it does not fit, the client scrolls.
    void fitWindow();
    /// The log and label files attached, shown beside the menus.
    void showAttached();
    /// The folder of the game in the input field, where the open dialogs start; "" without one.
    QString gameFolder() const;
    /// After a job: Go and the boxes as the fields and the game now say.
    void finishJob();
    void cleanClick();
    void openGameDialog(bool analyseAfter);
    void openBmpDialog();
    QString chooseFile(const QString &caption, const QString &filter, const QString &start);
    void fieldLostFocus(QObject *field);
    void setTextRed(QLineEdit *e, bool red);
    /// A path field's text as the rules and the jobs see it (trimmed, "~/" expanded).
    std::string pathOf(const QLineEdit *field) const;
    void asmPagesTaken();
    void bmpPagesTaken(int highest);
    void openModify();
    void openOptions();
    void openHelp();
    void backToLastSection();

    Placer place_;
    Workspace ws_;
    std::unique_ptr<Engine> eng_;
    std::unique_ptr<GraphicsStore> gs_;
    AnalysisView view_;
    FileChooser fileChooser_;
    QString dialogFileName_; // the common dialog keeps the last chosen name

    int currentSection_ = 0;
    int lastSection_ = 0;
    int shownSection_ = 0; // the page shown before a change: the tab bar reports only the new one
    bool sectionGuard_ = false;
    int valGraphicsInsertOrExtract = 0;
    int copyLen_ = 0;

    // Controls; objectName = the control name.
    QAction *mnuOpen_ = nullptr, *mnuExportSource_ = nullptr, *mnuExit_ = nullptr,
            *mnuGeneral_ = nullptr, *mnuCodeDataLog_ = nullptr;
    QAction *mnuImportLabels_ = nullptr, *mnuExportLabels_ = nullptr, *mnuDetachFacts_ = nullptr,
            *mnuStatusLog_ = nullptr, *mnuViewChr_ = nullptr, *mnuDisassembly_ = nullptr;
    QAction *mnuCreatePatch_ = nullptr, *mnuApplyPatch_ = nullptr, *mnuUndo_ = nullptr,
            *mnuUndoJournal_ = nullptr;
    QScrollArea *cntClientScroll_ = nullptr;
    QWidget *client_ = nullptr;
    QLabel *lblAttached_ = nullptr;
    QPushButton *cmdStatusLog_ = nullptr;
    std::vector<std::string> jobLog_;
    QPointer<StatusLogWindow> logView_;
    QPointer<DisassemblyWindow> disassembly_;
    bool screenWatched_ = false;
    QTabBar *tabSections_ = nullptr;
    QLineEdit *txtInPathAndFln_ = nullptr, *txtOutPath_ = nullptr, *txtInBmpPathAndFln_ = nullptr;
    QLabel *lblOutPath_ = nullptr;
    QPushButton *cmdOpenNesFile_ = nullptr, *cmdOpenBmpFile_ = nullptr;
    QFrame *cntCopyToOutput_ = nullptr;
    QPushButton *cmdCopyToOutput_ = nullptr;
    TriStateBox *chkAutoCopy_ = nullptr, *chkCopyName_ = nullptr, *chkCopyPath_ = nullptr;
    TriStateBox *chkAllBanks_ = nullptr; // Disassemble: every PRG bank, whole-ROM listing
    QFrame *cntOutAsmFln_ = nullptr, *cntOutBmpFln_ = nullptr, *cntOutNesFln_ = nullptr;
    QFrame *cntOpenBmpFile_ = nullptr;
    QLineEdit *txtOutAsmFln_ = nullptr, *txtAsmExt_ = nullptr, *txtOutBmpFln_ = nullptr,
              *txtOutNesFln_ = nullptr;
    QComboBox *cboAsmMaxPages_ = nullptr, *cboBmpMaxPages_ = nullptr;
    QTabWidget *tabMainRight_ = nullptr;
    TriStateBox *chkIncludeAddress_ = nullptr, *chkIncludeHeader_ = nullptr,
                *chkIncludeOpVal_ = nullptr, *chkBranchToLabels_ = nullptr,
                *chkCommentCode_ = nullptr, *chkSeperateLines_ = nullptr, *chkRunTrace_ = nullptr,
                *chkNoIrqVector_ = nullptr, *chkUseLabels_ = nullptr;
    AnalysisPage *analysisPage_ = nullptr;
    GraphicsPanel *cntInsertOptions_ = nullptr;
    TriStateBox *chkSpecialAddress_ = nullptr, *chkDontAdd_ = nullptr;
    QPushButton *cmdGo_ = nullptr;
    std::unique_ptr<StatusPanel> status_;
};

} // namespace orvane::ui
