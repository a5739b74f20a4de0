// Opcode sizes, operand words and the validity scan.
#include "engine/OpcodeTable.h"
#include "engine/Parts.h"

namespace orvane {

void procSetOpSize(Engine &eng) {
    for (int o = 0; o < 256; ++o)
        eng.OpSizeTable[o] = static_cast<std::uint8_t>(sizeOfMode(kOpcodes[o].mode));
}

std::int32_t cpc(const Workspace &, const Engine &eng) {
    return eng.romIndex(eng.curAddr);
}

std::int32_t foldCpu(const Game &g, std::int32_t addr) {
    return (g.prgPages == 1 && addr >= 0xC000) ? addr - 0x4000 : addr;
}

std::int32_t retAddr16(const Workspace &ws, Engine &eng) {
    eng.curAddr += 1;
    const std::int32_t low = ws.game.rom(cpc(ws, eng));
    eng.curAddr += 1;
    const std::int32_t high = ws.game.rom(cpc(ws, eng));
    return foldCpu(ws.game, high * 256 + low);
}

std::int32_t retAddr16At(const Workspace &ws, const Engine &eng, std::int32_t opcodeAddr) {
    const Game &g = ws.game;
    // Each operand byte is translated on its own, so a word across $BFFF/$C000 of a
    // mapper-2 game reads its high byte from the fixed bank.
    const std::int32_t low = g.rom(eng.romIndex(opcodeAddr + 1));
    const std::int32_t high = g.rom(eng.romIndex(opcodeAddr + 2));
    return foldCpu(g, high * 256 + low);
}

std::int32_t retAddr16noInc(const Workspace &ws, const Engine &eng) {
    return retAddr16At(ws, eng, eng.curAddr);
}

int inRangeAndValid(const Workspace &ws, const Engine &eng, std::int32_t wAddr) {
    if (ws.options.NoCodeBelow8000 == 0 && wAddr >= 0x0200 && wAddr < 0x07FC) return 1; // work RAM
    if (wAddr >= 0x8000 && wAddr <= ws.game.gameEnd) {
        const std::int32_t i = eng.romIndex(wAddr);
        return eng.OpSizeTable[ws.game.rom(i)] != 0 && eng.invalidAt(i) == 0 ? 1 : 0;
    }
    return 0;
}

namespace {

bool isBranch(std::uint8_t o) {
    return (o & 0x1F) == 0x10;
}

// Some instruction of matching length ends right before CPU address a.
bool hasProperPredecessor(const Workspace &ws, const Engine &eng, std::int32_t a) {
    const Game &g = ws.game;
    for (int n = 1; n <= 3; ++n) {
        const std::int32_t i = eng.romIndex(a - n);
        if (eng.OpSizeTable[g.rom(i)] == n && eng.invalidAt(i) != 1) return true;
    }
    return false;
}

} // namespace

void procScanPosValid(Workspace &ws, Engine &eng, std::int32_t wAddr) {
    eng.bindGame(ws.game);
    scanPosValid(ws, eng, wAddr);
}

bool scanPosValid(Workspace &ws, Engine &eng, std::int32_t wAddr) {
    const Game &g = ws.game;
    eng.curAddr = wAddr;
    const std::int32_t s = eng.curAddr;
    const std::int32_t a = cpc(ws, eng);
    // Marks are never taken back, so a marked position has nothing left to learn.
    if (eng.invalidAt(a) == 1) return false;
    bool marked = false;
    auto mark = [&] {
        eng.setInvalidAt(a, 1);
        marked = Game::inImage(a);
    };
    // inRangeAndValid(s), short for a program address whose own mark is known to be clear.
    const bool startOk = s >= 0x8000 ? s <= g.gameEnd && eng.OpSizeTable[g.rom(a)] != 0
                                     : inRangeAndValid(ws, eng, s) == 1;
    if (!startOk) {
        mark();
        return marked;
    }
    const std::uint8_t o = g.rom(a);
    if (isBranch(o)) {
        const std::int32_t t = s + 2 + retTrueVal(g.rom(eng.romIndex(s + 1)));
        if (t == s || t == s + 1)
            mark(); // to itself or into its own operand
        else if (inRangeAndValid(ws, eng, t) == 0)
            mark();
        return marked;
    }
    switch (o) {
    case 0x20: { // JSR
        const std::int32_t t = retAddr16noInc(ws, eng);
        if (t >= s && t <= s + 2) mark();
        if (!hasProperPredecessor(ws, eng, s)) mark();
        if (inRangeAndValid(ws, eng, t) == 0) mark();
        return marked;
    }
    case 0x40:
    case 0x60:
        return false;
    case 0x4C: { // JMP to itself is allowed: it is the usual wait loop
        const std::int32_t t = retAddr16noInc(ws, eng);
        if (!hasProperPredecessor(ws, eng, s)) mark();
        if (inRangeAndValid(ws, eng, t) == 0) mark();
        return marked;
    }
    case 0x6C: {
        const std::int32_t p = retAddr16noInc(ws, eng);
        if (!hasProperPredecessor(ws, eng, s)) mark();
        if (p >= 0x2000 && p < 0x8000) mark(); // pointer in I/O or cartridge RAM
        return marked;
    }
    default: {
        // Falling through into a position where nothing may start makes this one invalid too.
        const int n = eng.OpSizeTable[o];
        if (eng.invalidAt(eng.romIndex(s + n)) == 1) mark();
        return marked;
    }
    }
}

} // namespace orvane
