// Hex text for hot paths: the same text as retHexByte(b, 2) and retHexLong(v, width), appended
// in one piece.
#include "core/Hex.h"
#include "engine/Steps.h"
#include "engine/TextAppend.h"

namespace orvane {

void appendHexByte(std::string &out, std::uint8_t b) {
    putHexByte(out, b);
}

void appendHex(std::string &out, std::int32_t v, int width) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The usual cases, an address or a byte, digit by digit without a call into the library.
    if (width == 4 && static_cast<std::uint32_t>(v) <= 0xFFFF) {
        putHexByte(out, static_cast<std::uint8_t>(v >> 8));
        putHexByte(out, static_cast<std::uint8_t>(v));
        return;
    }
    if (width == 2 && static_cast<std::uint32_t>(v) <= 0xFF) {
        putHexByte(out, static_cast<std::uint8_t>(v));
        return;
    }
    constexpr int kMax = 24;
    if (width > kMax - 8) {
        out += retHexLong(v, width);
        return;
    }
    char text[kMax];
    std::uint32_t u = static_cast<std::uint32_t>(v);
    int n = 0;
    do {
        text[kMax - 1 - n++] = kDigits[u & 15];
        u >>= 4;
    } while (u != 0);
    while (n < width)
        text[kMax - 1 - n++] = '0';
    out.append(text + kMax - n, static_cast<std::size_t>(n));
}

} // namespace orvane
