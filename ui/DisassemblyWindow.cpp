/*
 * Shows the analysed game as a listing through a DisassemblyModel, with a side list of vectors and
 * entry points and a list of references to the current line, and lets the user move through it and
 * edit the project behind it. Moves (go to, find, follow an operand, bank choice, list clicks) all
 * end in navigateTo, which keeps the back and forward stacks of ViewPlaces. Every edit builds a
 * whole new Project and passes it to applyEdit, which checks it and pushes a ProjectEdit. Pushing
 * runs redo, and so setProject, which saves the file, analyses again, rebuilds the model and puts
 * the current and top lines back. The constructor needs the project open and the analysis to give
 * at least one bank before the model gets content; otherwise it leaves loaded_ unset and the
 * reasons in problems_.
 */
#include "ui/DisassemblyWindow.h"

#include "engine/OutsideFacts.h"
#include "export/Export.h"
#include "project/ProjectFile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStringListModel>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane::ui {

namespace {

QString qstr(const std::string &s) {
    return QString::fromStdString(s);
}

// The key under which the window's geometry is kept; the constructor reads it and saveGeometryNow
// writes it.
const char *const kGeometryKey = "DisassemblyWindow/geometry";

QSettings settings() {
    return QSettings("NES Orvane", "nes-orvane");
}

// List items carry their place under these two roles, so goItem can rebuild the ViewPlace without
// searching the model.
constexpr int kBankRole = Qt::UserRole;
constexpr int kAddrRole = Qt::UserRole + 1;

// The list widget takes ownership of the item once it is added to a list.
QListWidgetItem *placeItem(const QString &text, const ViewPlace &p) {
    auto *item = new QListWidgetItem(text);
    item->setData(kBankRole, p.bank);
    item->setData(kAddrRole, p.addr);
    return item;
}

// Both spans of a range: its bytes, and a split table's high half.
std::vector<std::pair<std::int32_t, std::int32_t>> spans(const ProjectRange &r) {
    // Example: a split range with start $8000, end $8003 and high $8004 gives the spans
    // $8000-$8003 and $8004-$8007; any other type gives only its first span.
    std::vector<std::pair<std::int32_t, std::int32_t>> s{{r.start, r.end}};
    if (r.type == RangeType::Split) s.push_back({r.high, r.high + (r.end - r.start)});
    return s;
}

// Both ends are inclusive and bank is the project's bank number. Example: a span $8000-$8003
// overlaps first $8003, last $8010, because $8000 <= $8010 and $8003 >= $8003.
bool overlaps(const ProjectRange &r, std::int32_t bank, std::int32_t first, std::int32_t last) {
    if (r.bank != bank) return false;
    for (const auto &[a, b] : spans(r))
        if (a <= last && b >= first) return true;
    return false;
}

// Hex bytes with "??" for any byte: "A9 ?? 8D"; false for anything else or a single token.
bool bytePattern(const QString &text, std::vector<int> &out) {
    const QStringList tokens = text.split(' ', Qt::SkipEmptyParts);
    // A lone token such as "A9" is left to the name and address searches of findNext.
    if (tokens.size() < 2) return false;
    out.clear();
    for (const QString &t : tokens) {
        if (t == "??") {
            out.push_back(-1);
            continue;
        }
        bool ok = false;
        const int v = t.toInt(&ok, 16);
        if (t.size() != 2 || !ok) return false;
        out.push_back(v);
    }
    return true;
}

} // namespace

/// One edit of the project: the project before and after it, put back or made again whole.
class ProjectEdit : public QUndoCommand {
  public:
    // Both projects are held whole, so undo and redo need no diff; bank is the bank index handed
    // to setProject for its analysis.
    ProjectEdit(DisassemblyWindow *w, Project before, Project after, int bank, const QString &text)
        : QUndoCommand(text), w_(w), before_(std::move(before)), after_(std::move(after)),
          bank_(bank) {}
    // QUndoStack::push calls redo, so an edit is first applied when applyEdit pushes it, and never
    // before.
    void redo() override { w_->setProject(after_, bank_); }
    void undo() override { w_->setProject(before_, bank_); }

  private:
    DisassemblyWindow *w_;
    Project before_, after_;
    int bank_;
};

// With no project path given, the path comes from defaultProjectPath of the game. The widgets must
// exist before createActions, which adds actions to tblListing_ and takes undo and redo from
// undo_.
DisassemblyWindow::DisassemblyWindow(const Options &options, const std::string &gamePath,
                                     const FactSources &facts, bool allBanks,
                                     const std::string &projectPath, QWidget *parent)
    : QMainWindow(parent), eng_(std::make_unique<Engine>()), facts_(facts), allBanks_(allBanks),
      gamePath_(gamePath),
      projectPath_(projectPath.empty() ? defaultProjectPath(gamePath) : projectPath) {
    setObjectName("frmDisassembly");
    setWindowFlag(Qt::Window);
    setWindowTitle("NES Orvane - Disassembly");
    ws_.options = options;
    ws_.txtInPathAndFln = gamePath;
    ws_.txtOutPath = options.outPathText;
    // This listener is set before createWidgets makes lblStatus_, hence the null check; it shows
    // the newest line of the status log.
    ws_.status.setListener([this](const StatusLog &log, bool) {
        if (lblStatus_) lblStatus_->setText(qstr(log.line(0)));
    });
    createWidgets();
    createActions();
    connectWidgets();
    // restoreGeometry fails when nothing is saved yet, and the window then takes a default size.
    if (!restoreGeometry(settings().value(kGeometryKey).toByteArray())) resize(980, 640);

    OpenedProject opened;
    // On failure the window stays empty, with loaded_ unset and openProject's reasons in
    // problems_.
    if (!openProject(gamePath_, projectPath_, opened, problems_)) return;
    project_ = std::move(opened.project);
    bankLimit_ = opened.bankLimit;
    if (!opened.note.empty()) status(qstr(opened.note));
    // A bank of -1 makes analyse skip the one-bank reanalysis and analyse the whole game.
    analyse(-1);
    // No banks means the analysis failed; its reason, the newest status line, joins the problems.
    if (view_.banks.empty()) {
        problems_.push_back(ws_.status.line(0));
        return;
    }
    loaded_ = true;
    // The model keeps pointers to view_ and project_, so their later changes reach the listing
    // only through rebuild.
    model_->setContent(&view_, &project_, ws_.options.labelPrefix);
    showContent();
    // The view opens where the game starts.
    const ViewPlace reset = model_->resolve(view_.banked ? view_.vectorsBank : 0, view_.reset);
    // When the reset vector resolves into no bank, the view opens at the start of bank index 0;
    // remember is false so the history starts empty.
    navigateTo(reset.bank >= 0 ? reset : ViewPlace{0, view_.banks[0].start}, false);
    tblListing_->setFocus(Qt::OtherFocusReason);
}

DisassemblyWindow::~DisassemblyWindow() {
    // The listener captures this, so it is removed before the window's labels go away.
    ws_.status.setListener(nullptr);
}

void DisassemblyWindow::createWidgets() {
    model_ = new DisassemblyModel(this);
    tblListing_ = new QTableView;
    tblListing_->setObjectName("tblListing");
    tblListing_->setModel(model_);
    tblListing_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblListing_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tblListing_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblListing_->setShowGrid(false);
    tblListing_->setWordWrap(false);
    tblListing_->verticalHeader()->hide();
    tblListing_->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The user's font size in the system's fixed-pitch face, so the columns line up.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QFont user = font();
    // pointSizeF is not positive when the user's font is sized in pixels, so the pixel size is
    // copied instead.
    if (user.pointSizeF() > 0)
        fixed.setPointSizeF(user.pointSizeF());
    else
        fixed.setPixelSize(user.pixelSize());
    tblListing_->setFont(fixed);
    const QFontMetrics fm(fixed);
    QHeaderView *rows = tblListing_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Every row gets the same fixed height, the font's height plus four pixels.
    rows->setDefaultSectionSize(fm.height() + 4);
    QHeaderView *cols = tblListing_->horizontalHeader();
    const int ch = fm.horizontalAdvance('0');
    // Widths in digit widths for ColPlace, ColFrom, ColBytes, ColLabel and ColText; the comment
    // column stretches. Example: with '0' 8 pixels wide the place column is 9 * 8 + 12 = 84
    // pixels.
    const int widths[] = {9, 2, 13, 18, 30};
    for (int c = 0; c < 5; ++c)
        tblListing_->setColumnWidth(c, ch * widths[c] + 12);
    cols->setStretchLastSection(true);

    cboBank_ = new QComboBox;
    cboBank_->setObjectName("cboBank");
    cboBank_->setToolTip("The bank to show (a banked game lists every PRG bank at its window)");
    txtGoto_ = new QLineEdit;
    txtGoto_->setObjectName("txtGoto");
    txtGoto_->setPlaceholderText("Go to label or address (Ctrl+G)");
    // Filled by showContent with every name of the model; the completer matches any part of a
    // name, in any case.
    names_ = new QStringListModel(this);
    auto *completer = new QCompleter(names_, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    txtGoto_->setCompleter(completer);
    txtSearch_ = new QLineEdit;
    txtSearch_->setObjectName("txtSearch");
    txtSearch_->setPlaceholderText("Find label, address or bytes (A9 ?? 8D)");
    cmdFindNext_ = new QPushButton("Find Next");
    cmdFindNext_->setObjectName("cmdFindNext");
    cmdFindNext_->setAutoDefault(false);

    // Each ampersand gives an Alt key that moves focus to the buddy widget.
    auto *bankLabel = new QLabel("&Bank:");
    bankLabel->setBuddy(cboBank_);
    auto *gotoLabel = new QLabel("&Go to:");
    gotoLabel->setBuddy(txtGoto_);
    auto *findLabel = new QLabel("F&ind:");
    findLabel->setBuddy(txtSearch_);
    auto *top = new QHBoxLayout;
    top->addWidget(bankLabel);
    top->addWidget(cboBank_);
    top->addSpacing(12);
    top->addWidget(gotoLabel);
    top->addWidget(txtGoto_, 1);
    top->addSpacing(12);
    top->addWidget(findLabel);
    top->addWidget(txtSearch_, 1);
    top->addWidget(cmdFindNext_);

    lstEntries_ = new QListWidget;
    lstEntries_->setObjectName("lstEntries");
    lstEntries_->setToolTip("The vectors and entry points; Enter or a click goes there");
    lstXrefs_ = new QListWidget;
    lstXrefs_->setObjectName("lstXrefs");
    lstXrefs_->setToolTip("Who calls, jumps to, reads or writes the selected line; Enter or a "
                          "click goes there");
    lblXrefs_ = new QLabel("References");
    lblXrefs_->setObjectName("lblXrefs");
    auto *entriesLabel = new QLabel("&Vectors and entry points");
    entriesLabel->setBuddy(lstEntries_);
    lblXrefs_->setBuddy(lstXrefs_);
    auto *side = new QWidget;
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(entriesLabel);
    sideLayout->addWidget(lstEntries_, 1);
    sideLayout->addWidget(lblXrefs_);
    sideLayout->addWidget(lstXrefs_, 2);

    auto *split = new QSplitter;
    split->setObjectName("splDisassembly");
    split->addWidget(tblListing_);
    split->addWidget(side);
    // The listing gets four shares of extra width for each share of the side panel.
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);

    auto *central = new QWidget;
    auto *main = new QVBoxLayout(central);
    main->addLayout(top);
    main->addWidget(split, 1);
    setCentralWidget(central);

    lblStatus_ = new QLabel;
    lblStatus_->setObjectName("lblDisassemblyStatus");
    statusBar()->addWidget(lblStatus_, 1);
    // createActions takes its undo and redo actions from this stack, so it is made here first.
    undo_ = new QUndoStack(this);
}

void DisassemblyWindow::createActions() {
    // Each action is owned by the window and added to it, so its shortcut works anywhere in the
    // window unless its context is narrowed later.
    auto make = [this](QAction *&a, const char *name, const QString &text, const QKeySequence &key,
                       const QString &tip) {
        a = new QAction(text, this);
        a->setObjectName(name);
        if (!key.isEmpty()) a->setShortcut(key);
        a->setToolTip(tip);
        a->setStatusTip(tip);
        addAction(a);
    };
    make(actExportSource_, "actExportSource", "Export Buildable Source...", {},
         "Write the game as ca65 source with this project's names, comments and ranges");
    make(actExportLabels_, "actExportLabels", "Labels for debuggers...", {},
         "Write the labels, with this project's names, for FCEUX or Mesen");
    make(actClose_, "actClose", "&Close", QKeySequence(Qt::CTRL | Qt::Key_W), "Close the window");
    QMenu *file = menuBar()->addMenu("&File");
    file->addActions({actExportSource_, actExportLabels_});
    file->addSeparator();
    file->addAction(actClose_);

    // The stack's own actions enable themselves and change their text with the command at the top
    // of the stack.
    actUndo_ = undo_->createUndoAction(this, "&Undo");
    actUndo_->setObjectName("actUndo");
    actUndo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    actRedo_ = undo_->createRedoAction(this, "&Redo");
    actRedo_->setObjectName("actRedo");
    actRedo_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    addAction(actUndo_);
    addAction(actRedo_);
    make(actRename_, "actRename", "Re&name...", QKeySequence(Qt::Key_N),
         "Name the selected place (an empty name gives it back its own)");
    make(actComment_, "actComment", "&Comment...", QKeySequence(Qt::Key_Semicolon),
         "Comment the selected line");
    make(actCode_, "actCode", "Mark as C&ode", QKeySequence(Qt::Key_C),
         "The selected bytes are instructions");
    make(actData_, "actData", "Mark as &Data", QKeySequence(Qt::Key_D),
         "The selected bytes are data");
    make(actWords_, "actWords", "Mark as &Address Table", QKeySequence(Qt::Key_W),
         "The selected bytes are 16-bit addresses of places in the program");
    make(actRtsTable_, "actRtsTable", "Mark as RTS-Trick Table", QKeySequence(Qt::Key_R),
         "The selected bytes are addresses minus one, pushed and reached through RTS");
    make(actSplit_, "actSplit", "Mark as Split Table", QKeySequence(Qt::Key_S),
         "The first half of the selected bytes are low bytes of addresses, the second half "
         "their high bytes");
    make(actText_, "actText", "Mark as &Text", QKeySequence(Qt::Key_T),
         "The selected bytes are readable text");
    make(actEntry_, "actEntry", "Add &Entry Point", QKeySequence(Qt::Key_E),
         "The analysis traces from the selected place too");
    QMenu *edit = menuBar()->addMenu("&Edit");
    edit->addActions({actUndo_, actRedo_});
    edit->addSeparator();
    edit->addActions({actRename_, actComment_});
    edit->addSeparator();
    edit->addActions({actCode_, actData_, actWords_, actRtsTable_, actSplit_, actText_, actEntry_});

    make(actBack_, "actBack", "&Back", QKeySequence(Qt::ALT | Qt::Key_Left),
         "Back to where the view was");
    make(actForward_, "actForward", "&Forward", QKeySequence(Qt::ALT | Qt::Key_Right),
         "Forward again");
    make(actGoto_, "actGoto", "&Go To...", QKeySequence(Qt::CTRL | Qt::Key_G),
         "Go to a label or an address");
    make(actFollow_, "actFollow", "F&ollow", QKeySequence(Qt::Key_Return),
         "Go to the place the selected line's operand names");
    actFollow_->setShortcutContext(Qt::WidgetShortcut); // Enter is handled by the table
    make(actFindNext_, "actFindNext", "Find &Next", QKeySequence(Qt::Key_F3),
         "Find the search text again, onward from the selected line");
    QMenu *go = menuBar()->addMenu("&Go");
    go->addActions({actBack_, actForward_, actGoto_, actFollow_, actFindNext_});
    const std::initializer_list<QAction *> lineEdits = {actRename_, actComment_, actCode_,
                                                        actData_,   actWords_,   actRtsTable_,
                                                        actSplit_,  actText_,    actEntry_};
    // Their one-key shortcuts act on the table's lines only; in the lists and fields the keys
    // are typed or search as usual.
    for (QAction *a : lineEdits)
        a->setShortcutContext(Qt::WidgetShortcut);
    // WidgetShortcut keys act only on a widget the action is added to, so these must be added to
    // the table; with ActionsContextMenu they also make up its right-click menu.
    tblListing_->addAction(actFollow_);
    tblListing_->addActions(lineEdits);
    // Without this, menus would not show the tips given to make.
    for (QMenu *m : {file, edit, go})
        m->setToolTipsVisible(true);
}

void DisassemblyWindow::connectWidgets() {
    connect(actClose_, &QAction::triggered, this, &QWidget::close);
    connect(actExportSource_, &QAction::triggered, this, &DisassemblyWindow::exportSourceClick);
    connect(actExportLabels_, &QAction::triggered, this, &DisassemblyWindow::exportLabelsClick);
    connect(actRename_, &QAction::triggered, this, &DisassemblyWindow::renameClick);
    connect(actComment_, &QAction::triggered, this, &DisassemblyWindow::commentClick);
    connect(actEntry_, &QAction::triggered, this, &DisassemblyWindow::addEntryClick);
    const std::pair<QAction *, RangeType> marks[] = {
        {actCode_, RangeType::Code},       {actData_, RangeType::Data},
        {actWords_, RangeType::AddrTable}, {actRtsTable_, RangeType::RtsTable},
        {actSplit_, RangeType::Split},     {actText_, RangeType::Text},
    };
    for (const auto &[a, type] : marks)
        connect(a, &QAction::triggered, this, [this, t = type] { markSelection(t); });
    connect(actBack_, &QAction::triggered, this, &DisassemblyWindow::goBack);
    connect(actForward_, &QAction::triggered, this, &DisassemblyWindow::goForward);
    connect(actFollow_, &QAction::triggered, this, &DisassemblyWindow::followOperand);
    connect(actGoto_, &QAction::triggered, this, [this] {
        txtGoto_->setFocus(Qt::ShortcutFocusReason);
        txtGoto_->selectAll();
    });
    connect(txtGoto_, &QLineEdit::returnPressed, this, [this] {
        // Focus goes back to the table only on success, so text that was not found stays in the
        // field to correct.
        if (goToText(txtGoto_->text())) tblListing_->setFocus(Qt::OtherFocusReason);
    });
    auto find = [this] { findNext(txtSearch_->text()); };
    connect(txtSearch_, &QLineEdit::returnPressed, this, find);
    connect(cmdFindNext_, &QPushButton::clicked, this, find);
    connect(actFindNext_, &QAction::triggered, this, find);
    // activated fires only on the user's choice, not when showPlaceDetails sets the index, so
    // keeping the combo in step never moves the view. The item data is the bank index.
    connect(cboBank_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        const int b = cboBank_->itemData(i).toInt();
        const int r = model_->firstRowOfBank(b);
        if (r >= 0) navigateTo(model_->placeOf(r));
    });
    auto goItem = [this](QListWidgetItem *item) {
        if (item) navigateTo({item->data(kBankRole).toInt(), item->data(kAddrRole).toInt()});
    };
    // Both a click and activation (Enter or double-click) go to the item's place.
    for (QListWidget *l : {lstEntries_, lstXrefs_}) {
        connect(l, &QListWidget::itemClicked, this, goItem);
        connect(l, &QListWidget::itemActivated, this, goItem);
    }
    // Each move of the current row refreshes the references list and the bank combo.
    connect(tblListing_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showPlaceDetails(); });
    // Keys reach the table itself, but mouse presses reach its viewport, so both are filtered.
    tblListing_->installEventFilter(this);
    tblListing_->viewport()->installEventFilter(this);
}

QString DisassemblyWindow::lastStatus() const {
    return lblStatus_->text();
}

void DisassemblyWindow::status(const QString &line) {
    lblStatus_->setText(line);
}

bool DisassemblyWindow::ask(const QString &title, const QString &label, QString &text) {
    // When asker_ is set it answers in place of the dialog; text holds the starting value and is
    // changed only when the answer is accepted.
    if (asker_) return asker_(title, label, text);
    bool ok = false;
    const QString t = QInputDialog::getText(this, title, label, QLineEdit::Normal, text, &ok);
    if (ok) text = t;
    return ok;
}

void DisassemblyWindow::analyse(int bank) {
    eng_->factSources = facts_;
    // The project is handed to the analysis so its ranges and entry points count.
    eng_->factSources.project = &project_;
    // Only a banked view tries the one-bank reanalysis; when it returns 0 the whole analysis below
    // is skipped, and any other result falls through to it.
    if (bank >= 0 && view_.banked &&
        reanalyseViewBank(ws_, *eng_, view_, static_cast<std::size_t>(bank)) == 0)
        return;
    ws_.txtInPathAndFln = gamePath_;
    analyseForView(ws_, *eng_, allBanks_, view_);
}

void DisassemblyWindow::showContent() {
    cboBank_->clear();
    for (std::size_t b = 0; b < view_.banks.size(); ++b) {
        const ViewBank &bank = view_.banks[b];
        const QString hex = QString("%1").arg(bank.start, 4, 16, QChar('0')).toUpper();
        // Example: a banked view with bankDigits 2 shows bank 3 at $8000 as "Bank 03 at $8000",
        // and a view of one window just "$8000". The item data is the bank index b, equal to the
        // combo index.
        cboBank_->addItem(view_.banked ? QString("Bank %1 at $%2")
                                             .arg(bank.bank, view_.bankDigits, 10, QChar('0'))
                                             .arg(hex)
                                       : QString("$%1").arg(hex),
                          static_cast<int>(b));
    }
    cboBank_->setEnabled(view_.banks.size() > 1);
    // Totals over all rows: every row's length counts as listed bytes, and only instruction rows
    // count as code.
    long long code = 0, bytes = 0;
    for (int r = 0; r < model_->rowCount(); ++r) {
        bytes += model_->row(r).len;
        if (model_->row(r).kind == DisassemblyModel::RowKind::Instruction)
            code += model_->row(r).len;
    }
    // An analysis that failed keeps its reason on the status line.
    if (!view_.banks.empty())
        status(QString("%1 lines; %2 of %3 bytes listed as code.")
                   .arg(model_->rowCount())
                   .arg(code)
                   .arg(bytes));
    QStringList names;
    for (const std::string &n : model_->names())
        names << qstr(n);
    names_->setStringList(names);
    fillEntries();
}

void DisassemblyWindow::fillEntries() {
    lstEntries_->clear();
    // Vectors are resolved from the bank holding them in a banked view, otherwise from bank index
    // 0.
    const int home = view_.banked ? view_.vectorsBank : 0;
    const std::pair<const char *, std::int32_t> vectors[] = {
        {"NMI", view_.nmi}, {"Reset", view_.reset}, {"IRQ/BRK", view_.irq}};
    for (const auto &[what, addr] : vectors) {
        const ViewPlace p = model_->resolve(home, addr);
        const std::string name = p.bank >= 0 ? model_->nameOf(p) : std::string();
        auto *item = placeItem(QString("%1: %2 %3").arg(what, model_->placeText(p), qstr(name)), p);
        // A vector that resolves into no bank keeps only ItemIsEnabled, so it cannot be selected.
        if (p.bank < 0) item->setFlags(Qt::ItemIsEnabled);
        lstEntries_->addItem(item);
    }
    // Entry points the project adds come next, then every entry the analysis found in each bank,
    // by bank index.
    for (const ProjectEntry &e : project_.entries) {
        const ViewPlace p = model_->viewPlace(e.at);
        lstEntries_->addItem(placeItem(
            QString("Entry: %1 %2").arg(model_->placeText(p), qstr(model_->nameOf(p))), p));
    }
    for (std::size_t b = 0; b < view_.banks.size(); ++b)
        for (std::int32_t e : view_.banks[b].entries) {
            const ViewPlace p{static_cast<int>(b), e};
            lstEntries_->addItem(placeItem(
                QString("Called: %1 %2").arg(model_->placeText(p), qstr(model_->nameOf(p))), p));
        }
}

ViewPlace DisassemblyWindow::currentPlace() const {
    const int r = currentRow();
    // With no current row the result is a default ViewPlace, bank -1.
    return r >= 0 ? model_->placeOf(r) : ViewPlace{};
}

int DisassemblyWindow::currentRow() const {
    const QModelIndex i = tblListing_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DisassemblyWindow::showPlaceDetails() {
    lstXrefs_->clear();
    const int r = currentRow();
    if (r < 0) return;
    const ViewPlace here = model_->placeOf(r);
    const QString name = qstr(model_->nameOf(here));
    const std::vector<CrossRef> refs = model_->refsTo(r);
    // Example: a named line with three references reads "&References to Reset (3)"; an unnamed one
    // shows its place text.
    lblXrefs_->setText(QString("&References to %1 (%2)")
                           .arg(name.isEmpty() ? model_->placeText(here) : name)
                           .arg(refs.size()));
    for (const CrossRef &ref : refs) {
        // Each reference shows the text of the row holding its source, or none when that place has
        // no row.
        const int fr = model_->rowOf(ref.from);
        const QString text = fr >= 0 ? model_->rowText(fr) : QString();
        lstXrefs_->addItem(placeItem(
            QString("%1  %2  (%3)").arg(model_->placeText(ref.from), text, refKindName(ref.kind)),
            ref.from));
    }
    // Combo indexes match bank indexes because showContent adds one item per bank in order.
    if (cboBank_->currentIndex() != here.bank) cboBank_->setCurrentIndex(here.bank);
}

bool DisassemblyWindow::navigateTo(const ViewPlace &p, bool remember) {
    // A place with no row changes nothing and leaves the reason on the status line.
    const int r = model_->rowOf(p);
    if (r < 0) {
        status("Not in the listing: " + model_->placeText(p));
        return false;
    }
    const int now = currentRow();
    // Only a move to another row is remembered, and any new move drops the forward history.
    if (remember && now >= 0 && now != r) {
        back_.push_back(model_->placeOf(now));
        forward_.clear();
    }
    // The text column is made current so the current index sits on the instruction.
    const QModelIndex i = model_->index(r, DisassemblyModel::ColText);
    tblListing_->setCurrentIndex(i);
    tblListing_->selectRow(r);
    tblListing_->scrollTo(i, QAbstractItemView::PositionAtCenter);
    return true;
}

void DisassemblyWindow::goBack() {
    if (back_.empty()) return;
    // The place left joins forward_, so goForward returns to it; the move itself is not remembered
    // again.
    if (currentRow() >= 0) forward_.push_back(currentPlace());
    const ViewPlace p = back_.back();
    back_.pop_back();
    navigateTo(p, false);
}

void DisassemblyWindow::goForward() {
    if (forward_.empty()) return;
    if (currentRow() >= 0) back_.push_back(currentPlace());
    const ViewPlace p = forward_.back();
    forward_.pop_back();
    navigateTo(p, false);
}

bool DisassemblyWindow::followOperand() {
    const int r = currentRow();
    ViewPlace t;
    // Fails without moving when there is no current row or the row names no place in the ROM; a
    // move that succeeds is remembered.
    if (r < 0 || !model_->targetOf(r, t)) return false;
    return navigateTo(t);
}

bool DisassemblyWindow::goToText(const QString &text) {
    const std::string t = text.trimmed().toStdString();
    ViewPlace p;
    // A label name is tried first; only if none matches is the text parsed as a place.
    if (model_->placeOfName(t, p)) return navigateTo(p);
    Place place;
    // A bank number names nothing in a one-window view.
    if (!t.empty() && parsePlace(t, place) && (view_.banked || place.bank < 0)) {
        p = model_->viewPlace(place);
        // A bare address in a banked game: the bank in view first, then the one the CPU sees.
        if (place.bank < 0 && view_.banked)
            p = {view_.bankHolding(place.addr, currentPlace().bank), place.addr};
        if (p.bank >= 0) return navigateTo(p);
    }
    status("Not found: " + text.trimmed());
    return false;
}

bool DisassemblyWindow::findNext(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const int rows = model_->rowCount();
    // With no current row the searches below start from row 0.
    const int from = std::max(currentRow(), 0);
    std::vector<int> pattern;
    if (bytePattern(t, pattern)) {
        // Bank by bank in row order, from the byte after the current line, round to it again.
        const ViewPlace here = currentPlace();
        const std::size_t n = view_.banks.size();
        // Steps run n + 1 times. Example: three banks and here at bank 1, $8010: bank 1 from
        // $8011, then bank 2, bank 0, and bank 1 again from its start up to $8010.
        for (std::size_t step = 0; step <= n; ++step) {
            const std::size_t b = (static_cast<std::size_t>(std::max(here.bank, 0)) + step) % n;
            const ViewBank &bank = view_.banks[b];
            std::int32_t a = bank.start;
            if (step == 0) a = here.addr + 1;
            // A start is tried only while the whole pattern ends before bank.end().
            for (; a + static_cast<std::int32_t>(pattern.size()) <= bank.end(); ++a) {
                // On the last step starts after here.addr were searched at step 0, but here.addr
                // itself is tried, so a sole match is found again.
                if (step == n && a > here.addr) break;
                bool match = true;
                for (std::size_t k = 0; k < pattern.size() && match; ++k)
                    match =
                        pattern[k] < 0 || bank.byte(a + static_cast<std::int32_t>(k)) == pattern[k];
                if (match) return navigateTo({static_cast<int>(b), a});
            }
        }
        status("Not found: " + t);
        return false;
    }
    ViewPlace p;
    if (model_->placeOfName(t.toStdString(), p)) return navigateTo(p);
    // Example: "$8000", "03:C000" and "C000" match this pattern; text that matches, starts with
    // '$' or holds ':' is tried as a place before the label search.
    static const QRegularExpression address("^\\$?([0-9A-Fa-f]{1,2}:)?[0-9A-Fa-f]{4}$");
    if ((t.startsWith('$') || t.contains(':') || address.match(t).hasMatch()) && goToText(t))
        return true;
    // The search starts at the row after the current one and wraps round, ending on the current
    // row itself.
    for (int k = 1; k <= rows; ++k) {
        const int r = (from + k) % rows;
        if (model_->labelText(r).contains(t, Qt::CaseInsensitive))
            return navigateTo(model_->placeOf(r));
    }
    status("Not found: " + t);
    return false;
}

bool DisassemblyWindow::selection(ViewPlace &first, std::int32_t &last) const {
    const QModelIndexList rows = tblListing_->selectionModel()->selectedRows();
    // The lowest and highest selected rows; with no selection the current row alone is used.
    int lo = -1, hi = -1;
    for (const QModelIndex &i : rows) {
        lo = lo < 0 ? i.row() : std::min(lo, i.row());
        hi = std::max(hi, i.row());
    }
    if (lo < 0) {
        lo = hi = currentRow();
        if (lo < 0) return false;
    }
    first = model_->placeOf(lo);
    // A selection across banks ends with the first bank.
    while (hi > lo && model_->row(hi).bank != first.bank)
        --hi;
    const DisassemblyModel::Row &end = model_->row(hi);
    // Example: a last row at $8010 of length 3 gives last = $8012, the last byte of that row.
    last = end.addr + end.len - 1;
    return true;
}

bool DisassemblyWindow::applyEdit(const Project &p, const QString &text, int bank) {
    std::vector<std::string> problems;
    // A rejected project never reaches the undo stack, so project_ and the listing stay as they
    // were.
    if (!checkProject(p, bankLimit_, problems)) {
        status(qstr(problems.empty() ? "The project refuses this." : problems.front()));
        return false;
    }
    undo_->push(new ProjectEdit(this, project_, p, bank, text));
    return true;
}

void DisassemblyWindow::setProject(const Project &p, int bank) {
    // The file is written on every change, undo and redo included; a failed write is reported but
    // the change still stands.
    project_ = p;
    if (!saveProjectFile(projectPath_, project_))
        status("Attempt failed: cannot write " + qstr(projectPath_));
    // The place and the first line shown are kept across the new analysis.
    const ViewPlace here = currentPlace();
    const int topRow = tblListing_->rowAt(0);
    const ViewPlace top = topRow >= 0 ? model_->placeOf(topRow) : here;
    // analyse must come before rebuild, and showContent after it, since both read the new rows.
    analyse(bank);
    model_->rebuild();
    showContent();
    const int r = model_->rowOf(here);
    if (r >= 0) {
        tblListing_->setCurrentIndex(model_->index(r, DisassemblyModel::ColText));
        tblListing_->selectRow(r);
    }
    const int t = model_->rowOf(top);
    if (t >= 0) tblListing_->scrollTo(model_->index(t, 0), QAbstractItemView::PositionAtTop);
    showPlaceDetails();
}

void DisassemblyWindow::renameClick() {
    const int r = currentRow();
    if (r < 0) return;
    const ViewPlace here = model_->placeOf(r);
    const Place at = model_->projectPlace(here);
    QString name = qstr(model_->nameOf(here));
    // The dialog starts with the current name, project or generated.
    if (!ask("Rename", "Name of " + model_->placeText(here) + ":", name)) return;
    name = name.trimmed();
    Project p = project_;
    auto &labels = p.labels;
    // Any project label at this place is removed first, so a place holds at most one; an empty
    // name leaves it none.
    labels.erase(std::remove_if(labels.begin(), labels.end(),
                                [&](const ProjectLabel &l) { return l.at == at; }),
                 labels.end());
    if (!name.isEmpty()) {
        ProjectLabel l;
        l.at = at;
        l.name = name.toStdString();
        labels.push_back(l);
    }
    // The edit is pushed even when the name did not change.
    applyEdit(p, "Rename " + model_->placeText(here), here.bank);
}

void DisassemblyWindow::commentClick() {
    const int r = currentRow();
    if (r < 0) return;
    const ViewPlace here = model_->placeOf(r);
    const Place at = model_->projectPlace(here);
    QString text = model_->commentText(r);
    if (!ask("Comment", "Comment on " + model_->placeText(here) + ":", text)) return;
    Project p = project_;
    auto &comments = p.lineComments;
    // Like rename: the old comment at the place goes, and only text that is not blank after
    // trimming is stored.
    comments.erase(std::remove_if(comments.begin(), comments.end(),
                                  [&](const ProjectComment &c) { return c.at == at; }),
                   comments.end());
    if (!text.trimmed().isEmpty()) {
        ProjectComment c;
        c.at = at;
        c.text = text.trimmed().toStdString();
        comments.push_back(c);
    }
    applyEdit(p, "Comment " + model_->placeText(here), here.bank);
}

void DisassemblyWindow::markSelection(RangeType type) {
    ViewPlace first;
    std::int32_t last = 0;
    if (!selection(first, last)) return;
    ProjectRange range;
    // The range carries the project's bank number, -1 in a view of one window.
    range.bank = model_->projectPlace(first).bank;
    range.start = first.addr;
    range.end = last;
    range.type = type;
    if (type == RangeType::Split) {
        const std::int32_t n = last - first.addr + 1;
        // Example: $8000-$8007 gives n = 8, low bytes $8000-$8003 and high bytes from $8004; an
        // odd count or a single byte is refused.
        if (n < 2 || n % 2) {
            status("A split table needs an even number of bytes: low halves, then high halves.");
            return;
        }
        range.end = first.addr + n / 2 - 1;
        range.high = range.end + 1;
    }
    // The new range takes its bytes from any range that held them; what is left of those stays.
    Project p = project_;
    std::vector<ProjectRange> kept;
    for (const ProjectRange &r : p.ranges) {
        // Overlap is checked against the whole selection, through last, so it covers a new split
        // table's high half too.
        if (!overlaps(r, range.bank, range.start, last)) {
            kept.push_back(r);
            continue;
        }
        // An overlapping split table is dropped whole, never trimmed.
        if (r.type == RangeType::Split) continue;
        // Example: existing data at $7FF0-$801F and new code at $8000-$800F leave data at
        // $7FF0-$7FFF and $8010-$801F.
        if (r.start < range.start) {
            ProjectRange before = r;
            before.end = range.start - 1;
            kept.push_back(before);
        }
        if (r.end > last) {
            ProjectRange after = r;
            after.start = last + 1;
            kept.push_back(after);
        }
    }
    // The new range is added after the ones kept from before.
    kept.push_back(range);
    p.ranges = std::move(kept);
    applyEdit(p, QString("Mark %1 as %2").arg(model_->placeText(first), rangeTypeName(type)),
              first.bank);
}

void DisassemblyWindow::addEntryClick() {
    const int r = currentRow();
    if (r < 0) return;
    const ViewPlace here = model_->placeOf(r);
    const Place at = model_->projectPlace(here);
    // A place that already is an entry point adds no edit and no undo step.
    for (const ProjectEntry &e : project_.entries)
        if (e.at == at) return;
    Project p = project_;
    ProjectEntry e;
    e.at = at;
    p.entries.push_back(e);
    applyEdit(p, "Entry point " + model_->placeText(here), here.bank);
}

void DisassemblyWindow::exportSourceClick() {
    // Set up as in analyse, so the export sees this project's names, comments and ranges.
    eng_->factSources = facts_;
    eng_->factSources.project = &project_;
    ws_.txtInPathAndFln = gamePath_;
    GoClickExportSource(ws_, *eng_);
}

void DisassemblyWindow::exportLabelsClick() {
    const QStringList choices{"FCEUX name lists: GAME.nes.<bank>.nl and GAME.nes.ram.nl",
                              "One Mesen label file: NAME.mlb"};
    int choice = -1;
    // When chooser_ is set it answers in place of the dialog; -1, from cancel or an unknown
    // answer, writes nothing.
    if (chooser_) {
        choice = chooser_("Labels for debuggers", choices);
    } else {
        bool ok = false;
        const QString c = QInputDialog::getItem(
            this, "Labels for debuggers", "Written into the output path:", choices, 0, false, &ok);
        if (ok) choice = static_cast<int>(choices.indexOf(c));
    }
    if (choice < 0) return;
    eng_->factSources = facts_;
    eng_->factSources.project = &project_;
    ws_.txtInPathAndFln = gamePath_;
    // Choice 1 writes the Mesen file, any other the FCEUX lists.
    GoClickLabels(ws_, *eng_, choice == 1 ? "mlb" : "nl");
}

bool DisassemblyWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == tblListing_ && event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        // Plain Return or Enter follows the operand and is consumed, so the table does not act on
        // it too.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
            k->modifiers() == Qt::NoModifier) {
            followOperand();
            return true;
        }
    }
    if (watched == tblListing_->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *m = static_cast<QMouseEvent *>(event);
        // The mouse's back and forward buttons over the listing move through the history.
        if (m->button() == Qt::BackButton || m->button() == Qt::ForwardButton) {
            m->button() == Qt::BackButton ? goBack() : goForward();
            return true;
        }
    }
    // The release is never consumed, so the table still selects the row as usual.
    if (watched == tblListing_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto *m = static_cast<QMouseEvent *>(event);
        const QPoint pos = m->position().toPoint();
        const QModelIndex i = tblListing_->indexAt(pos);
        if (m->button() == Qt::LeftButton && m->modifiers() == Qt::NoModifier && i.isValid() &&
            i.column() == DisassemblyModel::ColText) {
            // A click on the operand (past the mnemonic) follows it; one on the mnemonic selects.
            const QString text = model_->rowText(i.row());
            // Example: for "JSR LBL_8000" space is 3, so a click past the width of "JSR " follows
            // the operand; text with no space never follows.
            const int space = static_cast<int>(text.indexOf(' '));
            const QFontMetrics fm(tblListing_->font());
            // x is taken from the cell's left edge, the same origin as the measured text.
            const int x = pos.x() - tblListing_->visualRect(i).left();
            if (space > 0 && x > fm.horizontalAdvance(text.left(space + 1))) {
                ViewPlace t;
                if (model_->targetOf(i.row(), t)) navigateTo(t);
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void DisassemblyWindow::mousePressEvent(QMouseEvent *e) {
    // Back and forward buttons elsewhere in the window act the same as over the listing.
    if (e->button() == Qt::BackButton) return goBack();
    if (e->button() == Qt::ForwardButton) return goForward();
    QMainWindow::mousePressEvent(e);
}

void DisassemblyWindow::saveGeometryNow() {
    settings().setValue(kGeometryKey, saveGeometry());
}

void DisassemblyWindow::closeEvent(QCloseEvent *e) {
    // The geometry is saved on each close, for the constructor to restore next time.
    saveGeometryNow();
    QMainWindow::closeEvent(e);
}

} // namespace orvane::ui
