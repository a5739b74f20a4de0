// Comments naming hardware registers and spelling out branch targets.
#include "core/Hex.h"
#include "engine/Steps.h"
#include "engine/TextAppend.h"

namespace orvane {

namespace {

const char *registerName(std::int32_t a) {
    switch (a) {
    case 0x2000:
        return " PPU1";
    case 0x2001:
        return " PPU2";
    case 0x2002:
        return " PPU Status";
    case 0x2003:
        return " SPR-RAM Address Register";
    case 0x2004:
        return " SPR-RAM I/O Register";
    case 0x2005:
        return " VRAM Address Register #1";
    case 0x2006:
        return " VRAM Address Register #2";
    case 0x2007:
        return " VRAM I/O Register";
    case 0x4000:
        return " pAPU Pulse #1 Ctrl Register";
    case 0x4001:
        return " pAPU Pulse #1 Ramp Ctrl Register";
    case 0x4002:
        return " pAPU Pulse #1 Fine Tune (FT) Register";
    case 0x4003:
        return " pAPU Pulse #1 Coarse Tune (CT) Register";
    case 0x4004:
        return " pAPU Pulse #2 Ctrl Register";
    case 0x4005:
        return " pAPU Pulse #2 Ramp Ctrl Register";
    case 0x4006:
        return " pAPU Pulse #2 Fine Tune Register";
    case 0x4007:
        return " pAPU Pulse #2 Coarse Tune Register";
    case 0x4008:
        return " pAPU Triangle Ctrl Register #1";
    case 0x4009:
        return " pAPU Triangle Ctrl Register #2";
    case 0x400A:
        return " pAPU Triangle Frequency Register #1";
    case 0x400B:
        return " pAPU Triangle Frequency Register #2";
    case 0x400C:
        return " pAPU Noise Ctrl Register #1";
    case 0x400E:
        return " pAPU Noise Frequency Register #1";
    case 0x400F:
        return " pAPU Noise Frequency Register #2";
    case 0x4010:
        return " pAPU Delta Modulation Ctrl Register";
    case 0x4011:
        return " pAPU Delta Modulation D/A Register";
    case 0x4012:
        return " pAPU Delta Modulation Address Register";
    case 0x4013:
        return " pAPU Delta Modulation Data Length Register";
    case 0x4014:
        return " Sprite DMA Register";
    case 0x4015:
        return " Sound/Vertical Clock Signal Register";
    case 0x4016:
        return " Gamepad #1";
    case 0x4017:
        return " Gamepad #2";
    default:
        return nullptr;
    }
}

} // namespace

std::string commentRegisters(const Workspace &ws, std::int32_t wAddr, const std::string &toRet) {
    std::string out = toRet;
    appendRegisterComment(ws, wAddr, out);
    return out;
}

void appendRegisterComment(const Workspace &ws, std::int32_t wAddr, std::string &line) {
    if (const char *name = registerName(wAddr)) {
        put(line, ws.options.commSymb);
        line += name;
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
