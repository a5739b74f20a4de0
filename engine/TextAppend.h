// Appending to listing text in the hot loops. A call into the string library per piece costs
// more than the piece: one-character settings (the usual tab, "$", ",") and hex digits go
// through push_back, which the compiler keeps inline (hex digits: appendHexByte of core/Hex.h).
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

} // namespace orvane
