// CRC-32 as zlib, PNG and the patch formats compute it (reflected polynomial $EDB88320).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane {

/// CRC-32 of `size` bytes, continuing from `crc` (0 to start).
std::uint32_t crc32Of(const std::uint8_t *data, std::size_t size, std::uint32_t crc = 0);
/// CRC-32 of a whole buffer.
inline std::uint32_t crc32Of(const std::vector<std::uint8_t> &bytes) {
    return crc32Of(bytes.data(), bytes.size());
}

} // namespace orvane
