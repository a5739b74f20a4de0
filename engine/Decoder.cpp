// procScanPos: decodes one instruction, as listing text or as CodeMap marks.
#include "core/Hex.h"
#include "engine/OpcodeTable.h"
#include "engine/Parts.h"

namespace orvane {

namespace {

void markCode(const Workspace &ws, Engine &eng, std::int32_t s) {
    const Game &g = ws.game;
    const std::int32_t a = eng.romIndex(s);
    const int n = eng.OpSizeTable[g.rom(a)];
    if (n == 0) {
        eng.setCodeAt(a, 1);
        return;
    }
    eng.setCodeAt(a, 4);
    for (int k = 1; k < n; ++k)
        eng.setCodeAt(eng.romIndex(s + k), 5);
}

std::string labelName(const Workspace &ws, const Engine &eng, std::int32_t t) {
    std::string name = ws.options.labelPrefix;
    appendHex(name, t + eng.addToThisPos, 4);
    return name;
}

} // namespace

void procScanPos(Workspace &ws, Engine &eng, std::int32_t wAddr, int scanType, int withComments) {
    eng.bindGame(ws.game);
    scanPos(ws, eng, wAddr, scanType, withComments);
}

void scanPos(Workspace &ws, Engine &eng, std::int32_t wAddr, int scanType, int withComments) {
    const Game &g = ws.game;
    const Options &opt = ws.options;
    if (wAddr > 0) eng.curAddr = wAddr;
    const std::int32_t s = eng.curAddr;
    const std::int32_t a = cpc(ws, eng);
    if (eng.curAddr > g.gameEnd) eng.setInvalidAt(a, 1);
    if (eng.invalidAt(a) == 1) {
        eng.setCodeAt(a, 1);
        return;
    }
    const bool listing = scanType == 1;
    const std::uint8_t o = g.rom(a);
    const OpInfo &info = kOpcodes[o];
    std::string &buf = eng.lineBuf;

    if ((o & 0x1F) == 0x10) { // conditional branch
        const std::uint8_t off = g.rom(eng.romIndex(s + 1));
        const std::int32_t t = eng.curAddr + retTrueVal(off) + 2;
        eng.curAddr += 1;
        if (eng.labelAt(t) == 0) eng.setLabelAt(t, 1);
        if (listing) {
            buf += info.mnemonic;
            buf += opt.cSep;
            if (opt.BranchToLabels == 1 && opt.UseLabels == 1) {
                eng.setBranchLabelAt(t);
                buf += opt.labelPrefix;
                appendHex(buf, t + eng.addToThisPos, 4);
            } else {
                buf += opt.hSymb;
                appendHexByte(buf, off);
            }
            if (withComments == 1) {
                buf += retBranchComment(ws, eng, t);
                if (g.rom(eng.romIndex(t)) == 0x60) buf += " (Return)";
            }
        }
    } else if (o == 0x20) { // JSR
        const std::int32_t t = retAddr16(ws, eng);
        eng.setLabelAt(t, 2);
        if (listing) {
            buf += "JSR";
            buf += opt.cSep;
            buf += opt.UseLabels == 1 ? opt.labelPrefix : opt.addr16symb;
            appendHex(buf, t + eng.addToThisPos, 4);
            if (opt.ByteAfterStackTrickJSRInv == 1 && t > 0x8000 &&
                checkForStackTrick(ws, eng, t) == 1)
                eng.setInvalidAt(eng.romIndex(s + 3),
                                 1); // the routine pulls its own return address
        }
    } else if (o == 0x40 || o == 0x60) {
        if (listing) buf += info.mnemonic;
    } else if (o == 0x4C) { // JMP absolute
        const std::int32_t t = retAddr16(ws, eng);
        const bool toSelf = t == eng.curAddr - 2;
        if (listing) {
            const bool here = toSelf && opt.valRepJMPtoSelf == 1;
            if (!here) eng.setLabelAt(t, 2);
            if (opt.UseLabels == 1) {
                buf += "JMP";
                buf += opt.cSep;
                buf += here ? opt.toSelfString : labelName(ws, eng, t);
                if (toSelf && withComments == 1) {
                    buf += opt.commSymb;
                    buf += " Wait for interrupt";
                }
            } else {
                buf += "JMP";
                buf += opt.cSep;
                buf += opt.addr16symb;
                appendHex(buf, t + eng.addToThisPos, 4);
            }
        }
    } else if (o == 0x6C) { // JMP indirect: the pointer is shown, not followed
        const std::int32_t p = retAddr16(ws, eng);
        if (listing) {
            buf += "JMP";
            buf += opt.cSep;
            buf += '(';
            buf += opt.addr16symb;
            appendHex(buf, p, opt.inOpAddrLen);
            buf += ')';
        }
    } else {
        const int n = eng.OpSizeTable[o];
        if (!listing) {
            if (n > 1) eng.curAddr += n - 1;
        } else {
            if (n == 2) eng.curAddr += 1;
            // Text depends on the opcode value only; an undefined one appends nothing.
            buf += info.mnemonic;
            switch (info.mode) {
            case Mode::None:
                break;
            case Mode::Imp:
                if (o == 0x00 && n == 2) buf += formatZPD(ws, eng.curAddr);
                break;
            case Mode::Acc:
                if (o == 0x6A)
                    buf += " A"; // ROR A keeps its space whatever cSep is
                else {
                    buf += opt.cSep;
                    buf += 'A';
                }
                break;
            case Mode::Imm:
                buf += formatImmediateData8(ws, eng.curAddr);
                break;
            case Mode::Zp:
                buf += formatZPD(ws, eng.curAddr);
                break;
            case Mode::Zpx:
                buf += formatZPindexedWithX(ws, eng.curAddr);
                break;
            case Mode::Zpy:
                buf += formatZPindexedWithY(ws, eng.curAddr);
                break;
            case Mode::Izx:
                buf += formatIndirectPreX(ws, eng.curAddr);
                break;
            case Mode::Izy:
                buf += formatIndirectPostY(ws, eng.curAddr);
                break;
            case Mode::Abs:
                buf += formatAbs(ws, retAddr16(ws, eng));
                break;
            case Mode::Abx:
                buf += formatAbs(ws, retAddr16(ws, eng));
                buf += opt.withxySep;
                buf += 'X';
                break;
            case Mode::Aby:
                buf += formatAbs(ws, retAddr16(ws, eng));
                buf += opt.withxySep;
                buf += 'Y';
                break;
            case Mode::Ind:
            case Mode::Rel:
                break; // handled above
            }
        }
    }
    if (!listing) markCode(ws, eng, s);
}

} // namespace orvane
