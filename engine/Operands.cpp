// Operand texts. Every one starts with the separator (cSep) so the decoder only joins mnemonic and
// operand.
#include "core/Hex.h"
#include "engine/Steps.h"

namespace orvane {

namespace {
std::string byteHex(const Workspace &ws, std::int32_t wAddr) {
    std::string s;
    appendHexByte(s, ws.game.rom(ws.game.retRomIndex(wAddr)));
    return s;
}
} // namespace

std::string formatImmediateData8(const Workspace &ws, const std::string &sep, std::int32_t wAddr) {
    const Options &o = ws.options;
    return sep + o.dataSymb + byteHex(ws, wAddr);
}

std::string formatZPD(const Workspace &ws, const std::string &sep, std::int32_t wAddr) {
    const Options &o = ws.options;
    return sep + o.zpPrefix + byteHex(ws, wAddr);
}

std::string formatZPindexedWithX(const Workspace &ws, const std::string &sep, std::int32_t wAddr) {
    const Options &o = ws.options;
    return sep + o.zpPrefix + byteHex(ws, wAddr) + o.withxySep + "X";
}

std::string formatZPindexedWithY(const Workspace &ws, const std::string &sep, std::int32_t wAddr) {
    const Options &o = ws.options;
    return sep + o.zpPrefix + byteHex(ws, wAddr) + o.withxySep + "Y";
}

std::string formatIndirectPreX(const Workspace &ws, const std::string &sep, std::int32_t wAddr) {
    const Options &o = ws.options;
    return sep + "(" + o.hSymb + byteHex(ws, wAddr) + o.withxySep + "X)";
}

std::string formatIndirectPostY(const Workspace &ws, const std::string &sep, std::int32_t wAddr) {
    const Options &o = ws.options;
    return sep + "(" + o.hSymb + byteHex(ws, wAddr) + ")" + o.withxySep + "Y";
}

std::string formatAbs(const Workspace &ws, const std::string &sep, std::int32_t wAddr16) {
    const Options &o = ws.options;
    std::string s = sep;
    s += o.addr16symb;
    appendHex(s, wAddr16, o.inOpAddrLen);
    return s;
}

} // namespace orvane
