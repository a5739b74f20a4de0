#include "core/Hex.h"

namespace orvane {

namespace {

std::string hexOf(std::uint32_t v, int wSize) {
    std::string s;
    appendHex(s, static_cast<std::int32_t>(v), wSize);
    return s;
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}
} // namespace

void appendHex(std::string &out, std::int32_t value, int width) {
    std::uint32_t v = static_cast<std::uint32_t>(value);
    // The usual cases, an address or a byte, without the loop.
    if (width == 4 && v <= 0xFFFF) {
        appendHexByte(out, static_cast<std::uint8_t>(v >> 8));
        appendHexByte(out, static_cast<std::uint8_t>(v));
        return;
    }
    if (width == 2 && v <= 0xFF) {
        appendHexByte(out, static_cast<std::uint8_t>(v));
        return;
    }
    char digits[8];
    int n = 0;
    do {
        digits[7 - n++] = kHexDigits[v & 15];
        v >>= 4;
    } while (v != 0);
    if (n < width) out.append(static_cast<std::size_t>(width - n), '0');
    out.append(digits + 8 - n, static_cast<std::size_t>(n));
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string dec(long long v) {
    return std::to_string(v);
}

std::string retHexByte(std::uint8_t wByte, int wSize) {
    return hexOf(wByte, wSize);
}

std::string retHexLong(std::int32_t wLong, int wSize) {
    return hexOf(static_cast<std::uint32_t>(wLong), wSize);
}

std::string retHexIntPosOrNeg(std::int16_t toRet, int retSize) {
    // The magnitude is taken in 16 bits, so -32768 shows as 8000.
    const std::uint16_t magnitude =
        toRet < 0 ? static_cast<std::uint16_t>(-static_cast<std::int32_t>(toRet))
                  : static_cast<std::uint16_t>(toRet);
    return std::string(toRet < 0 ? "-" : "+") + hexOf(magnitude, retSize);
}

std::int16_t isHexString(const std::string &s) {
    for (char c : s)
        if (!isHexDigit(c)) return 0;
    return 1;
}

std::uint8_t retByteFromHex(const std::string &s) {
    if (s.size() != 2) return 0;
    return static_cast<std::uint8_t>(16 * digitValue(s[0]) + digitValue(s[1]));
}

std::int32_t retLongFromHex(const std::string &s) {
    if (s.size() > 4) return 0;
    std::int32_t v = 0;
    for (char c : s)
        v = v * 16 + digitValue(c);
    return v;
}

std::int32_t retLarger(std::int32_t a, std::int32_t b) {
    return a < b ? b : a;
}

std::int16_t retSmaller(std::int16_t wVal1, std::int16_t wVal2) {
    return wVal1 < wVal2 ? wVal1 : wVal2;
}

int retTrueSize(const std::string &wStr, int tabSize) {
    if (tabSize < 1) tabSize = 1;
    int c = 0;
    for (char ch : wStr) {
        ++c;
        if (ch == '\t')
            while (c % tabSize != 0)
                ++c;
    }
    return c;
}

std::string &extendTo(std::string &wStr, int wSize, int tabSize) {
    int n = static_cast<int>(wStr.size());
    for (int k = 0; k < 4; ++k) {
        if (n < wSize) {
            wStr += '\t';
            n += tabSize;
        }
    }
    return wStr;
}

std::string &extendOnce(std::string &wStr, int wSize) {
    if (static_cast<int>(wStr.size()) < wSize) wStr += '\t';
    return wStr;
}

std::string &extendToSpaces(std::string &wStr, int wSize) {
    if (static_cast<int>(wStr.size()) < wSize)
        wStr.append(static_cast<size_t>(wSize) - wStr.size(), ' ');
    return wStr;
}

} // namespace orvane
