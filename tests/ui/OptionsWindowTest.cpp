#include "ui/OptionsWindow.h"

#include "tests/ui/FindControl.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace orvane;
using namespace orvane::ui;

namespace {

class OptionsWindowTest : public testing::Test {
  protected:
    OptionsWindowTest() {
        owner.move(40, 30);
        owner.resize(623, 383);
    }
    Options &o() { return ws.options; }
    OptionsWindow &open() {
        w = std::make_unique<OptionsWindow>(ws, &owner);
        return *w;
    }
    TriStateBox *chk(const char *name) {
        auto *b = w->findChild<TriStateBox *>(name);
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    TextList *cbo(const char *name) {
        auto *l = w->findChild<TextList *>(name);
        EXPECT_NE(l, nullptr) << name;
        return l;
    }
    QString prev(int k) { return w->findChild<QLineEdit *>(QString("txtPrev%1").arg(k))->text(); }
    static void leave(QWidget *wd) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(wd, &out);
    }
    static void type(TextList *l, const QString &text) { QTest::keyClicks(l->lineEdit(), text); }
    static void clear(TextList *l) {
        l->lineEdit()->selectAll();
        QTest::keyClick(l->lineEdit(), Qt::Key_Backspace);
    }
    static bool greyed(QCheckBox *b) {
        return b->palette().color(QPalette::WindowText) == test::greyText();
    }

    Workspace ws;
    QWidget owner;
    std::unique_ptr<OptionsWindow> w;
};

TEST_F(OptionsWindowTest, EveryControlHasItsNameAndCaption) {
    open();
    EXPECT_EQ(w->objectName(), "frmOptions");
    EXPECT_EQ(w->windowTitle(), "NES Orvane - Advanced Options");
    const std::pair<const char *, const char *> boxes[] = {
        {"chkUseLabels", "Use Labels"},
        {"chkIncludeAddress", "Include Address"},
        {"chkBranchToLabels", "Branch to Labels"},
        {"chkIncludeHeader", "Include Header Data"},
        {"chkHeaderAsDB", "as .db"},
        {"chkCommentCode", "Code"},
        {"chkCommentHeader", "Header"},
        {"chkAsterixBeforeLabels", "Asterix Before Labels"},
        {"chkRunTrace", "Trace Disassemble"},
        {"chkStopTraceOnEnd", "End of Game Reached"},
        {"chkStopTraceOnInvalidOp", "Invalid Op Found"},
        {"chkLinearOnTraceFail", "Use Linear Disassemble if Trace Fails"},
        {"chkUseThreadBurn", "Trim Broken Threads (TheadBurn)"},
        {"chkReachabilityFirst", "Keep Reachable Code (Reachability First)"},
        {"chkIncludeOpVal", "Include Op Hex Value"},
        {"chkDataWithOp", "with data"},
        {"chkGroupDB", "Group Data (Sets of 8)"},
        {"chkNoCodeBelow8000", "Assume No Code Below $8000"},
        {"chkByteAfterStackTrickJSRInv", "Byte after JSR to Sub with Stack Trick as Invalid"},
        {"chkSEDasInvalid", "Tread SED as Invalid Opcode"},
        {"chkBRKas1byte", "BRK as 1 Byte Only"},
        {"chkNoIrqVector", "IRQ Vector Not Used"},
        {"chkVectorsAsLabels", "Vectors as Labels"},
        {"chkBlankWithLabel", "Before Label"},
        {"chkNoBlankWithBranchLabel", "Except Labels Created by Branch"},
        {"chkBlankWithRTS", "After RTS / RTI"},
        {"chkNoBlankIfBeforeBranch", "Unless Followed by Branch Label Called Previously"},
        {"chkBlankWithJMP", "After JMP"},
        {"chkTabSpaceCode", "Tab-space code"},
        {"chkTabComments", "Tab-space comments"},
        {"chkTabNonLabels", "Tab-In Non-Labels When at Left Edge and No Address on Line"},
        {"chkSeperateLines", "Labels and Code on Seperate Lines"},
        {"chkAssumeSimpleEditor", "Extra Tabs for Alignment (Assume Simple Editor)"},
        {"chkRepJMPtoSelf", "Replace JMP-to-Self with JMP HERE"},
        {"chkColonAfterLabels", "Colon After Labels  (Not Label References)"},
        {"chkDontAdd", "Don't add _00 to filename if first or only file"},
        {"chkAllowAttempt", "Allow Attempt if Mapper Unsupported"},
        {"chkHighCode", "Create High-Level Code"},
        {"chkAddDivider", "Add Dividing Lines"},
    };
    for (const auto &[name, caption] : boxes) {
        auto *b = w->findChild<QCheckBox *>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), caption) << name;
    }
    const std::pair<const char *, QStringList> lists[] = {
        {"cboLabelPrefix", {"LBL_", "LBL.", "LABEL_", "LABEL."}},
        {"cboAddress", {"4 digit", "6 digit", "8 digit"}},
        {"cboCommentCoreSymbol", {";", "~", "'", "//"}},
        {"cboDB", {"DB", ".db", ".byte"}},
        {"cboTabSize", {"2", "3", "4", "5", "6", "7", "8"}},
    };
    for (const auto &[name, entries] : lists) {
        TextList *l = cbo(name);
        ASSERT_NE(l, nullptr);
        QStringList got;
        for (int i = 0; i < l->count(); ++i)
            got << l->itemText(i);
        EXPECT_EQ(got, entries) << name;
    }
    EXPECT_EQ(cbo("cboClr2")->count(), 16);
    EXPECT_EQ(cbo("cboClrDivider")->itemText(5), "5 - D. Purple");
    const std::pair<const char *, const char *> buttons[] = {
        {"cmdHelp", "Help"},
        {"cmdReturn", "Return"},
        {"cmdPrevUp", "^"},
        {"cmdPrevDown", "v"},
        {"cmdDefaultColors", "Default"},
        {"cmdPalRGB", "RGB"},
        {"optAddrStart16k0", "Assume Based On Reset Vector"},
        {"optAddrStart16k1", "Force to $8000"},
        {"optAddrStart16k2", "Force to $C000"}};
    for (const auto &[name, caption] : buttons) {
        auto *b = w->findChild<QAbstractButton *>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), caption) << name;
    }
    QStringList labels;
    for (QLabel *l : w->findChildren<QLabel *>())
        labels << l->text();
    for (const char *t :
         {"Prefix for Label:", "Address Length:", "Comment:", "Comment Symbol:",
          "Abandon Trace If:", "For Linear Disassemble:", "Then Interpret Starting At:",
          "Scan From + $", "Text to Define Data Byte or Invalid Opcode:",
          "Address Start of 16kb Games:", "Insert a blank line:", "Assume Tab Size:",
          "(Indicates Wait for Interrupt)", "Divider Color:"})
        EXPECT_TRUE(labels.contains(t)) << t;
    auto *more = w->findChild<QTabWidget *>("tabMoreOptions");
    ASSERT_NE(more, nullptr);
    ASSERT_EQ(more->count(), 4);
    EXPECT_EQ(more->tabText(0), "Values && Vectors");
    EXPECT_EQ(more->tabText(3), "Graphics");
    auto *ss = w->findChild<QTabBar *>("SSTab1");
    ASSERT_NE(ss, nullptr);
    EXPECT_EQ(ss->tabText(0), "Disassembly");
    EXPECT_EQ(ss->tabText(1), "Preview Style");
    for (int k = 0; k < 8; ++k)
        EXPECT_NE(w->findChild<QLineEdit *>(QString("txtPrev%1").arg(k)), nullptr);
}

TEST_F(OptionsWindowTest, OpeningShowsTheSettingsAtTheOwnersPlace) {
    o().valAddrStart16k = 2;
    o().TabSize = 5;
    o().labelPrefix = "MY_";
    o().textDB = ".byte";
    o().addrLen = 5; // not a choice of the list: shown as 4 digits and stored so
    o().valHighCode = 1;
    o().valClr1 = 12;
    open();
    EXPECT_EQ(w->pos(), owner.pos());
    EXPECT_EQ(w->width(), owner.width());
    EXPECT_EQ(w->findChild<QTabWidget *>("tabMoreOptions")->currentIndex(), 0);
    EXPECT_TRUE(w->findChild<QRadioButton *>("optAddrStart16k2")->isChecked());
    EXPECT_EQ(cbo("cboTabSize")->currentText(), "5");
    EXPECT_EQ(cbo("cboLabelPrefix")->currentText(), "MY_");
    EXPECT_EQ(cbo("cboDB")->currentText(), ".byte");
    EXPECT_EQ(cbo("cboAddress")->currentText(), "4 digit");
    EXPECT_EQ(o().addrLen, 4);
    EXPECT_EQ(chk("chkHighCode")->state(), 1);
    EXPECT_EQ(chk("chkGroupDB")->state(), 1);
    EXPECT_EQ(chk("chkNoCodeBelow8000")->state(), 0);
    EXPECT_EQ(chk("chkReachabilityFirst")->state(), 0);
    EXPECT_EQ(cbo("cboClr1")->currentIndex(), 12);
    EXPECT_EQ(cbo("cboClrDivider")->currentIndex(), 5);
    EXPECT_FALSE(w->findChild<QPushButton *>("cmdPrevUp")->isEnabled());
    EXPECT_TRUE(w->findChild<QPushButton *>("cmdPrevDown")->isEnabled());
    EXPECT_EQ(w->previewOffset(), 0);
}

// Each applicability row: the box shows 2 in grey while its flag is on and the setting does
// not apply, and the stored flag stays as it was.
TEST_F(OptionsWindowTest, GreyingRules) {
    struct Row {
        const char *box;
        std::function<void(Options &)> set;
        std::function<std::int16_t(const Options &)> flag;
        int state;
        bool grey;
    };
    const Row rows[] = {
        {"chkBranchToLabels", [](Options &o) { o.UseLabels = 0; },
         [](const Options &o) { return o.BranchToLabels; }, 2, true},
        {"chkBranchToLabels", [](Options &) {}, [](const Options &o) { return o.BranchToLabels; },
         1, false},
        {"chkNoIrqVector",
         [](Options &o) {
             o.NoIrqVector = 1;
             o.UseLabels = 0;
             o.RunTrace = 0;
         },
         [](const Options &o) { return o.NoIrqVector; }, 2, true},
        {"chkNoIrqVector",
         [](Options &o) {
             o.NoIrqVector = 1;
             o.UseLabels = 0;
         },
         [](const Options &o) { return o.NoIrqVector; }, 1, false},
        {"chkNoIrqVector",
         [](Options &o) {
             o.UseLabels = 0;
             o.RunTrace = 0;
         },
         [](const Options &o) { return o.NoIrqVector; }, 0, true},
        {"chkBlankWithLabel", [](Options &o) { o.UseLabels = 0; },
         [](const Options &o) { return o.BlankWithLabel; }, 2, true},
        {"chkNoBlankWithBranchLabel", [](Options &o) { o.BlankWithLabel = 0; },
         [](const Options &o) { return o.NoBlankWithBranchLabel; }, 2, true},
        {"chkNoBlankWithBranchLabel", [](Options &o) { o.BranchToLabels = 0; },
         [](const Options &o) { return o.NoBlankWithBranchLabel; }, 2, true},
        {"chkNoBlankWithBranchLabel", [](Options &) {},
         [](const Options &o) { return o.NoBlankWithBranchLabel; }, 1, false},
        {"chkRepJMPtoSelf",
         [](Options &o) {
             o.valRepJMPtoSelf = 1;
             o.UseLabels = 0;
         },
         [](const Options &o) { return o.valRepJMPtoSelf; }, 2, true},
        {"chkSeperateLines",
         [](Options &o) {
             o.valSeperateLines = 1;
             o.UseLabels = 0;
         },
         [](const Options &o) { return o.valSeperateLines; }, 2, true},
        {"chkVectorsAsLabels", [](Options &o) { o.UseLabels = 0; },
         [](const Options &o) { return o.valVectorsAsLabels; }, 2, true},
        {"chkCommentHeader", [](Options &o) { o.valIncludeHeader = 0; },
         [](const Options &o) { return o.valCommentHeader; }, 2, true},
        {"chkHeaderAsDB", [](Options &o) { o.valIncludeHeader = 0; },
         [](const Options &o) { return o.HeaderAsDB; }, 2, true},
        {"chkHeaderAsDB", [](Options &) {}, [](const Options &o) { return o.HeaderAsDB; }, 1,
         false},
        {"chkDataWithOp", [](Options &) {}, [](const Options &o) { return o.DataWithOp; }, 2, true},
        {"chkDataWithOp", [](Options &o) { o.DataWithOp = 0; },
         [](const Options &o) { return o.DataWithOp; }, 0, true},
        {"chkDataWithOp", [](Options &o) { o.IncludeOpVal = 1; },
         [](const Options &o) { return o.DataWithOp; }, 1, false},
        {"chkDataWithOp",
         [](Options &o) {
             o.IncludeOpVal = 1;
             o.DataWithOp = 0;
         },
         [](const Options &o) { return o.DataWithOp; }, 0, false},
        {"chkTabNonLabels", [](Options &o) { o.valTabNonLabels = 1; },
         [](const Options &o) { return o.valTabNonLabels; }, 2, true},
        {"chkTabNonLabels",
         [](Options &o) {
             o.valTabNonLabels = 1;
             o.valIncludeAddress = 0;
         },
         [](const Options &o) { return o.valTabNonLabels; }, 2, true},
        {"chkTabNonLabels",
         [](Options &o) {
             o.valTabNonLabels = 1;
             o.valIncludeAddress = 0;
             o.valSeperateLines = 1;
         },
         [](const Options &o) { return o.valTabNonLabels; }, 1, false},
        {"chkTabNonLabels",
         [](Options &o) {
             o.valTabNonLabels = 1;
             o.valIncludeAddress = 0;
             o.UseLabels = 0;
         },
         [](const Options &o) { return o.valTabNonLabels; }, 1, false},
    };
    int i = 0;
    for (const Row &r : rows) {
        ws = Workspace();
        r.set(o());
        const std::int16_t before = r.flag(o());
        open();
        TriStateBox *b = chk(r.box);
        EXPECT_EQ(b->state(), r.state) << "row " << i;
        EXPECT_EQ(greyed(b), r.grey) << "row " << i;
        EXPECT_EQ(r.flag(o()), before) << "row " << i;
        ++i;
    }
}

TEST_F(OptionsWindowTest, UseLabelsGreysItsDependantsAndTellsTheMainWindow) {
    open();
    QSignalSpy spy(w.get(), &OptionsWindow::mainBoxesChanged);
    chk("chkUseLabels")->click();
    EXPECT_EQ(o().UseLabels, 0);
    EXPECT_GE(spy.count(), 1);
    EXPECT_EQ(chk("chkBranchToLabels")->state(), 2);
    EXPECT_TRUE(greyed(chk("chkBranchToLabels")));
    EXPECT_EQ(o().BranchToLabels, 1);
    EXPECT_EQ(prev(0), "BFFF:   JMP $8000 ");
    chk("chkUseLabels")->click();
    EXPECT_EQ(o().UseLabels, 1);
    EXPECT_EQ(chk("chkBranchToLabels")->state(), 1);
    EXPECT_FALSE(greyed(chk("chkBranchToLabels")));
}

TEST_F(OptionsWindowTest, EveryTwinBoxTellsTheMainWindow) {
    open();
    for (const char *name :
         {"chkRunTrace", "chkBranchToLabels", "chkNoIrqVector", "chkIncludeAddress",
          "chkIncludeHeader", "chkCommentCode", "chkDontAdd", "chkSeperateLines", "chkIncludeOpVal",
          "chkDataWithOp"}) {
        QSignalSpy spy(w.get(), &OptionsWindow::mainBoxesChanged);
        chk(name)->click();
        EXPECT_GE(spy.count(), 1) << name;
    }
    EXPECT_EQ(o().RunTrace, 0);
    EXPECT_EQ(o().valCommentCode, 0);
    EXPECT_EQ(o().valDontAdd, 1);
    EXPECT_EQ(o().NoIrqVector, 1);
}

// A click on a greyed box clears it; it never lands in the greyed state.
TEST_F(OptionsWindowTest, GreyedBoxClickGoesToOffThenOn) {
    o().UseLabels = 0;
    open();
    TriStateBox *b = chk("chkBranchToLabels");
    ASSERT_EQ(b->state(), 2);
    b->click();
    EXPECT_EQ(o().BranchToLabels, 0);
    EXPECT_EQ(b->state(), 0);
    EXPECT_TRUE(greyed(b));
    b->click();
    EXPECT_EQ(o().BranchToLabels, 1);
    EXPECT_EQ(b->state(), 2);
    // Set while greyed, a box shows 2 at once.
    o().RunTrace = 0;
    w->grayOutBoxes();
    TriStateBox *irq = chk("chkNoIrqVector");
    ASSERT_EQ(irq->state(), 0);
    irq->click();
    EXPECT_EQ(o().NoIrqVector, 1);
    EXPECT_EQ(irq->state(), 2);
    // A box that is never greyed toggles 0 <-> 1.
    TriStateBox *g = chk("chkGroupDB");
    g->click();
    EXPECT_EQ(g->state(), 0);
    g->click();
    EXPECT_EQ(g->state(), 1);
    EXPECT_EQ(o().GroupDB, 1);
}

TEST_F(OptionsWindowTest, DataWithOpFollowsTheUsersChoice) {
    open();
    TriStateBox *data = chk("chkDataWithOp");
    TriStateBox *op = chk("chkIncludeOpVal");
    // Greyed while op values are off, yet a click still records the user's choice.
    data->click();
    EXPECT_EQ(o().DataWithOp, 0);
    EXPECT_EQ(o().dataWithOpCoreSet, 0);
    EXPECT_EQ(data->state(), 0);
    EXPECT_TRUE(greyed(data));
    data->click();
    EXPECT_EQ(o().DataWithOp, 1);
    EXPECT_EQ(o().dataWithOpCoreSet, 1);
    EXPECT_EQ(data->state(), 2);
    // With op values on the box shows the data choice and can turn it off.
    op->click();
    EXPECT_EQ(o().IncludeOpVal, 1);
    EXPECT_EQ(data->state(), 1);
    EXPECT_FALSE(greyed(data));
    data->click();
    EXPECT_EQ(o().DataWithOp, 0);
    EXPECT_EQ(o().dataWithOpCoreSet, 0);
    EXPECT_EQ(data->state(), 0);
    EXPECT_EQ(prev(0), "BFFF:           4C: JMP LBL_vRST ");
    // The rule pass leaves the remembered choice alone.
    o().dataWithOpCoreSet = 1;
    w->grayOutBoxes();
    EXPECT_EQ(o().dataWithOpCoreSet, 1);
    EXPECT_EQ(o().DataWithOp, 0);
}

TEST_F(OptionsWindowTest, ReachabilityFirstBoxStoresItsField) {
    o().ReachabilityFirst = 1;
    open();
    EXPECT_EQ(chk("chkReachabilityFirst")->state(), 1);
    chk("chkReachabilityFirst")->click();
    EXPECT_EQ(o().ReachabilityFirst, 0);
    chk("chkReachabilityFirst")->click();
    EXPECT_EQ(o().ReachabilityFirst, 1);
}

TEST_F(OptionsWindowTest, PreviewScrollsBetweenZeroAndTwo) {
    open();
    auto *up = w->findChild<QPushButton *>("cmdPrevUp");
    auto *down = w->findChild<QPushButton *>("cmdPrevDown");
    EXPECT_EQ(prev(0), "BFFF:           JMP LBL_vRST ");
    // Any mouse button acts.
    QTest::mouseClick(down, Qt::RightButton);
    EXPECT_EQ(w->previewOffset(), 1);
    EXPECT_TRUE(up->isEnabled());
    EXPECT_EQ(prev(0), "");
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton); // disabled by now: nothing happens
    EXPECT_EQ(w->previewOffset(), 2);
    EXPECT_FALSE(down->isEnabled());
    EXPECT_EQ(prev(0), "C000: LBL_C000: STA $4012,X ");
    EXPECT_EQ(prev(7), "C006:           .db $FF  ");
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_TRUE(down->isEnabled());
    QTest::mouseClick(up, Qt::MiddleButton);
    EXPECT_EQ(w->previewOffset(), 0);
    EXPECT_FALSE(up->isEnabled());
    EXPECT_EQ(prev(0), "BFFF:           JMP LBL_vRST ");
}

TEST_F(OptionsWindowTest, PreviewFollowsTheBoxesAndTheDerivedTexts) {
    open();
    chk("chkAsterixBeforeLabels")->click();
    EXPECT_EQ(o().labelAsterix, "*");
    chk("chkColonAfterLabels")->click();
    EXPECT_EQ(o().labelColon, "");
    EXPECT_EQ(prev(2), "C000: *LBL_C000 STA $4012,X ");
    chk("chkBlankWithLabel")->click(); // the blank line after the JMP now comes from "After JMP"
    chk("chkBlankWithJMP")->click();
    EXPECT_EQ(prev(1), "C000: *LBL_C000 STA $4012,X ");
    chk("chkTabSpaceCode")->click();
    EXPECT_EQ(prev(0), "BFFF:           JMP     LBL_vRST        ");
}

TEST_F(OptionsWindowTest, LabelPrefixIsTakenOnEveryKeyAndRefusesEmpty) {
    open();
    TextList *l = cbo("cboLabelPrefix");
    clear(l);
    EXPECT_EQ(l->currentText(), "LBL_"); // refused at once
    EXPECT_EQ(o().labelPrefix, "LBL_");
    l->lineEdit()->selectAll();
    type(l, "X");
    EXPECT_EQ(o().labelPrefix, "X");
    type(l, "Y");
    EXPECT_EQ(o().labelPrefix, "XY");
    EXPECT_EQ(prev(0), "BFFF:           JMP XYvRST ");
    EXPECT_EQ(l->selectedIndex(), -1);
    QTest::keyClick(l, Qt::Key_Down); // a selection from the list
    EXPECT_EQ(o().labelPrefix, l->currentText().toStdString());
    EXPECT_GE(l->selectedIndex(), 0);
}

TEST_F(OptionsWindowTest, DataTextLagsOneKeyAndIsCompletedOnLeaving) {
    open();
    TextList *l = cbo("cboDB");
    l->lineEdit()->selectAll();
    type(l, "d");
    EXPECT_EQ(o().textDB, ".db"); // the text before the key
    type(l, "b");
    EXPECT_EQ(o().textDB, "d");
    leave(l);
    EXPECT_EQ(o().textDB, "db");
    // A selection alone waits for the list to be left.
    QTest::keyClick(l, Qt::Key_Up);
    const std::string chosen = l->currentText().toStdString();
    EXPECT_EQ(o().textDB, "db");
    leave(l);
    EXPECT_EQ(o().textDB, chosen);
    // Leaving an emptied list shows the stored text again.
    clear(l);
    leave(l);
    EXPECT_FALSE(o().textDB.empty());
    EXPECT_EQ(l->currentText().toStdString(), o().textDB);
}

TEST_F(OptionsWindowTest, CommentSymbolAcceptsAnyTextTheEmptyOneIncluded) {
    open();
    TextList *l = cbo("cboCommentCoreSymbol");
    clear(l);
    EXPECT_EQ(o().commCoreSymb, "");
    EXPECT_EQ(o().commSymb, "\t");
    type(l, "#");
    EXPECT_EQ(o().commSymb, "\t#");
    QTest::keyClick(l, Qt::Key_Down);
    EXPECT_EQ(o().commCoreSymb, l->currentText().toStdString());
}

TEST_F(OptionsWindowTest, AddressLengthAndTabSizeListsFallBackToTheStoredValue) {
    open();
    TextList *a = cbo("cboAddress");
    QTest::keyClick(a, Qt::Key_Down); // "6 digit"
    EXPECT_EQ(o().addrLen, 6);
    EXPECT_EQ(prev(0).left(7), "00BFFF:");
    a->lineEdit()->selectAll();
    type(a, "9 digit");
    EXPECT_EQ(o().addrLen, 6);
    leave(a);
    EXPECT_EQ(a->currentText(), "6 digit");
    EXPECT_EQ(o().addrLen, 6);

    TextList *t = cbo("cboTabSize");
    QTest::keyClick(t, Qt::Key_Up); // "7"
    EXPECT_EQ(o().TabSize, 7);
    t->lineEdit()->selectAll();
    type(t, "9");
    leave(t);
    EXPECT_EQ(t->currentText(), "7");
    EXPECT_EQ(o().TabSize, 7);
    EXPECT_EQ(prev(0),
              "00BFFF:" + QString(14, QChar(0x20)) + "JMP LBL_vRST "); // W = 21 with tabs of 7
}

TEST_F(OptionsWindowTest, ColourListsButtonsAndDivider) {
    open();
    TextList *c0 = cbo("cboClr0");
    QTest::keyClick(c0, Qt::Key_Down);
    EXPECT_EQ(o().valClr0, 9);
    c0->lineEdit()->selectAll();
    type(c0, "Pink");
    leave(c0);
    EXPECT_EQ(c0->currentIndex(), 9);
    EXPECT_EQ(c0->currentText(), "9 - Red");
    QTest::keyClick(cbo("cboClrDivider"), Qt::Key_Down);
    EXPECT_EQ(o().valClrDivider, 6);
    w->findChild<QPushButton *>("cmdPalRGB")->click();
    EXPECT_EQ(o().valClr0, 15);
    EXPECT_EQ(o().valClr3, 4);
    EXPECT_EQ(o().valClrDivider, 6);
    EXPECT_EQ(cbo("cboClr2")->currentText(), "10 - Green");
    w->findChild<QPushButton *>("cmdDefaultColors")->click();
    EXPECT_EQ(o().valClr0, 8);
    EXPECT_EQ(o().valClr2, 11);
    EXPECT_EQ(o().valClrDivider, 5);
    EXPECT_EQ(cbo("cboClrDivider")->currentIndex(), 5);
    chk("chkAddDivider")->click();
    EXPECT_EQ(o().valAddDivider, 1);
}

TEST_F(OptionsWindowTest, PagesRadioGroupHelpAndReturn) {
    open();
    w->findChild<QTabBar *>("SSTab1")->setCurrentIndex(1);
    EXPECT_EQ(w->findChild<QStackedWidget *>("tabOptions")->currentIndex(), 1);
    w->findChild<QRadioButton *>("optAddrStart16k1")->click();
    EXPECT_EQ(o().valAddrStart16k, 1);
    QSignalSpy help(w.get(), &OptionsWindow::helpRequested);
    w->findChild<QPushButton *>("cmdHelp")->click();
    EXPECT_EQ(help.count(), 1);
    w->show();
    QSignalSpy finished(w.get(), &QDialog::finished);
    w->findChild<QPushButton *>("cmdReturn")->click();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(o().valAddrStart16k, 1); // closing keeps every change
}

// Opened from the main window's page selector, a twin box changed here shows on the main
// window at once, and closing goes back to the page shown before.
TEST(OptionsWindowFromMain, TwinBoxesReachTheMainWindowAtOnce) {
    MainWindow mw;
    mw.show();
    auto *sections = mw.findChild<QTabBar *>("tabSections");
    auto *mainBranch = mw.findChild<QCheckBox *>("chkBranchToLabels");
    auto *mainOp = mw.findChild<QCheckBox *>("chkIncludeOpVal");
    ASSERT_NE(sections, nullptr);
    ASSERT_NE(mainBranch, nullptr);
    ASSERT_NE(mainOp, nullptr);
    Qt::CheckState branchSeen = Qt::Checked, opWithData = Qt::Unchecked,
                   opWithoutData = Qt::Unchecked;
    bool branchGrey = false, ran = false;
    QTimer::singleShot(0, [&] {
        auto *opt = qobject_cast<OptionsWindow *>(QApplication::activeModalWidget());
        if (!opt) return;
        opt->findChild<TriStateBox *>("chkUseLabels")->click();
        branchSeen = mainBranch->checkState();
        branchGrey = mainBranch->palette().color(QPalette::WindowText) == test::greyText();
        opt->findChild<TriStateBox *>("chkIncludeOpVal")->click();
        opWithData = mainOp->checkState();
        opt->findChild<TriStateBox *>("chkDataWithOp")->click();
        opWithoutData = mainOp->checkState();
        opt->findChild<QPushButton *>("cmdReturn")->click();
        ran = true;
    });
    // Never leave a modal window open if the window above did not appear.
    QTimer::singleShot(5000, [] {
        if (QWidget *m = QApplication::activeModalWidget()) m->close();
    });
    sections->setCurrentIndex(3);
    ASSERT_TRUE(ran);
    EXPECT_EQ(mw.workspace().options.UseLabels, 0);
    EXPECT_EQ(branchSeen, Qt::PartiallyChecked);
    EXPECT_TRUE(branchGrey);
    EXPECT_EQ(opWithData, Qt::Checked);
    EXPECT_EQ(opWithoutData, Qt::PartiallyChecked);
    EXPECT_EQ(mw.workspace().options.DataWithOp, 0);
    EXPECT_EQ(sections->currentIndex(), 0);

    // Back on the main window the op box follows the data choice made above.
    const Options &o = mw.workspace().options;
    ASSERT_EQ(o.dataWithOpCoreSet, 0);
    EXPECT_EQ(mainOp->checkState(), Qt::PartiallyChecked);
    mainOp->click(); // off
    EXPECT_EQ(o.IncludeOpVal, 0);
    EXPECT_EQ(o.DataWithOp, 0);
    mainOp->click(); // on: op and data values both
    EXPECT_EQ(o.IncludeOpVal, 1);
    EXPECT_EQ(o.DataWithOp, 1);
    mainOp->click(); // off: the user's own data choice again
    EXPECT_EQ(o.IncludeOpVal, 0);
    EXPECT_EQ(o.DataWithOp, 0);
}

} // namespace
