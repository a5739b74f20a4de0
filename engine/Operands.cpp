// Operand texts. Every one starts with the separator (Options::codeSeparator) so the decoder only
// joins mnemonic and operand.
#include "core/Hex.h"
#include "engine/Steps.h"
#include "engine/TextAppend.h"

namespace orvane {

namespace {
// Maps the CPU address wAddr to a ROM index with retRomIndex, then reads the byte stored there.
std::uint8_t byteAt(const Workspace &ws, std::int32_t wAddr) {
    return ws.game.rom(ws.game.retRomIndex(wAddr));
}

} // namespace

void appendImmediateData8(const Workspace &ws, const std::string &sep, std::int32_t wAddr,
                          std::string &out) {
    put(out, sep);
    put(out, ws.options.dataSymb);
    appendHexByte(out, byteAt(ws, wAddr));
}

void appendZPD(const Workspace &ws, const std::string &sep, std::int32_t wAddr, std::string &out) {
    put(out, sep);
    put(out, ws.options.zpPrefix);
    appendHexByte(out, byteAt(ws, wAddr));
}

void appendZPindexed(const Workspace &ws, const std::string &sep, std::int32_t wAddr, char xy,
                     std::string &out) {
    // Reuses appendZPD, so the separator and zpPrefix come first. Then come withxySep and the
    // index letter xy that the caller passes.
    appendZPD(ws, sep, wAddr, out);
    put(out, ws.options.withxySep);
    out.push_back(xy);
}

// Inside the parentheses this uses hSymb, not zpPrefix, and the X index goes inside them.
void appendIndirectPreX(const Workspace &ws, const std::string &sep, std::int32_t wAddr,
                        std::string &out) {
    put(out, sep);
    out.push_back('(');
    put(out, ws.options.hSymb);
    appendHexByte(out, byteAt(ws, wAddr));
    put(out, ws.options.withxySep);
    out.push_back('X');
    out.push_back(')');
}

void appendIndirectPostY(const Workspace &ws, const std::string &sep, std::int32_t wAddr,
                         std::string &out) {
    // Same start as appendIndirectPreX, but Y follows the closing parenthesis after withxySep.
    put(out, sep);
    out.push_back('(');
    put(out, ws.options.hSymb);
    appendHexByte(out, byteAt(ws, wAddr));
    out.push_back(')');
    put(out, ws.options.withxySep);
    out.push_back('Y');
}

// Unlike the helpers above, this takes the 16-bit address value itself rather than a place to read
// a byte from. It writes the address as inOpAddrLen hex digits after addr16symb.
void appendAbs(const Workspace &ws, const std::string &sep, std::int32_t wAddr16,
               std::string &out) {
    put(out, sep);
    put(out, ws.options.addr16symb);
    appendHex(out, wAddr16, ws.options.inOpAddrLen);
}

} // namespace orvane
