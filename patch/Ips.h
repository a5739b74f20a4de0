// IPS patches: "PATCH", records of a 24-bit offset, a 16-bit length and the bytes (a length of
// 0 marks an RLE record: a 16-bit count and one byte), "EOF", and optionally the 24-bit size
// the file is cut to (the truncation extension).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

/// IPS offsets have 24 bits: no record may reach past the first 16 MB of a file.
constexpr std::size_t kIpsLimit = 0x1000000;
/// A record starting here would read as the "EOF" marker, so a writer never starts one here.
constexpr std::uint32_t kIpsEofOffset = 0x454F46;

/// Applies an IPS patch to `game` into `out`. On refusal returns false, leaves `out` empty and
/// puts the status line into `error`.
bool applyIps(const std::vector<std::uint8_t> &patch, const std::vector<std::uint8_t> &game,
              std::vector<std::uint8_t> &out, std::string &error);

/// An IPS patch that turns `original` into `modified`. Returns false (with the status line in
/// `error`) when either file is larger than 16 MB.
bool createIps(const std::vector<std::uint8_t> &original, const std::vector<std::uint8_t> &modified,
               std::vector<std::uint8_t> &patch, std::string &error);

} // namespace orvane
