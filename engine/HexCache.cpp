// Hex text of the listing's hot paths: retHexByte's answers for every byte, worked out once.
#include "core/Hex.h"
#include "engine/Steps.h"

#include <array>

namespace orvane {

namespace {
struct ByteHex {
    std::array<char, 512> digits{};
    ByteHex() {
        for (int b = 0; b < 256; ++b) {
            const std::string s = retHexByte(static_cast<std::uint8_t>(b), 2);
            digits[static_cast<std::size_t>(b) * 2] = s[0];
            digits[static_cast<std::size_t>(b) * 2 + 1] = s[1];
        }
    }
};
const ByteHex kByteHex;
} // namespace

void appendHexByte(std::string &out, std::uint8_t b) {
    out.append(&kByteHex.digits[b * 2u], 2);
}

void appendHex(std::string &out, std::int32_t v, int width) {
    if (v < 0 || v > 0xFFFF || width < 4) {
        out += retHexLong(v, width);
        return;
    }
    out.append(static_cast<std::size_t>(width - 4), '0');
    appendHexByte(out, static_cast<std::uint8_t>(v >> 8));
    appendHexByte(out, static_cast<std::uint8_t>(v & 0xFF));
}

} // namespace orvane
