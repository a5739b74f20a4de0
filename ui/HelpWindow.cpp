/*
 * Holds the help topics as a fixed table and shows them in a modal About dialog. The table drives
 * everything: topics() lists its captions, topicText() reads its texts by index, and
 * createWidgets() makes one radio button per entry, named and captioned from it. The constructor
 * builds the widgets, connects each button's toggle to the description label, places the dialog
 * beside its owner and then checks the first button, which fills the description through that
 * connection. The dialog is not deleted on close, so the owner can show it again.
 */
#include "ui/HelpWindow.h"

#include "ui/ScreenFit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace orvane::ui {

namespace {
// One help entry: name becomes the radio button's object name, caption its visible text (also
// returned by topics()), and text the description shown when it is checked.
struct Topic {
    const char *name;
    const char *caption;
    const char *text;
};

// Entry order is the index used by topicText() and by the button connections, and the first entry
// is the one the dialog opens on.
const Topic kTopics[] = {
    {"optComments", "Comments",
     "Comments tell when a program will access sound and sprite registers. Also adds notes to "
     "the vector table, branch instructions and header."},
    {"optVectors", "Vectors",
     "If 'Branch to Labels' is checked, the three vectors: NMI, Reset and IRQ/RST, will be "
     "labeled as follows: vNMI, vRST, vIRQ. Some games don't use the IRQ/BRK vector, such as "
     "SMB1. However, the game still has to provide locations for each vector. Found at "
     "$FFFA-$FFFF in-game."},
    {"optTrace", "Trace Disassemble",
     "Tracing runs through a program and maps every possible route. Should lead to better "
     "results, but is currently in a testing phase and the results from a trace disassemble "
     "may be unreliable because it can miss many labels and thus much code. If a trace fails, "
     "NES Orvane will by default abandon the trace results and revert to a Linear "
     "Disassemble."},
    {"optLinearScan", "Linear Disassemble",
     "A Linear Disassemble finds what it assumes to be the earliest location in the ROM that "
     "code executes from and disassembles from that point, assuming everything past it (with "
     "a few exceptions) is a proper series of opcodes. This is a poor method but the only "
     "option if a Trace Disassemble fails. This is the method that will be used if 'Trace "
     "Disassemble' is not selected."},
    {"optSpacing", "Spacing",
     "Some of the blank line options may seem strange, but when they are all used NES Orvane "
     "does a good job of visually seperating subroutines from each other."},
    {"optLimitations", "Limitations",
     "Without \"All Banks\" the listing shows one 32 KB window ($8000-$FFFF) and takes games "
     "with mapper 0, 2 or 3 of at most eight 16 KB PRG pages (\"Allow Attempt if Mapper "
     "Unsupported\" tries other mappers in that window); with \"All Banks\" it lists every "
     "bank of a game of any mapper and size (see: Whole ROM). Telling data from code is still "
     "guesswork: the trace cannot see every jump through a table or a computed address, so "
     "some code may be listed as data and some data as code. A code/data log recorded in an "
     "emulator settles the bytes it saw (see: Code/Data Logs and Labels), and \"Keep "
     "Reachable Code\" follows more of what the game can reach. The byte editor (Modify) "
     "works on games of at most eight PRG pages, in the window the listing shows."},
    {"optGraphics", "Inserting Graphics",
     "You can use the graphic inserter to overwrite the graphics in any ROM (non-embedded "
     "graphics) from a 16 color bmp. When used with the Extraction tool, this functions as a "
     "tool to enhance a game's graphics. You can insert any 256x128 16 color bitmap, assuming "
     "you know the values of the input colors. If you're working from a color reduction using "
     "say, Pictorel, the values will be 0, 1, 2, 3. Give it a try!"},
    {"optAddress", "Special Address",
     "Graphics are read starting in-rom at $8090. This is where The Legend of Zelda's "
     "graphics start."},
    {"optCleaningHeaders", "Cleaning Headers",
     "The game's mapper is stored in the first halves of header bytes 6 (lower 4 bits) and 7 "
     "(upper 4 bits). Since some early tools inserted garbage into the header in bytes 7-15 "
     "(before the iNes format was extended to use mappers greater than 16), like 'Tollbeck!', "
     "some games need to have this data stripped from the header, or 'cleaned'. Nes Orvane is "
     "capable of doing this. See the 'Analysis' tab."},
    {"optWhatNow", "What Now?",
     "How you can help: Tell me what changes you'd like to see! Send me an email. If you've "
     "found a bug, I'll fix it ASAP. If you have a reasonable request, I'll implement it. See, "
     "I'm a nice guy! But progress will be slow unless I get _feedback_. (Actually, why should "
     "I even bother working on a program nobody uses? If the updates have stopped, that's "
     "probably why.)"},
    {"optWholeRom", "Whole ROM (All Banks)",
     "\"All Banks\", beside the output name on the Disassemble page, lists every PRG bank of "
     "the game, each at the CPU window its mapper shows it in, for any mapper and size, into "
     "the one listing file. An address only one bank can hold stays plain (C000:, LBL_C000); "
     "others carry the bank (03:A000:, LBL_03_A000). Banks the vectors do not lead to are "
     "traced from the calls other banks make into them. The status log (View > Status "
     "Log...) gives the bank layout and, per bank, the bytes listed as code. A game the "
     "one-window listing refuses (\"Gamesize too large\" or an unsupported mapper) is listed "
     "this way; the export and the label files follow the same box."},
    {"optLogsAndLabels", "Code/Data Logs and Labels",
     "File > Code/Data Log... attaches a log recorded in an emulator (FCEUX or Mesen: play the "
     "game with the Code/Data Logger running, then save the .cdl). Go and the export then list "
     "bytes the log saw run as code and trace from them, bytes it saw read as data, and leave "
     "bytes it never saw to the program's own analysis. File > Import Labels... attaches FCEUX "
     "name lists (.nl), Mesen label files (.mlb) or ld65 debug files (.dbg): their names "
     "replace LBL_xxxx and their comments go above their lines. What is attached shows at the "
     "right of the menu bar, stays until File > Detach Log and Labels or another game is "
     "opened, and is checked at each Go. File > Export Labels for Debuggers... writes the "
     "listing's labels into the output path as FCEUX name lists (GAME.nes.<bank>.nl, "
     "GAME.nes.ram.nl) or one Mesen file (NAME.mlb), the same files as nes-orvane-cli labels."},
    {"optBuildableSource", "Buildable Source",
     "File > Export Buildable Source... writes the game as ca65 source that rebuilds it byte "
     "for byte: NAME.s, NAME.cfg for ld65, NAME.chr with the CHR bytes and a Makefile, in the "
     "folder NAME_src beside the game. It follows the listing's analysis, names and settings; "
     "a banked game (or with \"All Banks\") gets one NAME_bankNN.s per PRG bank. Where ca65 "
     "and ld65 are installed (Debian package cc65) the export builds the source and compares "
     "the result with the game: \"Verified: N bytes identical.\" ends the status log, or the "
     "first differing offset is named."},
    {"optPngChr", "PNG and CHR Pages",
     "On the Graphics page, \"PNG\" writes each CHR page as an indexed PNG (NAME_00.png, ...) "
     "instead of a 16-colour bitmap, with the same picture. Insert reads a bitmap or a PNG by "
     "its content; a picture in other colours is read by colour value, each pixel looked up "
     "in the four chosen colours. \"CHR Page:\" chooses which page of the game the insertion "
     "writes (the first by default). \"View CHR...\" (also View > CHR Pages...) shows every "
     "page in the chosen colours at 2x or 3x; hovering a tile names its page, index and file "
     "offset."},
    {"optReachability", "Keep Reachable Code",
     "\"Keep Reachable Code (Reachability First)\", on the Disassembly page of the Advanced "
     "Options, lets the trace keep code the usual checks would throw away: a call or jump into "
     "RAM no longer marks the code before it as invalid, a routine right after a table is kept "
     "when something calls it, and a jump table loaded just before a JMP (indirect) is "
     "followed entry by entry. The validity checks still guard everything the trace does not "
     "reach. Off by default; with it off the listing is as it always was."},
    {"optUndoPatches", "Undo and Patches",
     "Every job that changes the game file itself (Insert, Clean, \"Save Changes to File\" in "
     "the byte editor, a patch applied to the game) first writes what it changes into a small "
     "file beside the game, .NAME.nes.undo. Edit > Undo Last Change (Ctrl+Z) puts the last "
     "change back, but only while the game is still exactly as that job left it; each undo "
     "goes one change further back. Edit > Keep Undo Journal turns the journal off. On the "
     "Insert page, a name in \"Output NES File\" other than the game's writes the game with "
     "its new page to that file and leaves the game alone. File > Create Patch... writes a "
     "BPS (or IPS) patch from an original you choose to the game in the input field, beside "
     "the game; File > Apply Patch... applies one into NAME_patched.nes or into the game "
     "itself. A BPS patch checks the game it is applied to and is refused for any other; IPS "
     "patches check nothing and reach only the first 16 MB."},
};
// Computed from the array at compile time, so adding an entry needs no count to be updated.
constexpr int kTopicCount = sizeof(kTopics) / sizeof(kTopics[0]);
} // namespace

const QStringList &HelpWindow::topics() {
    // Built once, on the first call, from the table captions; later calls return the same list.
    static const QStringList list = [] {
        QStringList l;
        for (const Topic &t : kTopics)
            l << t.caption;
        return l;
    }();
    return list;
}

QString HelpWindow::topicText(int index) {
    // An index outside 0..kTopicCount-1, for example -1 or kTopicCount, gives an empty string
    // instead of reading past the table.
    return index >= 0 && index < kTopicCount ? QString(kTopics[index].text) : QString();
}

HelpWindow::HelpWindow(QWidget *owner) : QDialog(owner) {
    setObjectName("frmAbout");
    setWindowTitle("About");
    setModal(true);
    // The dialog is closed but kept, so its owner can reuse it and must delete it itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Widgets must exist before connectWidgets() looks up cmdReturn and the buttons, and before
    // placeBy() reads the minimum size hint.
    createWidgets();
    connectWidgets();
    placeBy(owner);
    // Done after the connections, so the toggled signal fills the description and the placeholder
    // text is never seen.
    options_.front()->setChecked(true); // always opens on "Comments"
}

void HelpWindow::createWidgets() {
    // The topics scroll beside the description, so a topic more is one entry in kTopics.
    auto *topicList = new QWidget;
    // Created without a parent; setWidget below hands ownership to the scroll area.
    topicList->setObjectName("cntTopicList");
    auto *tl = new QVBoxLayout(topicList);
    for (int i = 0; i < kTopicCount; ++i) {
        // Radio buttons sharing one parent are auto-exclusive, so checking one unchecks the one
        // before it.
        auto *b = new QRadioButton(kTopics[i].caption);
        b->setObjectName(kTopics[i].name);
        tl->addWidget(b);
        options_ << b;
    }
    tl->addStretch();
    auto *cntTopics = new QScrollArea;
    cntTopics->setObjectName("cntTopics");
    cntTopics->setWidgetResizable(true);
    cntTopics->setWidget(topicList);
    cntTopics->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wide enough for the longest caption plus a vertical scroll bar and a small margin, since
    // horizontal scrolling is off and captions would otherwise be clipped.
    cntTopics->setMinimumWidth(topicList->sizeHint().width() +
                               style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);

    lblDesc_ = new QLabel("Choose an option for a description.");
    lblDesc_->setObjectName("lblDesc");
    lblDesc_->setWordWrap(true);
    lblDesc_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Lets the reader select and copy the text, but not edit it.
    lblDesc_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblDesc_->setMargin(8);
    auto *cntDesc = new QScrollArea;
    cntDesc->setObjectName("cntDesc");
    cntDesc->setWidgetResizable(true);
    cntDesc->setWidget(lblDesc_);
    // With word wrap on and horizontal scrolling off, long texts wrap to the pane's width and
    // scroll only vertically.
    cntDesc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Sets an object name on each label so it can be found by name, as cmdReturn is in
    // connectWidgets().
    auto label = [](const char *name, const QString &text) {
        auto *l = new QLabel(text);
        l->setObjectName(name);
        return l;
    };
    auto *about = new QGridLayout;
    about->addWidget(label("lblAbout", "About:"), 0, 0);
    QLabel *title = label("lblTitle", "NES Orvane");
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    about->addWidget(title, 0, 1);
    about->addWidget(label("lblBeta", "(A public beta)"), 0, 2);
    about->addWidget(label("lblVersion", "Version .62 - February 27, 2004"), 1, 1, 1, 2);
    // The empty fourth column takes the spare width, keeping the three text columns packed on the
    // left.
    about->setColumnStretch(3, 1);

    auto *cmdReturn = new QPushButton("Return");
    cmdReturn->setObjectName("cmdReturn");
    // As the default button, Return answers the Enter key.
    cmdReturn->setDefault(true);
    auto *bottom = new QHBoxLayout;
    bottom->addLayout(about, 1);
    bottom->addWidget(cmdReturn, 0, Qt::AlignBottom);

    auto *top = new QHBoxLayout;
    top->addWidget(cntTopics);
    // The description gets the stretch, so a wider dialog widens it while the topic list keeps its
    // width.
    top->addWidget(cntDesc, 1);
    auto *main = new QVBoxLayout(this);
    // Spare height goes to the topics and description row, not to the About block.
    main->addLayout(top, 1);
    main->addLayout(bottom);
}

void HelpWindow::connectWidgets() {
    for (int i = 0; i < options_.size(); ++i)
        connect(options_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // Unchecking also emits toggled; acting only on true keeps the newly checked topic's
            // text.
            if (on) lblDesc_->setText(topicText(i));
        });
    // Found by the object name set in createWidgets(); accept() closes the dialog.
    connect(findChild<QPushButton *>("cmdReturn"), &QPushButton::clicked, this, &QDialog::accept);
}

void HelpWindow::placeBy(QWidget *owner) {
    if (owner) {
        const QRect f = owner->frameGeometry();
        // Sits just right of the owner's frame, level with its top; the left edge is clamped at 0
        // so a window partly off screen does not push the dialog off. Without an owner the
        // position is left to the system.
        move(qMax(0, f.left() + 6), f.top());
    }
    // Room for the longest topic where the screen has it; the text scrolls where it has not.
    fitToScreen(this, QSize(640, 480).expandedTo(minimumSizeHint()));
}

} // namespace orvane::ui
