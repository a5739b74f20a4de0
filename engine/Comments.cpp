// Comments naming hardware registers and spelling out branch targets.
#include "core/Hex.h"
#include "engine/Registers.h"
#include "engine/Steps.h"
#include "engine/TextAppend.h"

namespace orvane {

std::string commentRegisters(const Workspace &ws, std::int32_t wAddr, const std::string &toRet) {
    std::string out = toRet;
    appendRegisterComment(ws, wAddr, out);
    return out;
}

void appendRegisterComment(const Workspace &ws, std::int32_t wAddr, std::string &line) {
    appendRegisterComment(ws.options.commSymb, wAddr, line);
}

void appendRegisterComment(const std::string &commSymb, std::int32_t wAddr, std::string &line) {
    if (const NesRegister *r = nesRegister(wAddr)) {
        put(line, commSymb);
        line += ' ';
        line += r->comment;
    }
}

std::string retBranchComment(const Workspace &ws, const DecodeStyle &style, std::int32_t branchAddr,
                             std::int32_t addrFull) {
    std::string out;
    appendBranchComment(ws, style, branchAddr, addrFull, out);
    return out;
}

void appendBranchComment(const Workspace &ws, const DecodeStyle &style, std::int32_t branchAddr,
                         std::int32_t addrFull, std::string &out) {
    const Options &o = ws.options;
    const Game &g = ws.game;
    // The distance counts from the branch's own address: its offset plus its two bytes.
    const std::int16_t d =
        static_cast<std::int16_t>(retTrueVal(g.rom(g.retRomIndex(branchAddr + 1))) + 2);
    put(out, o.commSymb);
    out.push_back(' ');
    put(out, o.addr16symb);
    appendHex(out, style.shown(addrFull), o.inOpAddrLen);
    put(out, style.sep);
    // retHexIntPosOrNeg: the sign, then the 16-bit magnitude.
    out.push_back(d < 0 ? '-' : '+');
    appendHex(out, d < 0 ? -static_cast<std::int32_t>(d) : d, 2);
}

} // namespace orvane
