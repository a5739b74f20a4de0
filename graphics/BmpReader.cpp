#include "graphics/BmpReader.h"

#include "graphics/ColourMatch.h"

#include <cstdlib>

namespace orvane {

namespace {

constexpr std::uint32_t kBiRgb = 0, kBiBitfields = 3;

std::uint32_t get16(const std::vector<std::uint8_t> &f, std::size_t at) {
    return static_cast<std::uint32_t>(f[at] | f[at + 1] << 8);
}
std::uint32_t get32(const std::vector<std::uint8_t> &f, std::size_t at) {
    return get16(f, at) | get16(f, at + 2) << 16;
}

// A channel mask of a 32-bit bitmap must cover eight whole bits; gives their shift or -1.
int maskShift(std::uint32_t mask) {
    for (int s = 0; s <= 24; s += 8)
        if (mask == 0xFFu << s) return s;
    return -1;
}

} // namespace

BmpRead readForeignBmp(const std::vector<std::uint8_t> &f, RgbImage &picture) {
    if (f.size() < 26 || f[0] != 'B' || f[1] != 'M') return BmpRead::Unrecognized;
    const std::uint64_t pixelOffset = get32(f, 10);
    const std::uint32_t infoSize = get32(f, 14);
    long long width, height;
    std::uint32_t bits, compression = kBiRgb, used = 0;
    std::size_t entryBytes = 4;
    if (infoSize == 12) { // the old OS/2 header: 16-bit sizes, 3-byte palette entries
        width = get16(f, 18);
        height = static_cast<std::int16_t>(get16(f, 20));
        bits = get16(f, 24);
        entryBytes = 3;
    } else if (infoSize >= 40 && infoSize <= 124 && f.size() >= 54) {
        width = static_cast<std::int32_t>(get32(f, 18));
        height = static_cast<std::int32_t>(get32(f, 22));
        bits = get16(f, 28);
        compression = get32(f, 30);
        used = get32(f, 46);
    } else {
        return BmpRead::Unrecognized;
    }
    const bool topDown = height < 0;
    const int w = static_cast<int>(width), h = static_cast<int>(std::llabs(height));
    if (!(isPlainPageSize(w, h) || isDividedPageSize(w, h)) || width != w)
        return BmpRead::WrongSize;

    std::vector<std::uint32_t> palette;
    int shifts[3] = {16, 8, 0};
    if (bits == 1 || bits == 4 || bits == 8) {
        if (compression != kBiRgb) return BmpRead::Unrecognized;
        const std::uint32_t most = 1u << bits;
        const std::uint32_t entries = used == 0 || used > most ? most : used;
        const std::size_t at = 14 + infoSize;
        if (f.size() < at + entries * entryBytes) return BmpRead::Unrecognized;
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint8_t *e = f.data() + at + i * entryBytes; // blue, green, red
            palette.push_back(rgbOf(e[2], e[1], e[0]));
        }
    } else if (bits == 24 && compression == kBiRgb) {
    } else if (bits == 32 && (compression == kBiRgb || compression == kBiBitfields)) {
        if (compression == kBiBitfields) {
            // The masks follow the 40-byte header; larger headers hold them at the same place.
            if (f.size() < 66) return BmpRead::Unrecognized;
            for (int c = 0; c < 3; ++c)
                if ((shifts[c] = maskShift(get32(f, 54 + 4 * static_cast<std::size_t>(c)))) < 0)
                    return BmpRead::Unrecognized;
        }
    } else {
        return BmpRead::Unrecognized;
    }

    const std::uint64_t stride = (static_cast<std::uint64_t>(w) * bits + 31) / 32 * 4;
    if (pixelOffset + stride * static_cast<std::uint64_t>(h) > f.size()) return BmpRead::WrongSize;
    picture.width = w;
    picture.height = h;
    picture.px.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *row = f.data() + pixelOffset + stride * static_cast<std::uint64_t>(y);
        const int line = topDown ? y : h - 1 - y;
        for (int x = 0; x < w; ++x) {
            std::uint32_t rgb;
            if (bits <= 8) {
                const std::uint32_t bit = static_cast<std::uint32_t>(x) * bits;
                const std::uint32_t index =
                    (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                if (index >= palette.size()) return BmpRead::Unrecognized;
                rgb = palette[index];
            } else if (bits == 24) {
                const std::uint8_t *p = row + 3 * x;
                rgb = rgbOf(p[2], p[1], p[0]);
            } else {
                const std::uint32_t v = get32(f, static_cast<std::size_t>(row - f.data()) +
                                                     4 * static_cast<std::size_t>(x));
                rgb = rgbOf(v >> shifts[0], v >> shifts[1], v >> shifts[2]);
            }
            picture.px[static_cast<std::size_t>(line) * static_cast<std::size_t>(w) +
                       static_cast<std::size_t>(x)] = rgb;
        }
    }
    return BmpRead::Ok;
}

} // namespace orvane
