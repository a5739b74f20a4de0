// Hex text and number helpers, and the tab-column arithmetic of the listing layout.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

/// The digits of every hex text the program writes.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

/// Appends the two upper-case hex digits of b: the text of retHexByte(b, 2), for hot loops.
inline void appendHexByte(std::string &out, std::uint8_t b) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 15]);
}
/// Appends the text of retHexLong(v, width).
void appendHex(std::string &out, std::int32_t v, int width);

/// Upper-case hex of wByte, left-padded with "0" to at least wSize digits; never cut.
std::string retHexByte(std::uint8_t wByte, int wSize);
/// Upper-case hex of a non-negative 32-bit value, padded to at least wSize digits.
std::string retHexLong(std::int32_t wLong, int wSize);
/// "+" or "-" and the 16-bit magnitude in hex, padded to retSize digits.
std::string retHexIntPosOrNeg(std::int16_t toRet, int retSize);
/// 1 when every character is a hex digit, either case (the empty text included).
std::int16_t isHexString(const std::string &s);
/// Value of exactly two hex digits, either case. Precondition checked by the caller.
std::uint8_t retByteFromHex(const std::string &s);
/// Value of zero to four hex digits, either case (0..65535). Precondition checked by the caller.
std::int32_t retLongFromHex(const std::string &s);
std::int32_t retLarger(std::int32_t a, std::int32_t b);
std::int16_t retSmaller(std::int16_t wVal1, std::int16_t wVal2);

/// Display width of wStr printed from column 0 with tab stops every tabSize columns.
int retTrueSize(const std::string &wStr, int tabSize);
/// Appends up to four tabs while the nominal width is below wSize (main window form).
std::string &extendTo(std::string &wStr, int wSize, int tabSize);
/// Appends one tab when wStr is shorter than wSize characters.
std::string &extendOnce(std::string &wStr, int wSize);
/// Pads wStr with spaces to wSize characters (the options window's preview form).
std::string &extendToSpaces(std::string &wStr, int wSize);

/// True for "0"-"9", "A"-"F", "a"-"f".
bool isHexDigit(char c);
/// Decimal text of a number, no blanks.
std::string dec(long long v);

} // namespace orvane
