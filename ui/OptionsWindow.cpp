#include "ui/OptionsWindow.h"

#include "core/GreyRules.h"
#include "graphics/Palette.h"
#include "ui/GraphicsPanel.h"
#include "ui/OptionsPreview.h"
#include "ui/ScreenFit.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane::ui {

namespace {

const QStringList kAddressEntries{"4 digit", "6 digit", "8 digit"};

QLabel *label(const QString &text, QWidget *parent = nullptr) {
    return new QLabel(text, parent);
}

QStringList colourEntries() {
    QStringList l;
    for (const BmpColour &c : kBmpColours)
        l << QString::fromLatin1(c.entry);
    return l;
}

std::int16_t Options::*const kClrFields[4] = {&Options::valClr0, &Options::valClr1,
                                              &Options::valClr2, &Options::valClr3};

} // namespace

OptionsWindow::OptionsWindow(Workspace &ws, QWidget *parent)
    : QDialog(parent), ws_(ws), o_(ws.options) {
    setObjectName("frmOptions");
    setWindowTitle("NES Orvane - Advanced Options");
    createWidgets();
    connectWidgets();
    fillControls();
}

TriStateBox *OptionsWindow::box(const char *name, const char *caption, std::int16_t Options::*field,
                                unsigned then, Store store) {
    auto *b = new TriStateBox(QString::fromLatin1(name), QString::fromLatin1(caption), nullptr);
    if (!store)
        store = [this, field](int s) {
            std::int16_t v = static_cast<std::int16_t>(s);
            o_.*field = max1(v);
        };
    bindings_.push_back({b, field, then, std::move(store)});
    return b;
}

void OptionsWindow::createWidgets() {
    SSTab1_ = new QTabBar;
    SSTab1_->setObjectName("SSTab1");
    SSTab1_->addTab("Disassembly");
    SSTab1_->addTab("Preview Style");
    // SSTab1 chooses the page; tabOptions follows it and holds the contents.
    tabOptions_ = new QStackedWidget;
    tabOptions_->setObjectName("tabOptions");
    tabOptions_->addWidget(createDisassemblyPage());
    tabOptions_->addWidget(createPreviewPage());
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(SSTab1_);
    right->addWidget(tabOptions_);

    tabMoreOptions_ = new QTabWidget;
    tabMoreOptions_->setObjectName("tabMoreOptions");
    tabMoreOptions_->addTab(createValuesPage(), "Values && Vectors");
    tabMoreOptions_->addTab(createSpacingPage(), "Spacing");
    tabMoreOptions_->addTab(createOtherPage(), "Other");
    tabMoreOptions_->addTab(createGraphicsPage(), "Graphics");

    cmdHelp_ = new QPushButton("Help");
    cmdHelp_->setObjectName("cmdHelp");
    cmdReturn_ = new QPushButton("Return");
    cmdReturn_->setObjectName("cmdReturn");

    auto *top = new QHBoxLayout;
    top->addLayout(createLabelColumn());
    top->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdHelp_);
    buttons->addWidget(cmdReturn_);
    buttonRow_ = buttons;
    // Everything but Help and Return scrolls where the screen is smaller than the window.
    content_ = new QWidget;
    content_->setObjectName("cntOptionsContent");
    auto *cl = new QVBoxLayout(content_);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addLayout(top);
    cl->addWidget(tabMoreOptions_);
    scroll_ = new QScrollArea;
    scroll_->setObjectName("cntOptionsScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(content_);
    auto *main = new QVBoxLayout(this);
    main->addWidget(scroll_, 1);
    main->addLayout(buttons);
}

QGridLayout *OptionsWindow::createLabelColumn() {
    // Label and comment options, always visible.
    chkUseLabels_ = box("chkUseLabels", "Use Labels", &Options::UseLabels, kMain | kGrey | kPreview,
                        [this](int s) { o_.UseLabels = s != 0 ? 1 : 0; });
    cboLabelPrefix_ = new TextList("cboLabelPrefix", {"LBL_", "LBL.", "LABEL_", "LABEL."});
    auto *chkIncludeAddress = box("chkIncludeAddress", "Include Address",
                                  &Options::valIncludeAddress, kMain | kGrey | kPreview);
    cboAddress_ = new TextList("cboAddress", kAddressEntries);
    chkBranchToLabels_ =
        box("chkBranchToLabels", "Branch to Labels", &Options::BranchToLabels, kMain | kGrey);
    auto *chkIncludeHeader =
        box("chkIncludeHeader", "Include Header Data", &Options::valIncludeHeader, kMain | kGrey);
    chkHeaderAsDB_ = box("chkHeaderAsDB", "as .db", &Options::HeaderAsDB, kGrey);
    auto *chkCommentCode = box("chkCommentCode", "Code", &Options::valCommentCode, kMain);
    chkCommentHeader_ = box("chkCommentHeader", "Header", &Options::valCommentHeader, kGrey);
    cboCommentCoreSymbol_ = new TextList("cboCommentCoreSymbol", {";", "~", "'", "//"});
    chkAsterixBeforeLabels_ =
        box("chkAsterixBeforeLabels", "Asterix Before Labels", &Options::AsterixBeforeLabels,
            kPreview, [this](int s) { o_.setAsterixBeforeLabels(s); });

    auto *left = new QGridLayout;
    int r = 0;
    left->addWidget(chkUseLabels_, r++, 0, 1, 2);
    left->addWidget(label("Prefix for Label:"), r, 0);
    left->addWidget(cboLabelPrefix_, r++, 1);
    left->addWidget(chkIncludeAddress, r++, 0, 1, 2);
    left->addWidget(label("Address Length:"), r, 0);
    left->addWidget(cboAddress_, r++, 1);
    left->addWidget(chkBranchToLabels_, r++, 0, 1, 2);
    left->addWidget(chkIncludeHeader, r, 0);
    left->addWidget(chkHeaderAsDB_, r++, 1);
    auto *commentRow = new QHBoxLayout;
    commentRow->addWidget(label("Comment:"));
    commentRow->addWidget(chkCommentCode);
    commentRow->addWidget(chkCommentHeader_);
    commentRow->addStretch();
    left->addLayout(commentRow, r++, 0, 1, 2);
    left->addWidget(label("Comment Symbol:"), r, 0);
    left->addWidget(cboCommentCoreSymbol_, r++, 1);
    left->addWidget(chkAsterixBeforeLabels_, r++, 0, 1, 2);
    left->setRowStretch(r, 1);
    return left;
}

QWidget *OptionsWindow::createDisassemblyPage() {
    auto *disasm = new QWidget;
    auto *dv = new QVBoxLayout(disasm);
    dv->addWidget(box("chkRunTrace", "Trace Disassemble", &Options::RunTrace, kMain | kGrey));
    dv->addWidget(label("Abandon Trace If:"));
    dv->addWidget(box("chkStopTraceOnEnd", "End of Game Reached", &Options::StopTraceOnEnd));
    dv->addWidget(
        box("chkStopTraceOnInvalidOp", "Invalid Op Found", &Options::StopTraceOnInvalidOp));
    dv->addWidget(box("chkLinearOnTraceFail", "Use Linear Disassemble if Trace Fails",
                      &Options::valLinearOnTraceFail));
    dv->addWidget(
        box("chkUseThreadBurn", "Trim Broken Threads (TheadBurn)", &Options::UseThreadBurn));
    TriStateBox *reach = box("chkReachabilityFirst", "Keep Reachable Code (Reachability First)",
                             &Options::ReachabilityFirst);
    reach->setToolTip("Let the trace keep code the usual checks throw away: calls into RAM, "
                      "routines right after a table, jump tables before a JMP (indirect). "
                      "Changes what the listing, the export and the label files show as code; "
                      "see Help > Keep Reachable Code");
    dv->addWidget(reach);
    dv->addWidget(label("For Linear Disassemble:"));
    dv->addWidget(label("Then Interpret Starting At:"));
    const char *starts[3] = {"First Scan Location", "First Non-Branch Label", "First Label"};
    auto *startGroup = new QButtonGroup(disasm);
    for (int i = 0; i < 3; ++i) {
        auto *rb = new QRadioButton(starts[i]);
        rb->setObjectName(QString("optInterpretStart%1").arg(i));
        startGroup->addButton(rb, i);
        dv->addWidget(rb);
    }
    startGroup->button(0)->setChecked(true);
    auto *scanRow = new QHBoxLayout;
    scanRow->addWidget(label("Scan From + $"));
    auto *txtScanFrom = new QLineEdit;
    txtScanFrom->setObjectName("txtScanFrom");
    txtScanFrom->setMaximumWidth(60);
    scanRow->addWidget(txtScanFrom);
    scanRow->addStretch();
    dv->addLayout(scanRow);
    dv->addStretch();
    return disasm;
}

QWidget *OptionsWindow::createPreviewPage() {
    auto *preview = new QWidget;
    auto *pv = new QVBoxLayout(preview);
    pv->setSpacing(0);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int k = 0; k < 8; ++k) {
        txtPrev_[k] = new QLineEdit;
        txtPrev_[k]->setObjectName(QString("txtPrev%1").arg(k));
        txtPrev_[k]->setReadOnly(true);
        txtPrev_[k]->setFrame(false);
        txtPrev_[k]->setFont(fixed);
        pv->addWidget(txtPrev_[k]);
    }
    auto *scrollRow = new QHBoxLayout;
    cmdPrevUp_ = new QPushButton("^");
    cmdPrevUp_->setObjectName("cmdPrevUp");
    cmdPrevDown_ = new QPushButton("v");
    cmdPrevDown_->setObjectName("cmdPrevDown");
    cmdPrevUp_->setToolTip("Scroll the preview up one line");
    cmdPrevDown_->setToolTip("Scroll the preview down one line");
    scrollRow->addStretch();
    scrollRow->addWidget(cmdPrevUp_);
    scrollRow->addWidget(cmdPrevDown_);
    pv->addLayout(scrollRow);
    pv->addStretch();
    return preview;
}

QWidget *OptionsWindow::createValuesPage() {
    auto *values = new QWidget;
    auto *vg = new QGridLayout(values);
    chkIncludeOpVal_ =
        box("chkIncludeOpVal", "Include Op Hex Value", &Options::IncludeOpVal, kGrey | kPreview);
    chkDataWithOp_ =
        box("chkDataWithOp", "with data", &Options::DataWithOp, kGrey | kPreview, [this](int s) {
            std::int16_t v = static_cast<std::int16_t>(s);
            o_.DataWithOp = max1(v);
            if (busy_ == 0) o_.dataWithOpCoreSet = o_.DataWithOp;
        });
    cboDB_ = new TextList("cboDB", {"DB", ".db", ".byte"});
    // Shows 2 at once when the flag is set while greyed.
    chkNoIrqVector_ =
        box("chkNoIrqVector", "IRQ Vector Not Used", &Options::NoIrqVector, kMain | kGrey);
    chkVectorsAsLabels_ = box("chkVectorsAsLabels", "Vectors as Labels",
                              &Options::valVectorsAsLabels, kGrey | kPreview);
    auto *opRow = new QHBoxLayout;
    opRow->addWidget(chkIncludeOpVal_);
    opRow->addWidget(chkDataWithOp_);
    opRow->addStretch();
    int r = 0;
    vg->addLayout(opRow, r++, 0);
    vg->addWidget(label("Text to Define Data Byte or Invalid Opcode:"), r++, 0);
    vg->addWidget(cboDB_, r++, 0);
    vg->addWidget(box("chkGroupDB", "Group Data (Sets of 8)", &Options::GroupDB), r++, 0);
    vg->addWidget(
        box("chkNoCodeBelow8000", "Assume No Code Below $8000", &Options::NoCodeBelow8000), r++, 0);
    vg->addWidget(box("chkByteAfterStackTrickJSRInv",
                      "Byte after JSR to Sub with Stack Trick as Invalid",
                      &Options::ByteAfterStackTrickJSRInv),
                  r++, 0);
    vg->addWidget(box("chkSEDasInvalid", "Tread SED as Invalid Opcode", &Options::SEDasInvalid),
                  r++, 0);
    vg->addWidget(box("chkBRKas1byte", "BRK as 1 Byte Only", &Options::valBRKas1byte), r++, 0);
    r = 0;
    vg->addWidget(label("Address Start of 16kb Games:"), r++, 1);
    optAddrStart16k_ = new QButtonGroup(values);
    optAddrStart16k_->setObjectName("optAddrStart16k");
    const char *starts16k[3] = {"Assume Based On Reset Vector", "Force to $8000", "Force to $C000"};
    for (int i = 0; i < 3; ++i) {
        auto *rb = new QRadioButton(starts16k[i]);
        rb->setObjectName(QString("optAddrStart16k%1").arg(i));
        optAddrStart16k_->addButton(rb, i);
        vg->addWidget(rb, r++, 1);
    }
    vg->addWidget(chkNoIrqVector_, r++, 1);
    vg->addWidget(chkVectorsAsLabels_, r++, 1);
    auto *cboNoEffect = new QComboBox;
    cboNoEffect->setObjectName("cboVectorsExtra");
    cboNoEffect->setEditable(true);
    vg->addWidget(cboNoEffect, r++, 1);
    vg->setRowStretch(8, 1);
    return values;
}

QWidget *OptionsWindow::createSpacingPage() {
    auto *spacing = new QWidget;
    auto *sg = new QGridLayout(spacing);
    chkBlankWithLabel_ =
        box("chkBlankWithLabel", "Before Label", &Options::BlankWithLabel, kGrey | kPreview);
    chkNoBlankWithBranchLabel_ = box("chkNoBlankWithBranchLabel", "Except Labels Created by Branch",
                                     &Options::NoBlankWithBranchLabel, kGrey | kPreview);
    chkTabNonLabels_ =
        box("chkTabNonLabels", "Tab-In Non-Labels When at Left Edge and No Address on Line",
            &Options::valTabNonLabels, kGrey | kPreview);
    chkSeperateLines_ = box("chkSeperateLines", "Labels and Code on Seperate Lines",
                            &Options::valSeperateLines, kMain | kGrey | kPreview);
    cboTabSize_ = new TextList("cboTabSize", {"2", "3", "4", "5", "6", "7", "8"});
    // Two columns, the long captions across both.
    sg->addWidget(label("Insert a blank line:"), 0, 0);
    sg->addWidget(chkBlankWithLabel_, 1, 0);
    sg->addWidget(box("chkTabSpaceCode", "Tab-space code", &Options::valTabSpaceCode, kPreview), 1,
                  1);
    sg->addWidget(chkNoBlankWithBranchLabel_, 2, 0);
    sg->addWidget(box("chkTabComments", "Tab-space comments", &Options::valTabComments, kPreview),
                  2, 1);
    sg->addWidget(box("chkBlankWithRTS", "After RTS / RTI", &Options::valBlankWithRTS, kPreview), 3,
                  0);
    sg->addWidget(chkSeperateLines_, 3, 1);
    sg->addWidget(box("chkNoBlankIfBeforeBranch",
                      "Unless Followed by Branch Label Called Previously",
                      &Options::valNoBlankIfBeforeBranch),
                  4, 0, 1, 2);
    sg->addWidget(box("chkBlankWithJMP", "After JMP", &Options::BlankWithJMP, kPreview), 5, 0);
    auto *tabRow = new QHBoxLayout;
    tabRow->addWidget(label("Assume Tab Size:"));
    tabRow->addWidget(cboTabSize_);
    tabRow->addStretch();
    sg->addLayout(tabRow, 5, 1);
    sg->addWidget(box("chkAssumeSimpleEditor", "Extra Tabs for Alignment (Assume Simple Editor)",
                      &Options::valAssumeSimpleEditor),
                  6, 0, 1, 2);
    sg->addWidget(chkTabNonLabels_, 7, 0, 1, 2);
    sg->setRowStretch(8, 1);
    return spacing;
}

QWidget *OptionsWindow::createOtherPage() {
    auto *other = new QWidget;
    auto *og = new QVBoxLayout(other);
    chkRepJMPtoSelf_ = box("chkRepJMPtoSelf", "Replace JMP-to-Self with JMP HERE",
                           &Options::valRepJMPtoSelf, kGrey);
    auto *jmpRow = new QHBoxLayout;
    jmpRow->addWidget(chkRepJMPtoSelf_);
    jmpRow->addWidget(label("(Indicates Wait for Interrupt)"));
    jmpRow->addStretch();
    og->addLayout(jmpRow);
    chkColonAfterLabels_ =
        box("chkColonAfterLabels", "Colon After Labels  (Not Label References)",
            &Options::ColonAfterLabels, kPreview, [this](int s) { o_.setColonAfterLabels(s); });
    og->addWidget(chkColonAfterLabels_);
    og->addWidget(box("chkDontAdd", "Don't add _00 to filename if first or only file",
                      &Options::valDontAdd, kMain));
    og->addWidget(
        box("chkAllowAttempt", "Allow Attempt if Mapper Unsupported", &Options::AllowAttempt));
    og->addWidget(box("chkHighCode", "Create High-Level Code", &Options::valHighCode));
    og->addStretch();
    return other;
}

QWidget *OptionsWindow::createGraphicsPage() {
    auto *graphics = new QWidget;
    auto *gg = new QGridLayout(graphics);
    const QStringList colours = colourEntries();
    for (int i = 0; i < 4; ++i) {
        cboClr_[i] = new TextList(QString("cboClr%1").arg(i), colours);
        addColourSwatches(cboClr_[i]);
        gg->addWidget(label(QString("Color %1").arg(i)), i, 0);
        gg->addWidget(cboClr_[i], i, 1);
    }
    gg->addWidget(label("(0 = BG / Transp.)"), 4, 1);
    cboClrDivider_ = new TextList("cboClrDivider", colours);
    addColourSwatches(cboClrDivider_);
    gg->addWidget(label("Divider Color:"), 0, 2);
    gg->addWidget(cboClrDivider_, 0, 3);
    // Stored as clicked: the box never greys, so it never shows 2.
    chkAddDivider_ = box("chkAddDivider", "Add Dividing Lines", &Options::valAddDivider, 0,
                         [this](int s) { o_.valAddDivider = static_cast<std::int16_t>(s); });
    gg->addWidget(chkAddDivider_, 1, 3);
    cmdDefaultColors_ = new QPushButton("Default");
    cmdDefaultColors_->setObjectName("cmdDefaultColors");
    cmdPalRGB_ = new QPushButton("RGB");
    cmdPalRGB_->setObjectName("cmdPalRGB");
    gg->addWidget(cmdDefaultColors_, 3, 3);
    gg->addWidget(cmdPalRGB_, 4, 3);
    gg->setRowStretch(5, 1);
    return graphics;
}

void OptionsWindow::connectWidgets() {
    // Every box stores its setting, then runs the rules its binding names.
    for (const Binding &bd : bindings_) {
        TriStateBox *b = bd.box;
        connect(b, &QCheckBox::clicked, this, [this, b, store = bd.store, then = bd.then] {
            store(b->state());
            if (then & kGrey) grayOutBoxes();
            if (then & kPreview) refreshPreview();
            if (then & kMain) emit mainBoxesChanged();
        });
    }

    connect(optAddrStart16k_, &QButtonGroup::idClicked, this,
            [this](int id) { o_.valAddrStart16k = static_cast<std::int16_t>(id); });

    // Label prefix: a selection, every key, and leaving the list.
    connect(cboLabelPrefix_, qOverload<int>(&QComboBox::activated), this,
            [this] { takeLabelPrefix(); });
    connect(cboLabelPrefix_->lineEdit(), &QLineEdit::textEdited, this,
            [this] { takeLabelPrefix(); });
    connect(cboLabelPrefix_, &TextList::focusLost, this, [this] { takeLabelPrefix(); });

    // Data text: every key (the text before it) and leaving the list; a selection waits for
    // leaving.
    connect(cboDB_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &now) {
        const QString before = dbBefore_;
        dbBefore_ = now;
        if (!before.isEmpty()) o_.textDB = before.toStdString();
        refreshPreview();
    });
    connect(cboDB_, qOverload<int>(&QComboBox::activated), this,
            [this] { dbBefore_ = cboDB_->currentText(); });
    connect(cboDB_, &TextList::focusLost, this, [this] { takeDataText(cboDB_->currentText()); });

    connect(cboCommentCoreSymbol_, qOverload<int>(&QComboBox::activated), this,
            [this] { takeCommentSymbol(); });
    connect(cboCommentCoreSymbol_->lineEdit(), &QLineEdit::textEdited, this,
            [this] { takeCommentSymbol(); });

    connect(cboAddress_, qOverload<int>(&QComboBox::activated), this,
            [this] { takeAddressLength(); });
    connect(cboAddress_, &TextList::focusLost, this, [this] { takeAddressLength(); });
    connect(cboTabSize_, qOverload<int>(&QComboBox::activated), this, [this] { takeTabSize(); });
    connect(cboTabSize_, &TextList::focusLost, this, [this] { takeTabSize(); });

    for (int i = 0; i < 4; ++i) {
        connect(cboClr_[i], qOverload<int>(&QComboBox::activated), this,
                [this, i] { takeColour(i); });
        connect(cboClr_[i], &TextList::focusLost, this, [this, i] { takeColour(i); });
    }
    connect(cboClrDivider_, qOverload<int>(&QComboBox::activated), this, [this] { takeColour(4); });
    connect(cboClrDivider_, &TextList::focusLost, this, [this] { takeColour(4); });
    connect(cmdDefaultColors_, &QPushButton::clicked, this, [this] {
        setDefaultColours(o_, true);
        showColours();
    });
    connect(cmdPalRGB_, &QPushButton::clicked, this, [this] {
        setRgbColours(o_);
        showColours();
    });

    connect(SSTab1_, &QTabBar::currentChanged, tabOptions_, &QStackedWidget::setCurrentIndex);
    // The scroll buttons act on the release of any mouse button.
    cmdPrevUp_->installEventFilter(this);
    cmdPrevDown_->installEventFilter(this);

    connect(cmdHelp_, &QPushButton::clicked, this, &OptionsWindow::helpRequested);
    connect(cmdReturn_, &QPushButton::clicked, this, &QDialog::accept);
}

void OptionsWindow::fitToItsScreen(int width) {
    const QMargins m = layout()->contentsMargins();
    const int chromeW = m.left() + m.right();
    const int chromeH =
        m.top() + m.bottom() + layout()->spacing() + buttonRow_->sizeHint().height();
    const QSize hint = content_->sizeHint();
    QSize wanted(std::max(width, content_->minimumSizeHint().width() + chromeW),
                 hint.height() + chromeH);
    const QSize room = largestFit(this);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    // A scroll bar takes room from the controls beside or below it.
    if (wanted.height() > room.height()) wanted.rwidth() += bar;
    if (wanted.width() > room.width()) wanted.rheight() += bar;
    fitToScreen(this, wanted);
}

void OptionsWindow::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    fitToItsScreen(wantedWidth_); // the screen it opened on
}

void OptionsWindow::fillControls() {
    busy_ = 1;
    if (QWidget *owner = parentWidget()) {
        layout()->activate();
        move(owner->pos());
        wantedWidth_ = owner->width();
    }
    fitToItsScreen(wantedWidth_);

    tabMoreOptions_->setCurrentIndex(0);
    cboLabelPrefix_->showText(QString::fromStdString(o_.labelPrefix));
    cboCommentCoreSymbol_->showText(QString::fromStdString(o_.commCoreSymb));
    if (o_.addrLen != 4 && o_.addrLen != 6 && o_.addrLen != 8) o_.addrLen = 4;
    cboAddress_->select((o_.addrLen - 4) / 2);
    cboDB_->showText(QString::fromStdString(o_.textDB));
    dbBefore_ = cboDB_->currentText();

    for (const Binding &bd : bindings_)
        bd.box->setState(o_.*bd.field != 0 ? 1 : 0);
    if (QAbstractButton *b = optAddrStart16k_->button(o_.valAddrStart16k)) b->setChecked(true);
    showColours();
    if (o_.TabSize >= 2 && o_.TabSize <= 8) cboTabSize_->select(o_.TabSize - 2);
    grayOutBoxes();

    previewOffset_ = 0;
    cmdPrevUp_->setEnabled(false);
    busy_ = 0;
    refreshPreview();
}

void OptionsWindow::applyRule(TriStateBox *b, std::int16_t flag, bool applies) {
    b->setGreyText(!applies);
    b->setState(shownState(flag, applies));
}

void OptionsWindow::grayOutBoxes() {
    busy_ = 1;
    applyRule(chkBlankWithLabel_, o_.BlankWithLabel, ruleApplies(GreyRule::BeforeLabel, o_));
    applyRule(chkNoBlankWithBranchLabel_, o_.NoBlankWithBranchLabel,
              ruleApplies(GreyRule::ExceptBranchLabels, o_));
    applyRule(chkRepJMPtoSelf_, o_.valRepJMPtoSelf, ruleApplies(GreyRule::RepJMPtoSelf, o_));
    applyRule(chkSeperateLines_, o_.valSeperateLines, ruleApplies(GreyRule::SeperateLines, o_));
    applyRule(chkCommentHeader_, o_.valCommentHeader, ruleApplies(GreyRule::CommentHeader, o_));
    applyRule(chkHeaderAsDB_, o_.HeaderAsDB, ruleApplies(GreyRule::HeaderAsDB, o_));
    // "with data" keeps showing the user's data choice while op values are on, so it can be
    // turned off; the main window derives its op box from the same two flags.
    const bool dataApplies = ruleApplies(GreyRule::DataWithOp, o_);
    chkDataWithOp_->setGreyText(!dataApplies);
    chkDataWithOp_->setState(o_.DataWithOp == 0 ? 0 : dataApplies ? 1 : 2);
    applyRule(chkTabNonLabels_, o_.valTabNonLabels, ruleApplies(GreyRule::TabNonLabels, o_));
    applyRule(chkBranchToLabels_, o_.BranchToLabels, ruleApplies(GreyRule::BranchToLabels, o_));
    applyRule(chkVectorsAsLabels_, o_.valVectorsAsLabels,
              ruleApplies(GreyRule::VectorsAsLabels, o_));
    applyRule(chkNoIrqVector_, o_.NoIrqVector, ruleApplies(GreyRule::NoIrqVector, o_));
    busy_ = 0;
    emit mainBoxesChanged();
}

void OptionsWindow::refreshPreview() {
    if (busy_ != 0) return;
    const auto lines = previewLines(o_, previewOffset_);
    for (int k = 0; k < kPreviewLines; ++k) {
        txtPrev_[k]->setText(QString::fromStdString(lines[k]));
        txtPrev_[k]->setCursorPosition(0); // a long line shows from its first character
    }
}

void OptionsWindow::takeLabelPrefix() {
    const QString text = cboLabelPrefix_->currentText();
    if (text.isEmpty()) {
        cboLabelPrefix_->showText(QString::fromStdString(o_.labelPrefix));
    } else {
        o_.labelPrefix = text.toStdString();
        o_.setSymbols();
    }
    refreshPreview();
}

void OptionsWindow::takeDataText(const QString &text) {
    if (text.isEmpty())
        cboDB_->showText(QString::fromStdString(o_.textDB));
    else
        o_.textDB = text.toStdString();
    dbBefore_ = cboDB_->currentText();
    refreshPreview();
}

void OptionsWindow::takeCommentSymbol() {
    o_.commCoreSymb = cboCommentCoreSymbol_->currentText().toStdString();
    o_.setSymbols();
    refreshPreview();
}

void OptionsWindow::takeAddressLength() {
    const int i = cboAddress_->selectedIndex();
    if (i >= 0 && i <= 2) {
        o_.addrLen = static_cast<std::int16_t>(4 + 2 * i);
        cboAddress_->select(i);
    } else {
        cboAddress_->select((o_.addrLen - 4) / 2);
    }
    refreshPreview();
}

void OptionsWindow::takeTabSize() {
    const int i = cboTabSize_->selectedIndex();
    if (i >= 0 && i <= 6)
        o_.TabSize = static_cast<std::int16_t>(i + 2);
    else
        cboTabSize_->select(o_.TabSize - 2);
    refreshPreview();
}

void OptionsWindow::takeColour(int list) {
    TextList *l = list < 4 ? cboClr_[list] : cboClrDivider_;
    std::int16_t &value = list < 4 ? o_.*kClrFields[list] : o_.valClrDivider;
    const int i = l->selectedIndex();
    if (i >= 0)
        value = static_cast<std::int16_t>(i);
    else
        l->select(value);
}

void OptionsWindow::showColours() {
    for (int i = 0; i < 4; ++i)
        cboClr_[i]->select(o_.*kClrFields[i]);
    cboClrDivider_->select(o_.valClrDivider);
}

void OptionsWindow::scrollPreview(int step) {
    if (step > 0) {
        if (previewOffset_ < kPreviewMaxOffset) ++previewOffset_;
        cmdPrevUp_->setEnabled(true);
        if (previewOffset_ == kPreviewMaxOffset) cmdPrevDown_->setEnabled(false);
    } else {
        if (previewOffset_ > 0) --previewOffset_;
        cmdPrevDown_->setEnabled(true);
        if (previewOffset_ == 0) cmdPrevUp_->setEnabled(false);
    }
    SSTab1_->setFocus();
    refreshPreview();
}

bool OptionsWindow::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == cmdPrevUp_ || watched == cmdPrevDown_)) {
        auto *button = static_cast<QPushButton *>(watched);
        auto *me = static_cast<QMouseEvent *>(event);
        if (button->isEnabled() && button->rect().contains(me->position().toPoint()))
            scrollPreview(watched == cmdPrevDown_ ? 1 : -1);
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace orvane::ui
