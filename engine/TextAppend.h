// Appending to listing text in the hot loops. A call into the string library per piece costs
// more than the piece: one-character settings (the usual tab, "$", ",") and hex digits go
// through push_back, which the compiler keeps inline.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

inline void put(std::string &out, const std::string &s) {
    if (s.size() == 1)
        out.push_back(s[0]);
    else if (!s.empty())
        out.append(s);
}

inline void putHexByte(std::string &out, std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
}

} // namespace orvane
