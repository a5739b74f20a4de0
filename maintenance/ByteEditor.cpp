#include "maintenance/ByteEditor.h"

#include "core/Hex.h"
#include "engine/Steps.h"

#include <algorithm>

namespace orvane {

namespace {
bool inBoxes(int n) {
    return n >= 0 && n < ByteEditor::kBytes;
}
} // namespace

ByteEditor::ByteEditor(Workspace &ws, Engine &eng) : ws_(ws), eng_(eng) {}

int ByteEditor::open() {
    if (procLoadRom(ws_) == 1) return 1;
    // Validity marks describe the bytes they were made from; none of them fits this image.
    eng_.clearInvalidMap();
    txtStartPos_Change(retHexLong(ws_.game.resetVector, 1));
    showFrom(ws_.game.resetVector);
    return 0;
}

std::int32_t ByteEditor::clampPos(std::int32_t pos) const {
    // A Reset vector into RAM, or a blank game, still opens on program bytes.
    return std::clamp(pos, ws_.game.prgBase, kTop);
}

void ByteEditor::showFrom(std::int32_t pos) {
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
    // Shown as a disassembly with the current settings would show it, whatever an earlier run
    // left in the engine: its opcode sizes, its separator and its display offset.
    // Validity marks made with other opcode sizes do not hold for these.
    if (setOpSizesFromSettings(eng_, ws_.options)) eng_.clearInvalidMap();
    const DecodeStyle style{ws_.options.codeSeparator(), g.prgBase - 0x8000};
    procScanPosValid(ws_, eng_, pos);
    std::string text;
    noteListedInstruction(ws_, eng_, pos);
    decodeAt(ws_, eng_, style, pos, true, false, text);
    txtListInstr_ = text.empty() ? "Invalid" : text;
}

void ByteEditor::cmdDecPos_Click() {
    if (editPos_ > ws_.game.prgBase) showFrom(editPos_ - 1);
}

void ByteEditor::cmdIncPos_Click() {
    if (editPos_ < kTop) showFrom(editPos_ + 1);
}

void ByteEditor::cmdNextOp_Click() {
    const Game &g = ws_.game;
    if (setOpSizesFromSettings(eng_, ws_.options)) eng_.clearInvalidMap();
    const std::int32_t i = g.retRomIndex(editPos_);
    const int size = eng_.OpSizeTable[g.rom(i)];
    showFrom(editPos_ + ((eng_.invalidAt(i) == 1 || size == 0) ? 1 : size));
}

void ByteEditor::cmdUsevRst_Click() {
    showFrom(ws_.game.resetVector);
}

void ByteEditor::cmdList_Click() {
    if (!cmdListEnabled_) return;
    showFrom(retLongFromHex(txtStartPos_));
}

std::int32_t ByteEditor::startAddress(const std::string &text) const {
    if (text.empty() || text.size() > 4 || isHexString(text) != 1) return -1;
    const std::int32_t v = retLongFromHex(text);
    return v >= ws_.game.prgBase && v <= kTop ? v : -1;
}

void ByteEditor::txtStartPos_Change(const std::string &text) {
    txtStartPos_ = text;
    cmdListEnabled_ = startAddress(text) >= 0;
}

void ByteEditor::txt1stByte_Change(int n, const std::string &text) {
    if (!inBoxes(n) || !byteEditable(n)) return;
    const std::size_t i = static_cast<std::size_t>(n);
    txt1stByte_[i] = text;
    red_[i] = isHexString(text) != 1;
}

void ByteEditor::txt1stByte_LostFocus(int n) {
    if (!inBoxes(n) || !byteEditable(n)) return;
    const std::size_t i = static_cast<std::size_t>(n);
    const Game &g = ws_.game;
    const std::int32_t addr = editPos_ + n;
    const std::string &t = txt1stByte_[i];
    red_[i] = false;
    if (t.size() != 2 || isHexString(t) != 1) {
        // Not a whole byte: the box shows the byte it stands for again.
        txt1stByte_[i] = retHexByte(g.rom(g.retRomIndex(addr)), 2);
        return;
    }
    const std::uint8_t v = retByteFromHex(t);
    txt1stByte_[i] = retHexByte(v, 2);
    poke(addr, v);
}

bool ByteEditor::poke(std::int32_t addr, std::uint8_t v) {
    if (addr > 0xFFFF) return false;
    Game &g = ws_.game;
    const std::int32_t index = g.retRomIndex(addr);
    if (v == g.rom(index)) return true;
    g.setRom(index, v);
    // Marks made from the old byte would keep a now valid instruction "Invalid".
    eng_.clearInvalidMap();
    return true;
}

int ByteEditor::save(const char *job) {
    return procSaveRom(ws_, job);
}

void ByteEditor::close() {
    procCleanUp(ws_, eng_, 1);
}

} // namespace orvane
