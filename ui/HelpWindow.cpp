#include "ui/HelpWindow.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace orvane::ui {

namespace {
struct Topic {
    const char *name;
    const char *caption;
    const char *text;
};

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
     "This disassembler works only with mapper 0 and mapper 3 games. That is, ROMs with 16kb "
     "and 32kb PRG. It may also do a poor job of seperating chunks of data from code, "
     "something that I am currently working on a solution to. (See: Trace Disassemble) Note "
     "that SMB1 does not disassemble properly with Nes Orvane."},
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
};
constexpr int kTopicCount = sizeof(kTopics) / sizeof(kTopics[0]);
} // namespace

const QStringList &HelpWindow::topics() {
    static const QStringList list = [] {
        QStringList l;
        for (const Topic &t : kTopics)
            l << t.caption;
        return l;
    }();
    return list;
}

QString HelpWindow::topicText(int index) {
    return index >= 0 && index < kTopicCount ? QString(kTopics[index].text) : QString();
}

HelpWindow::HelpWindow(QWidget *owner) : QDialog(owner) {
    setObjectName("frmAbout");
    setWindowTitle("About");
    setModal(true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    createWidgets();
    connectWidgets();
    placeBy(owner);
    options_.front()->setChecked(true); // always opens on "Comments"
}

void HelpWindow::createWidgets() {
    setFixedSize(520, 330);
    for (int i = 0; i < kTopicCount; ++i) {
        auto *b = new QRadioButton(kTopics[i].caption, this);
        b->setObjectName(kTopics[i].name);
        b->setGeometry(12, 12 + i * 24, 150, 22);
        options_ << b;
    }
    auto *cntDesc = new QFrame(this);
    cntDesc->setObjectName("cntDesc");
    cntDesc->setFrameShape(QFrame::StyledPanel);
    cntDesc->setGeometry(170, 12, 338, 210);
    lblDesc_ = new QLabel("Choose an option for a description.", cntDesc);
    lblDesc_->setObjectName("lblDesc");
    lblDesc_->setWordWrap(true);
    lblDesc_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDesc_->setGeometry(8, 8, 322, 194);

    auto label = [this](const char *name, const QString &text, int x, int y, int w) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(x, y, w, 20);
        return l;
    };
    label("lblAbout", "About:", 170, 232, 60);
    QLabel *title = label("lblTitle", "NES Orvane", 230, 232, 120);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    label("lblBeta", "(A public beta)", 350, 232, 150);
    label("lblVersion", "Version .62 - February 27, 2004", 230, 256, 270);

    auto *cmdReturn = new QPushButton("Return", this);
    cmdReturn->setObjectName("cmdReturn");
    cmdReturn->setGeometry(418, 290, 90, 28);
    cmdReturn->setDefault(true);
}

void HelpWindow::connectWidgets() {
    for (int i = 0; i < options_.size(); ++i)
        connect(options_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) lblDesc_->setText(topicText(i));
        });
    connect(findChild<QPushButton *>("cmdReturn"), &QPushButton::clicked, this, &QDialog::accept);
}

void HelpWindow::placeBy(QWidget *owner) {
    if (!owner) return;
    const QRect f = owner->frameGeometry();
    move(qMax(0, f.left() + 6), f.top());
}

} // namespace orvane::ui
