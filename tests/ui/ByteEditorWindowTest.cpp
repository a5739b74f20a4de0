#include "ui/ByteEditorWindow.h"

#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace orvane;
using orvane::test::RomBuilder;
using orvane::test::TempDir;
using orvane::ui::ByteEditorWindow;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// LDA #$1F / JSR $8000 / NOP / undefined $FF / JMP $8000 / RTS from $8000.
RomBuilder game32() {
    return RomBuilder(2, 1)
        .at(0x8000, {0xA9, 0x1F, 0x20, 0x00, 0x80, 0xEA, 0xFF, 0x4C, 0x00, 0x80, 0x60, 0x02, 0x03})
        .vectors(0x8000, 0x8000, 0x8000);
}

class ByteEditorWindowTest : public testing::Test {
  protected:
    ByteEditorWindowTest() {
        owner.move(25, 35);
        owner.resize(623, 383);
    }
    ByteEditorWindow &open(const RomBuilder &b) {
        path = b.write(tmp.path("game.nes"));
        ws.txtInPathAndFln = path;
        w = std::make_unique<ByteEditorWindow>(ws, eng, &owner);
        return *w;
    }
    QLineEdit *edit(const QString &name) { return w->findChild<QLineEdit *>(name); }
    QLineEdit *byteBox(int k) { return edit(QString("txt1stByte%1").arg(k)); }
    QString lbl(const QString &name) { return w->findChild<QLabel *>(name)->text(); }
    QPushButton *cmd(const char *name) { return w->findChild<QPushButton *>(name); }
    static void leave(QWidget *wd) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(wd, &out);
    }
    static void retype(QLineEdit *e, const QString &text) {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    QStringList labels() {
        QStringList l;
        for (int k = 0; k < 12; ++k)
            l << lbl(QString("lblPos%1").arg(k));
        return l;
    }

    TempDir tmp;
    Workspace ws;
    Engine eng;
    QWidget owner;
    std::string path;
    std::unique_ptr<ByteEditorWindow> w;
};

TEST_F(ByteEditorWindowTest, OpensAtTheResetVectorWithEveryControl) {
    open(game32());
    ASSERT_TRUE(w->loaded());
    EXPECT_EQ(w->objectName(), "frmModify");
    EXPECT_EQ(w->pos(), owner.pos());
    QLineEdit *start = edit("txtStartPos");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text(), "8000");
    EXPECT_EQ(start->maxLength(), 4);
    EXPECT_EQ(start->font().family(), "Courier New");
    EXPECT_EQ(w->findChild<QLabel *>("lblPos0")->font().family(), "Courier New");
    EXPECT_EQ(labels(), QStringList({"8000", "8001", "8002", "8003", "8004", "8005", "8006", "8007",
                                     "8008", "8009", "800A", "800B"}));
    const char *bytes[12] = {"A9", "1F", "20", "00", "80", "EA",
                             "FF", "4C", "00", "80", "60", "02"};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(byteBox(k)->text(), bytes[k]) << k;
        EXPECT_EQ(byteBox(k)->maxLength(), 2);
    }
    EXPECT_EQ(lbl("txtListInstr"), "LDA #$1F");
    const std::pair<const char *, const char *> buttons[] = {
        {"cmdList", "List"},
        {"cmdNextOp", "+ 1 Opcode"},
        {"cmdDecPos", "- 1 byte"},
        {"cmdIncPos", "+ 1 byte"},
        {"cmdUsevRst", "Use Reset Vector"},
        {"cmdWriteNes", "Save Changes to File"},
        {"cmdReturn", "Return"}};
    for (const auto &[name, caption] : buttons) {
        ASSERT_NE(cmd(name), nullptr) << name;
        EXPECT_EQ(cmd(name)->text(), caption);
    }
    EXPECT_TRUE(cmd("cmdList")->isEnabled());
}

TEST_F(ByteEditorWindowTest, OnePageGameShowsItsBytesFromTheResetVector) {
    open(RomBuilder(1, 1)
             .at(0xC004, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC})
             .vectors(0xC004, 0xC004, 0xC004));
    ASSERT_TRUE(w->loaded());
    EXPECT_EQ(labels().first(), "C004");
    EXPECT_EQ(labels().last(), "C00F");
    EXPECT_EQ(byteBox(0)->text(), "11");
    EXPECT_EQ(byteBox(11)->text(), "CC");
    // Below prgBase $C000 "List" stays off.
    retype(edit("txtStartPos"), "8000");
    EXPECT_FALSE(cmd("cmdList")->isEnabled());
    retype(edit("txtStartPos"), "C000");
    EXPECT_TRUE(cmd("cmdList")->isEnabled());
    cmd("cmdDecPos")->click();
    EXPECT_EQ(labels().first(), "C003");
}

TEST_F(ByteEditorWindowTest, RefusedGameIsNotLoaded) {
    open(RomBuilder(2, 1).truncateTo(100));
    EXPECT_FALSE(w->loaded());
    EXPECT_FALSE(ws.status.line(0).empty());
}

TEST_F(ByteEditorWindowTest, MovesLeaveTheStartBoxAlone) {
    open(game32());
    cmd("cmdDecPos")->click(); // already at prgBase
    EXPECT_EQ(labels().first(), "8000");
    cmd("cmdNextOp")->click(); // LDA immediate: 2 bytes
    EXPECT_EQ(labels().first(), "8002");
    EXPECT_EQ(lbl("txtListInstr"), "JSR LBL_8000");
    cmd("cmdNextOp")->click(); // JSR: 3 bytes
    EXPECT_EQ(labels().first(), "8005");
    cmd("cmdNextOp")->click(); // NOP
    cmd("cmdNextOp")->click(); // $FF is no instruction: one byte
    EXPECT_EQ(labels().first(), "8007");
    cmd("cmdIncPos")->click();
    EXPECT_EQ(labels().first(), "8008");
    EXPECT_EQ(edit("txtStartPos")->text(), "8000");
    cmd("cmdUsevRst")->click();
    EXPECT_EQ(labels().first(), "8000");

    retype(edit("txtStartPos"), "7fff");
    EXPECT_FALSE(cmd("cmdList")->isEnabled());
    retype(edit("txtStartPos"), "fffa");
    EXPECT_FALSE(cmd("cmdList")->isEnabled());
    retype(edit("txtStartPos"), "fff9");
    ASSERT_TRUE(cmd("cmdList")->isEnabled());
    cmd("cmdList")->click();
    EXPECT_EQ(labels().first(), "FFF9");
    cmd("cmdIncPos")->click(); // the top
    EXPECT_EQ(labels().first(), "FFF9");
    // Past $FFFF there is no program byte to show or edit.
    EXPECT_EQ(byteBox(6)->text(), "80");
    EXPECT_FALSE(byteBox(6)->isReadOnly());
    EXPECT_EQ(byteBox(7)->text(), "--");
    EXPECT_TRUE(byteBox(7)->isReadOnly());
    retype(edit("txtStartPos"), "8002");
    cmd("cmdList")->click();
    EXPECT_EQ(labels().first(), "8002");
    EXPECT_EQ(lbl("txtListInstr"), "JSR LBL_8000");
}

TEST_F(ByteEditorWindowTest, ByteBoxTakesHexOnLeavingAndSaveWritesIt) {
    open(game32());
    const std::vector<std::uint8_t> before = test::readAll(path);
    QLineEdit *b5 = byteBox(5);
    retype(b5, "z");
    EXPECT_EQ(b5->palette().color(QPalette::Base), QColor(255, 34, 34));
    leave(b5);
    EXPECT_EQ(b5->text(), "EA");
    EXPECT_EQ(b5->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(ws.game.rom(ws.game.retRomIndex(0x8005)), 0xEA);

    QLineEdit *b3 = byteBox(3);
    retype(b3, "e");
    QFocusEvent away(QEvent::FocusOut,
                     Qt::ActiveWindowFocusReason); // another window, not another box
    QApplication::sendEvent(b3, &away);
    EXPECT_EQ(b3->text(), "e");
    retype(b3, "ea");
    EXPECT_EQ(b3->palette().color(QPalette::Base), QColor(Qt::white));
    leave(b3);
    EXPECT_EQ(b3->text(), "EA");
    EXPECT_EQ(ws.game.rom(ws.game.retRomIndex(0x8003)), 0xEA);
    EXPECT_EQ(lbl("txtListInstr"), "LDA #$1F");
    w->show();
    cmd("cmdWriteNes")->click();
    EXPECT_TRUE(w->isVisible()); // saving keeps the window open

    std::vector<std::uint8_t> expected = before;
    expected[16 + 3] = 0xEA;
    EXPECT_EQ(test::readAll(path), expected);
}

TEST_F(ByteEditorWindowTest, EnterTakesTheByteAndMovesOnWithoutListing) {
    open(game32());
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    for (QPushButton *b : w->findChildren<QPushButton *>())
        EXPECT_FALSE(b->autoDefault() || b->isDefault()) << b->objectName().toStdString();
    QLineEdit *b5 = byteBox(5);
    b5->setFocus();
    retype(b5, "ea");
    QTest::keyClick(b5, Qt::Key_Return);
    EXPECT_EQ(b5->text(), "EA");
    EXPECT_TRUE(byteBox(6)->hasFocus());
    retype(byteBox(6), "60");
    QTest::keyClick(byteBox(6), Qt::Key_Enter);
    cmd("cmdWriteNes")->click();
    const std::vector<std::uint8_t> bytes = test::readAll(path);
    EXPECT_EQ(bytes[16 + 5], 0xEA);
    EXPECT_EQ(bytes[16 + 6], 0x60);
}

TEST_F(ByteEditorWindowTest, SaveReportsAVanishedGameAndIsSilentOtherwise) {
    open(game32());
    ws.updateStatus("before");
    cmd("cmdWriteNes")->click();
    EXPECT_EQ(ws.status.line(0), "before");
    std::remove(path.c_str());
    cmd("cmdWriteNes")->click();
    EXPECT_EQ(ws.status.line(0), "Attempt failed: NES game not found.");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path))); // not created again
}

// However the window is closed, the edited bytes and validity marks are thrown away.
TEST_F(ByteEditorWindowTest, EveryWayOfClosingCleansUp) {
    const std::pair<const char *, std::function<void(ByteEditorWindow &)>> ways[] = {
        {"Return",
         [](ByteEditorWindow &win) { win.findChild<QPushButton *>("cmdReturn")->click(); }},
        {"close button", [](ByteEditorWindow &win) { win.close(); }},
        {"Escape", [](ByteEditorWindow &win) { QTest::keyClick(&win, Qt::Key_Escape); }},
    };
    for (const auto &[name, closeIt] : ways) {
        open(game32());
        w->show();
        retype(byteBox(1), "60");
        leave(byteBox(1));
        ASSERT_EQ(ws.game.rom(ws.game.retRomIndex(0x8001)), 0x60) << name;
        eng.setInvalidAt(ws.game.retRomIndex(0x8004), 1);
        closeIt(*w);
        EXPECT_FALSE(w->isVisible()) << name;
        EXPECT_EQ(ws.game.rom(ws.game.retRomIndex(0x8000)), 0) << name;
        EXPECT_EQ(ws.game.rom(ws.game.retRomIndex(0x8001)), 0) << name;
        EXPECT_EQ(eng.invalidAt(ws.game.retRomIndex(0x8004)), 0) << name;
        // Nothing was saved.
        EXPECT_EQ(test::readAll(path)[16 + 1], 0x1F) << name;
    }
}

} // namespace
