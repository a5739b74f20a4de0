// Byte strings for hand-written patches: text and hex bytes side by side.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvane::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes text(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

/// Joins pieces: each a text or a list of byte values.
inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline void putLe32(Bytes &b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

} // namespace orvane::test
