#include "core/Crc32.h"

#include <zlib.h>

#include <algorithm>

namespace orvane {

std::uint32_t crc32Of(const std::uint8_t *data, std::size_t size, std::uint32_t crc) {
    uLong c = crc;
    // zlib takes at most a uInt per call.
    while (size > 0) {
        const std::size_t n = std::min<std::size_t>(size, 1u << 30);
        c = ::crc32(c, data, static_cast<uInt>(n));
        data += n;
        size -= n;
    }
    return static_cast<std::uint32_t>(c);
}

} // namespace orvane
