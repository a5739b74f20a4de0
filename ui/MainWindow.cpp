#include "ui/MainWindow.h"

#include "core/FileIo.h"
#include "core/GreyRules.h"
#include "core/Paths.h"
#include "core/UndoJournal.h"
#include "engine/Engine.h"
#include "engine/OutsideFacts.h"
#include "export/Export.h"
#include "graphics/Graphics.h"
#include "graphics/Palette.h"
#include "patch/PatchJob.h"
#include "ui/AnalysisPage.h"
#include "ui/AppIcon.h"
#include "ui/ByteEditorWindow.h"
#include "ui/CleanDialog.h"
#include "ui/DisassemblyWindow.h"
#include "ui/GraphicsPanel.h"
#include "ui/HelpWindow.h"
#include "ui/ImageControls.h"
#include "ui/OptionsWindow.h"
#include "ui/ScreenFit.h"
#include "ui/StatusLogWindow.h"
#include "ui/StatusPanel.h"
#include "ui/TriStateBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace orvane::ui {

namespace {
const QColor kFieldRed(204, 0, 0);

std::string str(const QString &s) {
    return s.toStdString();
}
std::string home() {
    return QDir::homePath().toStdString();
}
QString qstr(const std::string &s) {
    return QString::fromStdString(s);
}
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), eng_(std::make_unique<Engine>()),
      gs_(std::make_unique<GraphicsStore>()) {
    setObjectName("frmMain");
    setWindowTitle("NES Orvane");
    setWindowIcon(appIcon());
    setAcceptDrops(true);
    // The user's own font; the fixed layout grows with it so nothing is cut off.
    place_.scale = Placer::forFont(font());
    createWidgets();
    connectWidgets();
    startUp();
    // ---- image extras: PNG choice, insert page, CHR page viewer (ui/ImageControls) ----
    new ImageControls(this, ws_, *gs_, place_); // owned by the window; finds its panels by name
}

MainWindow::~MainWindow() {
    ws_.status.setListener(nullptr);
    ws_.setGoEnabled = nullptr;
}

// ---- widgets ---------------------------------------------------------------------------

void MainWindow::createWidgets() {
    createMenus();
    // The fixed layout sits in a scroll area that scrolls only where the screen is too small.
    cntClientScroll_ = new QScrollArea(this);
    cntClientScroll_->setObjectName("cntClientScroll");
    cntClientScroll_->setFrameShape(QFrame::NoFrame);
    cntClientScroll_->setWidgetResizable(false);
    auto *c = new QWidget;
    c->setObjectName("cntClient");
    client_ = c;
    cntClientScroll_->setWidget(c);
    setCentralWidget(cntClientScroll_);

    tabSections_ = new QTabBar(c);
    tabSections_->setObjectName("tabSections");
    for (const char *t : {"Disassemble", "Graphics", "Modify", " Advanced Options"})
        tabSections_->addTab(t);
    tabSections_->setExpanding(false);
    place_.place(tabSections_, 4, 2, 615, 24);

    createFileFields(c);
    createRightPages(c);
    createGraphicsPanel(c);

    cmdGo_ = place_.button(c, "cmdGo", "Go", 536, 252, 79, 46);
    cmdGo_->setToolTip("Run the job of this page (Return)");
    QFont gf = cmdGo_->font();
    gf.setBold(true);
    cmdGo_->setFont(gf);

    status_ = std::make_unique<StatusPanel>(c, place_);
    cmdStatusLog_ = place_.button(c, "cmdStatusLog", "Log...", 566, 306, 49, 24);
    cmdStatusLog_->setToolTip("Every status line of the last job, to read whole and copy");
}

void MainWindow::createMenus() {
    QMenu *file = menuBar()->addMenu("&File");
    file->setObjectName("mnuFile");
    mnuOpen_ = file->addAction("&Open...");
    mnuOpen_->setObjectName("mnuOpen");
    mnuOpen_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuExportSource_ = file->addAction("Export Buildable Source...");
    mnuExportSource_->setObjectName("mnuExportSource");
    mnuCodeDataLog_ = file->addAction("Code/Data Log...");
    mnuCodeDataLog_->setObjectName("mnuCodeDataLog");
    mnuImportLabels_ = file->addAction("Import Labels...");
    mnuImportLabels_->setObjectName("mnuImportLabels");
    mnuExportLabels_ = file->addAction("Export Labels for Debuggers...");
    mnuExportLabels_->setObjectName("mnuExportLabels");
    mnuDetachFacts_ = file->addAction("Detach Log and Labels");
    mnuDetachFacts_->setObjectName("mnuDetachFacts");
    file->addSeparator();
    mnuCreatePatch_ = file->addAction("Create Patch...");
    mnuCreatePatch_->setObjectName("mnuCreatePatch");
    mnuApplyPatch_ = file->addAction("Apply Patch...");
    mnuApplyPatch_->setObjectName("mnuApplyPatch");
    file->addSeparator();
    mnuExit_ = file->addAction("&Quit");
    mnuExit_->setObjectName("mnuExit");
    mnuExit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QMenu *edit = menuBar()->addMenu("&Edit");
    edit->setObjectName("mnuEdit");
    mnuUndo_ = edit->addAction("&Undo Last Change");
    mnuUndo_->setObjectName("mnuUndo");
    mnuUndo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuUndoJournal_ = edit->addAction("Keep Undo Journal");
    mnuUndoJournal_->setObjectName("mnuUndoJournal");
    mnuUndoJournal_->setCheckable(true);
    mnuUndoJournal_->setChecked(ws_.options.UndoJournal != 0);
    QMenu *view = menuBar()->addMenu("&View");
    view->setObjectName("mnuView");
    mnuStatusLog_ = view->addAction("Status Log...");
    mnuStatusLog_->setObjectName("mnuStatusLog");
    mnuStatusLog_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mnuViewChr_ = view->addAction("CHR Pages...");
    mnuViewChr_->setObjectName("mnuViewChr");
    mnuDisassembly_ = view->addAction("Disassembly...");
    mnuDisassembly_->setObjectName("mnuDisassembly");
    mnuDisassembly_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    QMenu *help = menuBar()->addMenu("&Help");
    help->setObjectName("mnuHelp");
    mnuGeneral_ = help->addAction("General");
    mnuGeneral_->setObjectName("mnuGeneral");
    mnuGeneral_->setShortcut(QKeySequence(Qt::Key_F1));

    const std::pair<QAction *, const char *> tips[] = {
        {mnuOpen_, "Choose the game to work on"},
        {mnuExportSource_,
         "Write the game as ca65 source that rebuilds it byte for byte: NAME.s, NAME.cfg, "
         "NAME.chr and a Makefile in the folder NAME_src beside the game (one NAME_bankNN.s "
         "per bank for a banked game), then build and compare it where ca65 and ld65 are "
         "installed"},
        {mnuCodeDataLog_,
         "Attach an emulator's code/data log (.cdl, FCEUX or Mesen): Go and the export list "
         "what it saw run as code and what it saw read as data"},
        {mnuImportLabels_,
         "Attach a label file (FCEUX .nl, Mesen .mlb or ld65 .dbg): Go and the export use its "
         "names and comments"},
        {mnuExportLabels_,
         "Write the listing's labels for a debugger into the output path: FCEUX name lists "
         "(GAME.nes.<bank>.nl, GAME.nes.ram.nl) or one Mesen file (NAME.mlb)"},
        {mnuDetachFacts_, "Go and the export take no code/data log and no label files any more"},
        {mnuCreatePatch_,
         "Write a BPS or IPS patch that turns another copy of the game (the original you choose) "
         "into the game of the input field; it goes beside the game, named after it"},
        {mnuApplyPatch_,
         "Apply a BPS or IPS patch to the game of the input field: into a new file beside it, "
         "or into the game itself (Undo Last Change puts it back). A BPS patch for another "
         "game is refused before anything is written"},
        {mnuUndo_, "Put back the last change a job made to the game file (insertion, cleaning, "
                   "saved bytes, an applied patch), when the game is still as that job left it"},
        {mnuUndoJournal_, "Record every change a job makes to the game file in a small file "
                          "beside it (.GAME.undo), so it can be undone"},
        {mnuExit_, "Close the program"},
        {mnuStatusLog_, "Every status line of the last job, to read whole and copy"},
        {mnuViewChr_, "Show the game's CHR pages in the chosen colours"},
        {mnuDisassembly_,
         "Read the game as a table of code and data: follow labels, see who calls a place, "
         "rename, comment and mark bytes; every edit goes into the game's project file "
         "(GAME.orvane)"},
        {mnuGeneral_, "Open the help topics"},
    };
    for (const auto &[a, tip] : tips) {
        a->setToolTip(tip);
        a->setStatusTip(tip);
    }
    for (QMenu *m : {file, edit, view, help})
        m->setToolTipsVisible(true);

    lblAttached_ = new QLabel;
    lblAttached_->setObjectName("lblAttached");
    lblAttached_->setContentsMargins(0, 0, 6, 0);
    menuBar()->setCornerWidget(lblAttached_, Qt::TopRightCorner);
}

void MainWindow::createFileFields(QWidget *c) {
    place_.label(c, "lbl111", "Input NES File", 8, 30, 200);
    txtInPathAndFln_ = place_.field(c, "txtInPathAndFln", "", 8, 48, 326);
    cmdOpenNesFile_ = place_.button(c, "cmdOpenNesFile", "...", 338, 47, 28);

    cntOpenBmpFile_ = place_.panel(c, "cntOpenBmpFile", 8, 76, 358, 44);
    place_.label(cntOpenBmpFile_, "lblInBmp", "Input BMP File", 0, 0, 100);
    place_.label(cntOpenBmpFile_, "lblOnePage", "(One Page Only)", 104, 0, 150);
    txtInBmpPathAndFln_ = place_.field(cntOpenBmpFile_, "txtInBmpPathAndFln", "", 0, 20, 326);
    cmdOpenBmpFile_ = place_.button(cntOpenBmpFile_, "cmdOpenBmpFile", "...", 330, 19, 28);

    lblOutPath_ = place_.label(c, "lblOutPath", "Output Path", 8, 96, 200);
    txtOutPath_ = place_.field(c, "txtOutPath", "", 8, 120, 358);

    // The output name panels: name, the page suffix, extension, page limit.
    cntOutAsmFln_ = place_.panel(c, "cntOutAsmFln", 8, 150, 358, 44);
    place_.label(cntOutAsmFln_, "lblOutAsmFln", "Output ASM File:", 0, 0, 200);
    txtOutAsmFln_ = place_.field(cntOutAsmFln_, "txtOutAsmFln", "", 0, 20, 140);
    place_.label(cntOutAsmFln_, "lblAsmSuffix", "_##", 144, 22, 24);
    txtAsmExt_ = place_.field(cntOutAsmFln_, "txtAsmExt", "txt", 170, 20, 44);
    place_.label(cntOutAsmFln_, "lblAsmMaxPages", "Max Pages:", 222, 22, 72);
    cboAsmMaxPages_ = place_.pageList(cntOutAsmFln_, "cboAsmMaxPages", 296, 20);
    chkAllBanks_ = place_.box(cntOutAsmFln_, "chkAllBanks", "All Banks", 222, 0, 96);
    place_.place(chkAllBanks_, 222, 0, 96, 18); // clear of the status title when it expands
    chkAllBanks_->setToolTip(
        "Whole ROM: list every PRG bank at the CPU window its mapper shows it in, for any "
        "mapper and size, into the one listing file (banked addresses read 03:A000, labels "
        "LBL_03_A000). The export and the label files follow it too.");

    cntOutBmpFln_ = place_.panel(c, "cntOutBmpFln", 8, 206, 358, 44);
    place_.label(cntOutBmpFln_, "lblOutBmpFln", "Output BMP File:", 0, 0, 200);
    txtOutBmpFln_ = place_.field(cntOutBmpFln_, "txtOutBmpFln", "", 0, 20, 140);
    place_.label(cntOutBmpFln_, "lblBmpSuffix", "_##", 144, 22, 24);
    place_.label(cntOutBmpFln_, "lblBmpExt", "bmp", 172, 22, 40);
    place_.label(cntOutBmpFln_, "lblBmpMaxPages", "  Max Pages:", 214, 22, 80);
    cboBmpMaxPages_ = place_.pageList(cntOutBmpFln_, "cboBmpMaxPages", 296, 20);

    cntOutNesFln_ = place_.panel(c, "cntOutNesFln", 8, 206, 358, 44);
    place_.label(cntOutNesFln_, "lblOutNesFln", "Output NES File:", 0, 0, 200);
    txtOutNesFln_ = place_.field(cntOutNesFln_, "txtOutNesFln", "", 0, 20, 140);
    place_.label(cntOutNesFln_, "lblNesExt", "nes", 148, 22, 40);

    cntCopyToOutput_ = place_.panel(c, "cntCopyToOutput", 8, 254, 440, 26);
    cmdCopyToOutput_ =
        place_.button(cntCopyToOutput_, "cmdCopyToOutput", "Copy to Output:", 0, 0, 104);
    chkAutoCopy_ =
        place_.box(cntCopyToOutput_, "chkAutoCopy", "Auto (windowed selection)", 112, 2, 180);
    chkCopyName_ = place_.box(cntCopyToOutput_, "chkCopyName", "Name", 296, 2, 60);
    chkCopyPath_ = place_.box(cntCopyToOutput_, "chkCopyPath", "Path", 360, 2, 60);
}

void MainWindow::setQuickBoxTips() {
    const std::pair<TriStateBox *, const char *> tips[] = {
        {chkIncludeAddress_, "Start every listing line with its address"},
        {chkIncludeHeader_, "Begin the listing with the iNES header"},
        {chkIncludeOpVal_, "Show each line's bytes in hex before the instruction"},
        {chkBranchToLabels_, "Give branch targets labels (needs Use Labels)"},
        {chkCommentCode_, "Comment accesses to the PPU and sound registers, and branches"},
        {chkSeperateLines_, "Put each label on a line of its own"},
        {chkRunTrace_, "Find code by following every route from the vectors"},
        {chkNoIrqVector_, "Take the game not to use its IRQ/BRK vector"},
        {chkUseLabels_, "Name jump, call and branch targets with labels"},
    };
    for (const auto &[b, tip] : tips)
        b->setToolTip(tip);
}

void MainWindow::createRightPages(QWidget *c) {
    tabMainRight_ = new QTabWidget(c);
    tabMainRight_->setObjectName("tabMainRight");
    place_.place(tabMainRight_, 372, 28, 243, 222);

    auto *opts = new QWidget;
    opts->setObjectName("pageOptions");
    place_.label(opts, "lblInclude", "Include:", 6, 4, 100);
    chkIncludeAddress_ = place_.box(opts, "chkIncludeAddress", "Address", 18, 21, 210);
    chkIncludeHeader_ = place_.box(opts, "chkIncludeHeader", "Header", 18, 39, 210);
    chkIncludeOpVal_ = place_.box(opts, "chkIncludeOpVal", "Op && Data Hex Values", 18, 57, 210);
    chkBranchToLabels_ = place_.box(opts, "chkBranchToLabels", "Branch to Labels", 18, 75, 210);
    chkCommentCode_ = place_.box(opts, "chkCommentCode", "Comment Code", 18, 93, 210);
    chkSeperateLines_ =
        place_.box(opts, "chkSeperateLines", "Labels and Code on Seperate Lines", 6, 115, 230);
    chkRunTrace_ = place_.box(opts, "chkRunTrace", "Trace Disassemble", 6, 133, 230);
    chkNoIrqVector_ = place_.box(opts, "chkNoIrqVector", "IRQ Vector Not Used", 6, 151, 230);
    chkUseLabels_ = place_.box(opts, "chkUseLabels", "Use Labels", 6, 169, 230);
    tabMainRight_->addTab(opts, "Options");
    setQuickBoxTips();

    analysisPage_ = new AnalysisPage(place_);
    tabMainRight_->addTab(analysisPage_, "Analysis");
}

void MainWindow::createGraphicsPanel(QWidget *c) {
    cntInsertOptions_ = new GraphicsPanel(c, place_, ws_.options);
    // Only shown in extract mode, where the bitmap input panel is hidden.
    chkSpecialAddress_ =
        place_.box(c, "chkSpecialAddress", "Special Address for Graphics", 8, 78, 358);
    chkDontAdd_ =
        place_.box(c, "chkDontAdd", "Don't add _00 to filename if first or only file", 8, 98, 358);
}

// ---- connections -----------------------------------------------------------------------

void MainWindow::connectWidgets() {
    ws_.status.setListener([this](const StatusLog &log, bool appended) {
        if (appended && !jobLog_.empty())
            jobLog_.back() = log.line(0);
        else
            jobLog_.push_back(log.line(0));
        // Lines posted between jobs gather too; a session without jobs keeps the newest.
        constexpr std::size_t kMostLines = 100000;
        if (jobLog_.size() > kMostLines) jobLog_.erase(jobLog_.begin());
        refreshStatus();
        if (logView_) logView_->showLines(jobLog_);
    });
    status_->setTipMaker([](const QString &line) {
        // Where the one-window listing refuses a game, the whole-ROM mode takes it.
        if (line.startsWith("Gamesize too large: ") && !line.endsWith("Cannot modify."))
            return line + "\n\nTick \"All Banks\" beside the output name to list every bank of "
                          "this game; File > Export Buildable Source... exports it whole. "
                          "See Help > Whole ROM (All Banks).";
        if (line.startsWith("Unsupported mapper ("))
            return line + "\n\nTick \"All Banks\" beside the output name to list the game at "
                          "its mapper's windows, any mapper. See Help > Whole ROM (All Banks).";
        return line;
    });
    ws_.setGoEnabled = [this](bool on) { cmdGo_->setEnabled(on); };

    connect(mnuOpen_, &QAction::triggered, this, [this] { openGameDialog(false); });
    connect(mnuExportSource_, &QAction::triggered, this, &MainWindow::exportSourceClick);
    connect(mnuCodeDataLog_, &QAction::triggered, this, [this] {
        const QString start =
            codeDataLog().empty() ? gameFolder() : QString::fromStdString(codeDataLog());
        // Cancelling the dialog keeps the log attached; "Detach Log and Labels" removes it.
        const QString chosen =
            chooseFile("Code/Data Log", "Code/data logs (*.cdl);;All files (*)", start);
        if (!chosen.isEmpty()) setCodeDataLog(str(chosen));
    });
    connect(mnuImportLabels_, &QAction::triggered, this, [this] {
        const QString start =
            labelFiles().empty() ? gameFolder() : QString::fromStdString(labelFiles().back());
        const QString chosen = chooseFile(
            "Import Labels",
            "Label files (*.nl *.mlb *.dbg);;FCEUX name lists (*.nl);;Mesen labels (*.mlb);;"
            "ld65 debug files (*.dbg);;All files (*)",
            start);
        if (!chosen.isEmpty()) addLabelFile(str(chosen));
    });
    connect(mnuExportLabels_, &QAction::triggered, this, &MainWindow::exportLabelsClick);
    connect(mnuDetachFacts_, &QAction::triggered, this, &MainWindow::detachFacts);
    connect(mnuStatusLog_, &QAction::triggered, this, &MainWindow::openStatusLog);
    connect(cmdStatusLog_, &QPushButton::clicked, this, &MainWindow::openStatusLog);
    connect(mnuViewChr_, &QAction::triggered, this, [this] {
        if (auto *b = findChild<QPushButton *>("cmdViewChr")) b->click();
    });
    connect(mnuDisassembly_, &QAction::triggered, this, &MainWindow::openDisassembly);
    connect(mnuExit_, &QAction::triggered, this, &QWidget::close);
    connect(mnuCreatePatch_, &QAction::triggered, this, &MainWindow::createPatchClick);
    connect(mnuApplyPatch_, &QAction::triggered, this, &MainWindow::applyPatchClick);
    connect(mnuUndo_, &QAction::triggered, this, &MainWindow::undoClick);
    connect(mnuUndoJournal_, &QAction::toggled, this,
            [this](bool on) { ws_.options.UndoJournal = on ? 1 : 0; });
    connect(mnuGeneral_, &QAction::triggered, this, &MainWindow::openHelp);

    connect(tabSections_, &QTabBar::currentChanged, this, &MainWindow::sectionChanged);
    connect(tabMainRight_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) analyse();
    });
    connect(analysisPage_->cmdAnalyse(), &QPushButton::clicked, this, [this] { analyse(); });
    connect(analysisPage_->cmdClean(), &QPushButton::clicked, this, &MainWindow::cleanClick);
    connect(cmdGo_, &QPushButton::clicked, this, &MainWindow::goClick);
    connect(status_->button(), &QPushButton::clicked, this, [this] {
        status_->toggle();
        refreshStatus();
    });

    // Input and output fields.
    connect(txtInPathAndFln_, &QLineEdit::textChanged, this, [this](const QString &t) {
        const std::string before = ws_.txtInPathAndFln;
        ws_.txtInPathAndFln = fieldPath(str(t), ws_.pathStyle, home());
        // A log and label files belong to their game.
        if (ws_.txtInPathAndFln != before) detachFacts();
        analysisPage_->cmdClean()->setEnabled(false); // a new game needs a new analysis
        setCopyToOutputEnabled();
        setGo();
    });
    connect(txtInBmpPathAndFln_, &QLineEdit::textChanged, this, [this](const QString &t) {
        ws_.txtInBmpPathAndFln = fieldPath(str(t), ws_.pathStyle, home());
        setGo();
    });
    connect(txtOutPath_, &QLineEdit::textChanged, this, [this](const QString &t) {
        ws_.options.outPathText = fieldPath(str(t), ws_.pathStyle, home());
        ws_.txtOutPath = ws_.options.outPathText;
    });
    for (QLineEdit *e : {txtInPathAndFln_, txtInBmpPathAndFln_, txtOutPath_, txtOutAsmFln_,
                         txtAsmExt_, txtOutBmpFln_, txtOutNesFln_})
        e->installEventFilter(this);
    connect(cmdOpenNesFile_, &QPushButton::clicked, this, [this] { openGameDialog(true); });
    connect(cmdOpenBmpFile_, &QPushButton::clicked, this, &MainWindow::openBmpDialog);

    connect(cmdCopyToOutput_, &QPushButton::clicked, this, [this] {
        const std::string in = pathOf(txtInPathAndFln_);
        copyLen_ = static_cast<int>(in.size());
        if (copyLen_ > 3) {
            // The directory is copied whether or not "Path" is checked.
            txtOutPath_->setText(qstr(retPath(in, ws_.pathStyle)));
            processInPathAndFln();
        }
    });
    connect(chkCopyName_, &QCheckBox::stateChanged, this, [this] {
        ws_.options.valCopyName = static_cast<Flag>(chkCopyName_->state());
        showAutoCopyLook();
        setCopyToOutputEnabled();
    });
    connect(chkCopyPath_, &QCheckBox::stateChanged, this, [this] {
        ws_.options.valCopyPath = static_cast<Flag>(chkCopyPath_->state());
        showAutoCopyLook();
        setCopyToOutputEnabled();
    });
    connect(chkAutoCopy_, &QCheckBox::stateChanged, this, [this] {
        std::int16_t s = static_cast<std::int16_t>(chkAutoCopy_->state());
        ws_.options.valAutoCopy = max1(s);
        if (ws_.options.valCopyName == 0 && ws_.options.valCopyPath == 0) showAutoCopyLook();
    });

    // Page lists.
    connect(cboAsmMaxPages_, &QComboBox::activated, this, [this] { asmPagesTaken(); });
    connect(cboBmpMaxPages_->lineEdit(), &QLineEdit::textEdited, this,
            [this] { bmpPagesTaken(15); });
    for (QComboBox *cb : {cboAsmMaxPages_, cboBmpMaxPages_}) {
        cb->installEventFilter(this);
        cb->lineEdit()->installEventFilter(this);
    }

    // Graphics.
    connect(cntInsertOptions_, &GraphicsPanel::modeChosen, this, [this](int mode) {
        valGraphicsInsertOrExtract = mode;
        moveObjectsByTab();
    });
    connect(chkDontAdd_, &QCheckBox::stateChanged, this,
            [this] { ws_.options.valDontAdd = static_cast<std::int16_t>(chkDontAdd_->state()); });
    connect(chkSpecialAddress_, &QCheckBox::stateChanged, this,
            [this] { ws_.chkSpecialAddress = chkSpecialAddress_->state() != 0; });

    connectQuickBoxes();
}

void MainWindow::connectQuickBoxes() {
    Options &o = ws_.options;
    auto store = [this](TriStateBox *b, Flag *flag, bool regrey) {
        connect(b, &QCheckBox::stateChanged, this, [this, b, flag, regrey] {
            std::int16_t s = static_cast<std::int16_t>(b->state());
            *flag = max1(s);
            if (regrey) grayOutBoxes();
        });
    };
    store(chkIncludeAddress_, &o.valIncludeAddress, false);
    store(chkIncludeHeader_, &o.valIncludeHeader, false);
    store(chkCommentCode_, &o.valCommentCode, false);
    store(chkSeperateLines_, &o.valSeperateLines, false);
    store(chkRunTrace_, &o.RunTrace, true);
    store(chkBranchToLabels_, &o.BranchToLabels, true);
    store(chkNoIrqVector_, &o.NoIrqVector, true);
    store(chkAllBanks_, &o.AllBanks, false);
    connect(chkUseLabels_, &QCheckBox::stateChanged, this, [this] {
        ws_.options.UseLabels = chkUseLabels_->state() != 0 ? 1 : 0;
        grayOutBoxes();
    });
    connect(chkIncludeOpVal_, &QCheckBox::stateChanged, this, [this] {
        if (currentSection_ != 0) return; // only the Disassemble page's box is the user's
        Options &op = ws_.options;
        std::int16_t s = static_cast<std::int16_t>(chkIncludeOpVal_->state());
        const int shown = s;
        op.IncludeOpVal = max1(s);
        if (shown != 2) op.DataWithOp = op.IncludeOpVal == 1 ? 1 : op.dataWithOpCoreSet;
    });
}

// ---- start-up --------------------------------------------------------------------------

void MainWindow::startUp() {
    // The layout is fixed: the window neither grows blank space nor cuts its controls off.
    fitWindow();
    keepOnScreen(this);
    sectionGuard_ = true;
    tabMainRight_->setCurrentIndex(0);
    ws_.game.prgBase = 0x8000;
    cmdGo_->setEnabled(false);
    procCleanUp(ws_, *eng_, 1);

    status_->setState(0);
    ws_.updateStatus("Waiting for command.");

    currentSection_ = lastSection_ = shownSection_ = 0;
    tabSections_->setCurrentIndex(0);
    sectionGuard_ = false;

    ws_.options = Options();
    const QString home = QDir::homePath();
    const QString out = ws_.pathStyle == PathStyle::Windows ? QString("C:\\")
                        : home.endsWith('/')                ? home
                                                            : home + "/";
    txtOutPath_->setText(out);
    txtInPathAndFln_->clear();
    cmdCopyToOutput_->setEnabled(false);
    analysisPage_->cmdClean()->setEnabled(false);
    showMainBoxes();
    txtOutAsmFln_->setText(qstr(ws_.options.asmFileName));
    txtAsmExt_->setText(qstr(ws_.options.asmFileExt));
    txtOutBmpFln_->setText(qstr(ws_.options.bmpFileName));
    txtOutNesFln_->setText(qstr(ws_.options.nesFileName));
    cboAsmMaxPages_->setCurrentIndex(ws_.options.asmMaxPagesIndex);
    cboBmpMaxPages_->setCurrentIndex(ws_.options.bmpMaxPagesIndex);

    cntInsertOptions_->refillCboClrs();
    procSetOpSize(*eng_);
    ws_.options.initSymbols();
    grayOutBoxes();
    moveObjectsByTab();
}

void MainWindow::showMainBoxes() {
    const Options &o = ws_.options;
    chkIncludeAddress_->setState(o.valIncludeAddress);
    chkIncludeHeader_->setState(o.valIncludeHeader);
    chkIncludeOpVal_->setState(o.IncludeOpVal == 0 ? 0 : (o.DataWithOp != 0 ? 1 : 2));
    chkBranchToLabels_->setState(o.BranchToLabels);
    chkCommentCode_->setState(o.valCommentCode);
    chkSeperateLines_->setState(o.valSeperateLines);
    chkRunTrace_->setState(o.RunTrace);
    chkNoIrqVector_->setState(o.NoIrqVector);
    chkAllBanks_->setState(o.AllBanks);
    chkUseLabels_->setState(o.UseLabels);
    chkDontAdd_->setState(o.valDontAdd);
    chkCopyName_->setState(o.valCopyName);
    chkCopyPath_->setState(o.valCopyPath);
    chkAutoCopy_->setState(o.valAutoCopy);
    showAutoCopyLook();
}

// ---- rules -----------------------------------------------------------------------------

void MainWindow::grayOutBoxes() {
    const Options &o = ws_.options;
    auto apply = [&o](TriStateBox *b, Flag flag, GreyRule rule) {
        const bool applies = ruleApplies(rule, o);
        b->setGreyText(!applies);
        b->setState(shownState(flag, applies));
    };
    apply(chkBranchToLabels_, o.BranchToLabels, GreyRule::BranchToLabels);
    apply(chkNoIrqVector_, o.NoIrqVector, GreyRule::NoIrqVector);
}

void MainWindow::showAutoCopyLook() {
    const Options &o = ws_.options;
    const bool grey = !ruleApplies(GreyRule::AutoCopy, o);
    chkAutoCopy_->setGreyText(grey);
    if (o.valAutoCopy == 1) chkAutoCopy_->setState(grey ? 2 : 1);
}

void MainWindow::setCopyToOutputEnabled() {
    const Options &o = ws_.options;
    cmdCopyToOutput_->setEnabled(retProperPathAndFln(pathOf(txtInPathAndFln_), 4, ws_.pathStyle) !=
                                     "x" &&
                                 (o.valCopyPath != 0 || o.valCopyName != 0));
}

void MainWindow::setGo() {
    if (currentSection_ > 1) return; // pages 2 and 3 are modal windows
    const bool inOk = retProperPathAndFln(pathOf(txtInPathAndFln_), 4, ws_.pathStyle) != "x";
    if (currentSection_ == 0) {
        cmdGo_->setEnabled(inOk);
        analysisPage_->cmdAnalyse()->setEnabled(inOk);
    } else if (valGraphicsInsertOrExtract == 1) {
        const bool bmpOk =
            retProperPathAndFln(pathOf(txtInBmpPathAndFln_), 4, ws_.pathStyle) != "x";
        cmdGo_->setEnabled(inOk && bmpOk);
    } else {
        cmdGo_->setEnabled(inOk);
    }
}

void MainWindow::processInPathAndFln() {
    const Options &o = ws_.options;
    const DerivedOutputs d =
        deriveFromInPath(pathOf(txtInPathAndFln_), o.valCopyPath, o.valCopyName, ws_.pathStyle);
    if (d.setPath) txtOutPath_->setText(qstr(d.path));
    if (d.setNames) {
        ws_.options.asmFileName = ws_.options.bmpFileName = ws_.options.nesFileName = d.name;
        for (QLineEdit *e : {txtOutAsmFln_, txtOutBmpFln_, txtOutNesFln_}) {
            e->setText(qstr(d.name));
            e->setCursorPosition(0); // a long name shows from its start
        }
    }
}

// ---- status panel ----------------------------------------------------------------------

std::string MainWindow::pathOf(const QLineEdit *field) const {
    return fieldPath(str(field->text()), ws_.pathStyle, home());
}

int MainWindow::statusState() const {
    return status_->state();
}

void MainWindow::refreshStatus() {
    if (!status_) return;
    status_->refresh(ws_.status);
    // Paint now: during a job no events are processed, and this is how progress shows.
    if (isVisible()) repaint();
}

// ---- pages -----------------------------------------------------------------------------

void MainWindow::sectionChanged(int index) {
    const int before = shownSection_;
    shownSection_ = index;
    if (sectionGuard_) return;
    lastSection_ = before;
    currentSection_ = index;
    if (moveObjectsByTab() == 0) {
        cntInsertOptions_->showColours(); // the options window may have changed them
        return;
    }
    sectionGuard_ = true;
    currentSection_ = lastSection_;
    tabSections_->setCurrentIndex(lastSection_);
    shownSection_ = lastSection_;
    sectionGuard_ = false;
}

int MainWindow::moveObjectsByTab() {
    switch (currentSection_) {
    case 0:
        status_->button()->setEnabled(true);
        place_.move(lblOutPath_, 8, 96);
        place_.move(txtOutPath_, 8, 120);
        lblOutPath_->show();
        txtOutPath_->show();
        cntOutAsmFln_->show();
        tabMainRight_->show();
        for (QWidget *w :
             std::initializer_list<QWidget *>{cntOpenBmpFile_, cntOutNesFln_, cntOutBmpFln_,
                                              cntInsertOptions_, chkSpecialAddress_, chkDontAdd_})
            w->hide();
        setGo();
        return 0;
    case 1: {
        status_->button()->setEnabled(false);
        status_->setState(0);
        refreshStatus();
        place_.move(lblOutPath_, 8, 156);
        place_.move(txtOutPath_, 8, 180);
        cntInsertOptions_->show();
        cntOutAsmFln_->hide();
        tabMainRight_->hide();
        setGo();
        const bool insert = valGraphicsInsertOrExtract == 1;
        cntInsertOptions_->showMode(insert);
        cntOpenBmpFile_->setVisible(insert);
        cntOutNesFln_->setVisible(insert);
        cntOutBmpFln_->setVisible(!insert);
        chkSpecialAddress_->setVisible(!insert);
        chkDontAdd_->setVisible(!insert);
        return 0;
    }
    case 2: {
        const Options &o = ws_.options;
        const bool inOk = retProperPathAndFln(pathOf(txtInPathAndFln_), 4, ws_.pathStyle) != "x";
        if (!inOk || (o.valCopyPath == 0 && o.valCopyName == 0)) {
            cmdCopyToOutput_->setEnabled(false);
            return 1;
        }
        // Judge the chosen game, not whichever header was read last.
        if (procReadHeader(ws_, 0) == 0) {
            showMainBoxes();
            grayOutBoxes();
            if (!ws_.game.windowSize()) {
                ws_.updateStatus("Gamesize too large to load: " +
                                 std::to_string(ws_.game.prgPages) + "pages. Cannot modify.");
                return 1;
            }
        }
        openModify();
        return 0;
    }
    case 3:
        openOptions();
        return 0;
    default:
        return 1;
    }
}

void MainWindow::openModify() {
    {
        // A game the loader refuses has its reason posted already; no window then.
        ByteEditorWindow editor(ws_, *eng_, this);
        if (editor.loaded()) editor.exec();
    }
    showMainBoxes();
    grayOutBoxes();
    backToLastSection();
}

void MainWindow::openOptions() {
    {
        OptionsWindow options(ws_, this);
        connect(&options, &OptionsWindow::mainBoxesChanged, this, [this] {
            showMainBoxes();
            grayOutBoxes();
        });
        connect(&options, &OptionsWindow::helpRequested, this, &MainWindow::openHelp);
        options.exec();
    }
    showMainBoxes();
    grayOutBoxes();
    backToLastSection();
}

void MainWindow::openHelp() {
    HelpWindow help(this); // owned by the main window, also when the options window asks
    help.exec();
}

void MainWindow::backToLastSection() {
    if (lastSection_ > 2) lastSection_ = 0;
    tabSections_->setCurrentIndex(lastSection_); // a normal page change lays the page out again
}

// ---- jobs ------------------------------------------------------------------------------

void MainWindow::startJob() {
    // Return runs Go from a field that was never left: take its text as leaving it would.
    if (QWidget *f = QApplication::focusWidget(); f && f->window() == this) fieldLostFocus(f);
    jobLog_.clear(); // the log window shows this job's lines
    // Trimmed once here, as the checks that enabled Go saw the fields.
    ws_.txtInPathAndFln = pathOf(txtInPathAndFln_);
    ws_.txtInBmpPathAndFln = pathOf(txtInBmpPathAndFln_);
    ws_.txtOutPath = pathOf(txtOutPath_);
    ws_.options.outPathText = ws_.txtOutPath;
    ws_.chkSpecialAddress = chkSpecialAddress_->state() != 0;
    cmdGo_->setEnabled(false);
}

void MainWindow::goClick() {
    startJob();
    if (currentSection_ == 0) {
        if (ws_.options.AllBanks == 1)
            GoClickDisassembleAllBanks(ws_, *eng_);
        else
            GoClickDisassemble(ws_, *eng_);
    } else if (currentSection_ == 1) {
        if (valGraphicsInsertOrExtract == 1) {
            // "Output NES File" names where the game with the new page goes.
            const Options &o = ws_.options;
            gs_->choice.outputGame = o.outPathText + o.nesFileName + addExt(o.nesFileExt);
            GoClickInsert(ws_, *gs_);
        } else
            GoClickExtract(ws_, *gs_);
    }
    finishJob();
}

namespace {
std::string fileNameOf(const std::string &path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

void MainWindow::setCodeDataLog(const std::string &path) {
    if (path == codeDataLog()) return;
    eng_->factSources.cdlPath = path;
    if (path.empty()) {
        ws_.updateStatus("Code/data log cleared.");
    } else {
        ws_.updateStatus("Code/data log for Go and export: " + fileNameOf(path));
    }
    showAttached();
}

void MainWindow::addLabelFile(const std::string &path) {
    std::vector<std::string> &files = eng_->factSources.labelPaths;
    if (path.empty() || std::find(files.begin(), files.end(), path) != files.end()) return;
    files.push_back(path);
    ws_.updateStatus("Label file for Go and export: " + fileNameOf(path));
    showAttached();
}

const std::vector<std::string> &MainWindow::labelFiles() const {
    return eng_->factSources.labelPaths;
}

void MainWindow::detachFacts() {
    setCodeDataLog("");
    if (!labelFiles().empty()) {
        eng_->factSources.labelPaths.clear();
        ws_.updateStatus("Label files cleared.");
    }
    showAttached();
}

void MainWindow::showAttached() {
    QStringList parts, paths;
    if (!codeDataLog().empty()) {
        parts << "Log: " + qstr(fileNameOf(codeDataLog()));
        paths << "Code/data log: " + qstr(codeDataLog());
    }
    if (!labelFiles().empty()) {
        QStringList names;
        for (const std::string &f : labelFiles()) {
            names << qstr(fileNameOf(f));
            paths << "Label file: " + qstr(f);
        }
        parts << "Labels: " + names.join(", ");
    }
    const QString text = parts.join("  ");
    // A long list of names is cut with an ellipsis; the tooltip names every file in full.
    lblAttached_->setText(
        lblAttached_->fontMetrics().elidedText(text, Qt::ElideRight, place_.px(300)));
    lblAttached_->setToolTip(paths.isEmpty()
                                 ? QString()
                                 : "Attached for Go and the exports:\n" + paths.join("\n") +
                                       "\nFile > Detach Log and Labels removes them.");
    menuBar()->adjustSize();
}

StatusLogWindow *MainWindow::openStatusLog() {
    if (!logView_) logView_ = new StatusLogWindow(this);
    logView_->showLines(jobLog_);
    logView_->show();
    logView_->raise();
    return logView_;
}

DisassemblyWindow *MainWindow::openDisassembly() {
    const std::string game = pathOf(txtInPathAndFln_);
    // One window at a time; a window of another game or other settings is replaced.
    if (disassembly_) disassembly_->close();
    auto *w = new DisassemblyWindow(ws_.options, game, eng_->factSources, ws_.options.AllBanks == 1,
                                    std::string(), this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (!w->loaded()) {
        for (const std::string &line : w->problems())
            ws_.updateStatus(line);
        delete w;
        return nullptr;
    }
    disassembly_ = w;
    w->show();
    w->raise();
    return w;
}

std::string MainWindow::codeDataLog() const {
    return eng_->factSources.cdlPath;
}

void MainWindow::exportSourceClick() {
    startJob();
    GoClickExportSource(ws_, *eng_);
    finishJob();
}

namespace {
// The labels job's format: "nl", "mlb", or "" when cancelled.
QString askLabelFormat(QWidget *owner) {
    QDialog d(owner);
    d.setObjectName("frmExportLabels");
    d.setWindowTitle("Export Labels for Debuggers");
    auto *nl = new QRadioButton("FCEUX name lists: GAME.nes.<bank>.nl and GAME.nes.ram.nl");
    nl->setObjectName("optLabelsNl");
    nl->setChecked(true);
    auto *mlb = new QRadioButton("One Mesen label file: NAME.mlb");
    mlb->setObjectName("optLabelsMlb");
    auto *note = new QLabel("Written into the output path, from the listing Go would write "
                            "(with the attached log and labels, and \"All Banks\").");
    note->setObjectName("lblLabelsNote");
    note->setWordWrap(true);
    auto *ok = new QPushButton("Write");
    ok->setObjectName("cmdWriteLabels");
    ok->setDefault(true);
    auto *cancel = new QPushButton("Cancel");
    cancel->setObjectName("cmdCancelLabels");
    QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *main = new QVBoxLayout(&d);
    main->addWidget(nl);
    main->addWidget(mlb);
    main->addWidget(note);
    main->addLayout(buttons);
    keepOnScreen(&d);
    if (d.exec() != QDialog::Accepted) return {};
    return mlb->isChecked() ? "mlb" : "nl";
}
} // namespace

void MainWindow::exportLabelsClick() {
    const QString format = askLabelFormat(this);
    if (format.isEmpty()) return;
    startJob();
    GoClickLabels(ws_, *eng_, str(format));
    finishJob();
}

namespace {
// A choice of two, as a small modal dialog; 0 or 1 for the option taken, -1 when cancelled.
int askChoice(QWidget *owner, const char *name, const QString &title, const QString &note,
              const std::pair<const char *, QString> (&options)[2],
              const std::pair<const char *, QString> &ok) {
    QDialog d(owner);
    d.setObjectName(name);
    d.setWindowTitle(title);
    auto *main = new QVBoxLayout(&d);
    QRadioButton *first = nullptr;
    for (const auto &[objectName, text] : options) {
        auto *b = new QRadioButton(text);
        b->setObjectName(objectName);
        if (!first) {
            first = b;
            b->setChecked(true);
        }
        main->addWidget(b);
    }
    auto *label = new QLabel(note);
    label->setWordWrap(true);
    main->addWidget(label);
    auto *go = new QPushButton(ok.second);
    go->setObjectName(ok.first);
    go->setDefault(true);
    auto *cancel = new QPushButton("Cancel");
    cancel->setObjectName("cmdCancelChoice");
    QObject::connect(go, &QPushButton::clicked, &d, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(go);
    buttons->addWidget(cancel);
    main->addLayout(buttons);
    keepOnScreen(&d);
    if (d.exec() != QDialog::Accepted) return -1;
    return first->isChecked() ? 0 : 1;
}
} // namespace

void MainWindow::createPatchClick() {
    const std::string game = pathOf(txtInPathAndFln_);
    const int format = askChoice(
        this, "frmCreatePatch", "Create Patch",
        "The game in the input field is the changed one; choose its original next. The patch "
        "goes beside the game, named after it.",
        {{"optPatchBps", "BPS: checks that it is applied to the right game"},
         {"optPatchIps", "IPS: for tools that take only IPS (no checks, files up to 16 MB)"}},
        {"cmdCreatePatch", "Choose the Original..."});
    if (format < 0) return;
    const QString original =
        chooseFile("Original Game", "NES games (*.nes);;All files (*)", gameFolder());
    if (original.isEmpty()) return;
    const PatchFormat f = format == 0 ? PatchFormat::Bps : PatchFormat::Ips;
    startJob();
    procCreatePatch(ws_, str(original), game, f, defaultPatchPath(game, f));
    finishJob();
}

void MainWindow::applyPatchClick() {
    const std::string game = pathOf(txtInPathAndFln_);
    const QString patch =
        chooseFile("Apply Patch", "Patches (*.bps *.ips);;All files (*)", gameFolder());
    if (patch.isEmpty()) return;
    const std::string out = defaultPatchedPath(game);
    const int where = askChoice(
        this, "frmApplyPatch", "Apply Patch", "The game is the one in the input field.",
        {{"optPatchNewFile", "Into a new file: " + qstr(fileNameOf(out))},
         {"optPatchInPlace", "Into the game itself (Edit > Undo Last Change puts it back)"}},
        {"cmdApplyPatch", "Apply"});
    if (where < 0) return;
    startJob();
    const bool inPlace = where == 1;
    if (procApplyPatch(ws_, game, str(patch), inPlace ? std::string() : out, inPlace) == 0 &&
        inPlace)
        analyse();
    finishJob();
}

void MainWindow::undoClick() {
    startJob();
    if (procUndo(ws_, ws_.txtInPathAndFln) == 0) analyse();
    finishJob();
}

void MainWindow::finishJob() {
    // Clicks that arrived while the job ran land on the disabled Go and are dropped.
    QApplication::processEvents();
    showMainBoxes(); // reading the header may have turned NoIrqVector on
    grayOutBoxes();
    setGo();
    // Go was disabled while the job ran, which moved the focus on; give it back.
    if (cmdGo_->isEnabled()) cmdGo_->setFocus(Qt::OtherFocusReason);
}

int MainWindow::analyse() {
    ws_.txtInPathAndFln = pathOf(txtInPathAndFln_);
    const int result = orvane::analyse(ws_, view_);
    if (view_.shown) analysisPage_->showView(view_);
    if (result == 0 && view_.shown) analysisPage_->cmdClean()->setEnabled(view_.cmdCleanEnabled);
    showMainBoxes(); // the header read may have turned NoIrqVector on
    grayOutBoxes();
    return result;
}

void MainWindow::cleanClick() {
    ws_.txtInPathAndFln = pathOf(txtInPathAndFln_);
    CleanStatus st = cmdClean_Click(ws_);
    if (st == CleanStatus::NeedsChoice) {
        CleanDialog dialog(ws_.game.mapper, this);
        dialog.exec();
        st = cmdClean_Click(ws_, dialog.model().choice());
    }
    if (st == CleanStatus::Cleaned) analyse();
}

// ---- dialogs and fields ----------------------------------------------------------------

QString MainWindow::chooseFile(const QString &caption, const QString &filter,
                               const QString &start) {
    if (fileChooser_) return fileChooser_(caption, filter, start);
    // Qt's own dialog: its filters match either case, and only existing files can be chosen.
    return QFileDialog::getOpenFileName(this, caption, start, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

QString MainWindow::gameFolder() const {
    const std::string game = pathOf(txtInPathAndFln_);
    if (game.empty()) return {};
    const QFileInfo info(qstr(game));
    return info.dir().exists() ? info.absolutePath() : QString();
}

void MainWindow::openGameDialog(bool analyseAfter) {
    // The game dialog starts with an empty file name, in the current game's folder.
    dialogFileName_.clear();
    const QString chosen = chooseFile("Open", "NES Games (*.nes);;All Files (*)", gameFolder());
    if (chosen.isEmpty()) return;
    dialogFileName_ = chosen;
    txtInPathAndFln_->setText(chosen);
    if (analyseAfter) analyse();
    if (ws_.options.valAutoCopy == 1) processInPathAndFln();
}

void MainWindow::openBmpDialog() {
    const QString chosen = chooseFile("Open", "16-Color Bitmaps (*.bmp);;All Files (*)",
                                      dialogFileName_.isEmpty() ? gameFolder() : dialogFileName_);
    if (chosen.isEmpty()) return;
    dialogFileName_ = chosen;
    txtInBmpPathAndFln_->setText(chosen);
    if (ws_.options.valAutoCopy == 1) processInPathAndFln();
}

void MainWindow::openGame(const QString &path) {
    dialogFileName_ = path;
    txtInPathAndFln_->setText(path);
    analyse();
    if (ws_.options.valAutoCopy == 1) processInPathAndFln();
}

void MainWindow::setTextRed(QLineEdit *e, bool red) {
    // Unset, the field takes the theme's own colours again, dark themes included.
    e->setPalette(QPalette());
    if (!red) return;
    QPalette p = e->palette();
    p.setColor(QPalette::Text, kFieldRed);
    e->setPalette(p);
}

namespace {
// The one local .nes file a drag carries, or "".
QString droppedGame(const QMimeData *m) {
    if (!m || !m->hasUrls() || m->urls().size() != 1) return {};
    const QUrl url = m->urls().first();
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    return path.endsWith(".nes", Qt::CaseInsensitive) ? path : QString();
}
} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent *e) {
    if (!droppedGame(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *e) {
    const QString path = droppedGame(e->mimeData());
    if (path.isEmpty()) return;
    e->acceptProposedAction();
    openGame(path); // as the game dialog's "..." does: analysis and copying included
}

void MainWindow::keyPressEvent(QKeyEvent *e) {
    // Return left over by the fields (they take none) runs Go, as a dialog's default would.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == 0 &&
        cmdGo_->isEnabled() && cmdGo_->isVisible()) {
        cmdGo_->click();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void MainWindow::fitWindow() {
    const QSize full(place_.px(623), place_.px(383));
    client_->setFixedSize(full.width(), full.height() - menuBar()->sizeHint().height());
    setFixedSize(full.boundedTo(largestFit(this)));
}

void MainWindow::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    // The screen is known now; a window moved to another screen fits that one (its place is
    // left to the user and the window manager then).
    fitWindow();
    if (!screenWatched_) keepOnScreen(this);
    if (!screenWatched_ && windowHandle()) {
        screenWatched_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { fitWindow(); });
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == txtInPathAndFln_ || watched == txtOutPath_ || watched == txtInBmpPathAndFln_)
            setTextRed(static_cast<QLineEdit *>(watched), false);
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Switching to another application or opening a list's popup is no leaving.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            fieldLostFocus(watched);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::fieldLostFocus(QObject *w) {
    Options &o = ws_.options;
    const PathStyle style = ws_.pathStyle;
    if (w == txtInBmpPathAndFln_) {
        if (retProperPathAndFln(pathOf(txtInBmpPathAndFln_), 4, style) == "x")
            setTextRed(txtInBmpPathAndFln_, true);
    } else if (w == txtInPathAndFln_) {
        const QString t = txtInPathAndFln_->text();
        if (retProperPathAndFln(pathOf(txtInPathAndFln_), 4, style) == "x") {
            setTextRed(txtInPathAndFln_, true);
        } else if (style == PathStyle::Windows && !t.isEmpty() && t[0].isLower()) {
            txtInPathAndFln_->setText(t[0].toUpper() + t.mid(1)); // the drive letter
        }
    } else if (w == txtOutPath_) {
        QString t = qstr(pathOf(txtOutPath_));
        if (style == PathStyle::Windows && t.size() == 2 && t.endsWith(':')) t += '\\';
        const std::string p = retProperPathAndFln(str(t), 3, style);
        if (p == "x") {
            setTextRed(txtOutPath_, true);
        } else if (p.back() != separatorOf(style)) {
            t = qstr(p) + QChar(separatorOf(style));
        }
        if (style == PathStyle::Windows && !t.isEmpty()) t = t[0].toUpper() + t.mid(1);
        if (t != txtOutPath_->text()) txtOutPath_->setText(t);
    } else if (w == txtOutAsmFln_ || w == txtOutBmpFln_ || w == txtOutNesFln_) {
        auto *e = static_cast<QLineEdit *>(w);
        std::string name = retProperFln(str(e->text()), 1, style);
        if (name == "x") name = "outp";
        (w == txtOutAsmFln_   ? o.asmFileName
         : w == txtOutBmpFln_ ? o.bmpFileName
                              : o.nesFileName) = name;
        e->setText(qstr(name));
    } else if (w == txtAsmExt_) {
        const std::string t = trimSpaces(str(txtAsmExt_->text()));
        if (t.empty()) {
            o.asmFileExt.clear(); // the listing then has no extension
        } else {
            o.asmFileExt = retProperExt(t);
            if (o.asmFileExt == "*") o.asmFileExt = "txt";
        }
        txtAsmExt_->setText(qstr(o.asmFileExt));
    } else if (w == cboAsmMaxPages_ || w == cboAsmMaxPages_->lineEdit()) {
        asmPagesTaken();
    } else if (w == cboBmpMaxPages_ || w == cboBmpMaxPages_->lineEdit()) {
        bmpPagesTaken(6);
    }
}

void MainWindow::asmPagesTaken() {
    const int i = shownIndex(cboAsmMaxPages_);
    if (i >= 0 && i <= 15)
        ws_.options.asmMaxPagesIndex = static_cast<std::int16_t>(i);
    else
        cboAsmMaxPages_->setCurrentIndex(ws_.options.asmMaxPagesIndex);
}

void MainWindow::bmpPagesTaken(int highest) {
    const int i = shownIndex(cboBmpMaxPages_);
    if (i >= 0 && i <= highest)
        ws_.options.bmpMaxPagesIndex = static_cast<std::int16_t>(i);
    else
        cboBmpMaxPages_->setCurrentIndex(ws_.options.bmpMaxPagesIndex);
}

} // namespace orvane::ui
