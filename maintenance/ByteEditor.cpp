#include "maintenance/ByteEditor.h"

#include "core/Hex.h"

#include <algorithm>

namespace orvane {

namespace {
bool inBoxes(int n) {
    return n >= 0 && n < ByteEditor::kBytes;
}
} // namespace

ByteEditor::ByteEditor(Workspace &ws, Engine &eng) : ws_(ws), eng_(eng) {}

int ByteEditor::Form_Load() {
    if (procLoadRom(ws_) == 1) return 1;
    // Validity marks describe the bytes they were made from; none of them fits this image.
    eng_.clearInvalidMap();
    txtStartPos_Change(retHexLong(ws_.game.resetVector, 1));
    moveTo(ws_.game.resetVector);
    return 0;
}

std::int32_t ByteEditor::clampPos(std::int32_t pos) const {
    // A Reset vector into RAM, or a blank game, still opens on program bytes.
    return std::clamp(pos, ws_.game.prgBase, kTop);
}

void ByteEditor::moveTo(std::int32_t pos) {
    editPos_ = clampPos(pos);
    redrawBytecode();
}

void ByteEditor::redrawBytecode() {
    const Game &g = ws_.game;
    for (int k = 0; k < kBytes; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        const std::int32_t addr = editPos_ + k;
        lblPos_[i] = retHexLong(addr, 1);
        // Above $FFFF the CPU has no program byte: nothing to show or edit.
        txt1stByte_[i] = addr <= 0xFFFF ? retHexByte(g.rom(g.retRomIndex(addr)), 2) : "--";
        red_[i] = false;
    }

    // The engine works on CPU addresses folded into $8000-$BFFF for a one-page game; the
    // validity step and the decoder both get that same position.
    const std::int32_t pos = g.prgPages == 1 ? g.retRomIndex(editPos_) : editPos_;
    // Shown as the disassembler would show this game, whatever an earlier run left behind.
    const std::string keepSep = ws_.options.cSep;
    const std::int32_t keepOffset = eng_.addToThisPos;
    ws_.options.cSep = ws_.options.valTabSpaceCode == 1 ? ws_.options.cTab : " ";
    eng_.addToThisPos = g.prgBase - 0x8000;
    eng_.lineBuf.clear();
    procScanPosValid(ws_, eng_, pos);
    procScanPos(ws_, eng_, pos, 1, 0);
    txtListInstr_ = eng_.lineBuf.empty() ? "Invalid" : eng_.lineBuf;
    eng_.lineBuf.clear();
    ws_.options.cSep = keepSep;
    eng_.addToThisPos = keepOffset;
}

void ByteEditor::cmdDecPos_Click() {
    if (editPos_ > ws_.game.prgBase) moveTo(editPos_ - 1);
}

void ByteEditor::cmdIncPos_Click() {
    if (editPos_ < kTop) moveTo(editPos_ + 1);
}

void ByteEditor::cmdNextOp_Click() {
    const Game &g = ws_.game;
    const std::int32_t i = g.retRomIndex(editPos_);
    const int size = eng_.OpSizeTable[g.rom(i)];
    moveTo(editPos_ + ((eng_.invalidAt(i) == 1 || size == 0) ? 1 : size));
}

void ByteEditor::cmdUsevRst_Click() {
    moveTo(ws_.game.resetVector);
}

void ByteEditor::cmdList_Click() {
    if (!cmdListEnabled_) return;
    moveTo(retLongFromHex(txtStartPos_));
}

void ByteEditor::txtStartPos_Change(const std::string &text) {
    txtStartPos_ = text;
    std::string t = text;
    cmdListEnabled_ = false;
    if (t.empty() || t.size() > 4 || isHexString(t) != 1) return;
    const std::int32_t v = retLongFromHex(t);
    cmdListEnabled_ = v >= ws_.game.prgBase && v <= kTop;
}

void ByteEditor::txt1stByte_Change(int n, const std::string &text) {
    if (!inBoxes(n) || !byteEditable(n)) return;
    const std::size_t i = static_cast<std::size_t>(n);
    txt1stByte_[i] = text;
    std::string t = text;
    red_[i] = isHexString(t) != 1;
}

void ByteEditor::txt1stByte_LostFocus(int n) {
    if (!inBoxes(n) || !byteEditable(n)) return;
    const std::size_t i = static_cast<std::size_t>(n);
    Game &g = ws_.game;
    const std::int32_t index = g.retRomIndex(editPos_ + n);
    std::string t = txt1stByte_[i];
    red_[i] = false;
    if (t.size() != 2 || isHexString(t) != 1) {
        // Not a whole byte: the box shows the byte it stands for again.
        txt1stByte_[i] = retHexByte(g.rom(index), 2);
        return;
    }
    txt1stByte_[i] = t; // upper-cased by isHexString
    const std::uint8_t v = retByteFromHex(t);
    if (v == g.rom(index)) return;
    g.setRom(index, v);
    // Marks made from the old byte would keep a now valid instruction "Invalid".
    eng_.clearInvalidMap();
}

int ByteEditor::cmdWriteNes_Click() {
    return procSaveRom(ws_);
}

void ByteEditor::cmdReturn_Click() {
    procCleanUp(ws_, eng_, 1);
}

} // namespace orvane
