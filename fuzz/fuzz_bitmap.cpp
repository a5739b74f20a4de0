// The bitmap reader and the insertion: a bitmap drawn from the input (raw, or a right header
// with lying bytes and pixels that may or may not use the chosen colours) inserted into a game
// of varying shape. A refused insertion must leave the game as it was; a completed one may
// change only the first CHR page.
#include "core/Workspace.h"
#include "fuzz/FuzzInput.h"
#include "graphics/BitmapFormat.h"
#include "graphics/Graphics.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

using orvane::fuzz::check;
using orvane::fuzz::readBack;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace orvane;
    fuzz::Reader in(data, size);
    const std::uint8_t mode = in.byte();
    const std::uint8_t shape = in.byte();
    Workspace ws;
    ws.pathStyle = PathStyle::Posix;
    fuzz::takeColours(in, ws.options);
    const std::size_t cut = static_cast<std::size_t>(in.byte()) << 8 | in.byte();
    std::vector<std::pair<std::uint8_t, std::uint8_t>> patches;
    for (int n = in.byte() & 7; n > 0; --n) {
        const std::uint8_t at = in.byte();
        patches.emplace_back(at, in.byte());
    }

    // The bitmap.
    std::vector<std::uint8_t> bmp;
    if ((mode & 3) == 0) {
        bmp.assign(in.rest(), in.rest() + in.restSize());
    } else {
        const bool dividers = (mode & 3) == 2;
        const std::string head = buildBmpHeader(dividers);
        bmp.assign(head.begin(), head.end());
        const BmpLayout l = bmpLayout(dividers);
        for (std::int32_t i = 0; i < l.dataSize(); ++i) {
            std::uint8_t b =
                in.restSize() ? in.rest()[static_cast<std::size_t>(i) % in.restSize()] : 0;
            // Pixels drawn only from the chosen colours get past the colour check.
            if (mode & 4)
                b = static_cast<std::uint8_t>(ws.options.colour(b >> 4 & 3) << 4 |
                                              ws.options.colour(b & 3));
            bmp.push_back(b);
        }
        if ((mode & 3) == 3) bmp.resize(bmp.size() - 4000); // a plain file claiming dividers
        for (const auto &p : patches)
            if (p.first < bmp.size()) bmp[p.first] = p.second;
        if (mode & 8) bmp.resize(cut < bmp.size() ? cut : bmp.size());
    }
    ws.txtInBmpPathAndFln = fuzz::writeScratch("in.bmp", bmp.data(), bmp.size());

    // The game: one or two PRG pages, 0-2 CHR pages, maybe a trainer, maybe cut short.
    const int prgPages = 1 + (shape & 1);
    const int chrPages = (shape >> 1) & 3;
    const bool trainer = shape & 8;
    std::vector<std::uint8_t> game = {'N',
                                      'E',
                                      'S',
                                      0x1A,
                                      static_cast<std::uint8_t>(prgPages),
                                      static_cast<std::uint8_t>(chrPages),
                                      static_cast<std::uint8_t>(trainer ? 4 : 0),
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0};
    game.resize(16 + (trainer ? 512 : 0) + prgPages * 16384 + chrPages * 8192, 0x5A);
    if (shape & 0x10) game.resize((cut * 3) % game.size());
    ws.txtInPathAndFln = fuzz::writeScratch("game.nes", game.data(), game.size());
    ws.options.outPathText = ws.txtOutPath = fuzz::scratchDir();

    GraphicsStore gs;
    if (shape & 0x20) {
        if (procReadBmp(ws, gs) == 0)
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 256; ++x)
                    check(gs.tileCanvas.get(x, y) < 4);
        return 0;
    }
    const int result = GoClickInsert(ws, gs);
    const std::vector<std::uint8_t> now = readBack(ws.txtInPathAndFln);
    if (result == 1) {
        check(now == game);
    } else {
        const std::size_t from =
            16 + (trainer ? 512 : 0) + static_cast<std::size_t>(prgPages) * 16384;
        check(game.size() >= from);
        check(now.size() == (game.size() > from + 8192 ? game.size() : from + 8192));
        for (std::size_t i = 0; i < now.size(); ++i)
            if (i < from || i >= from + 8192) check(now[i] == game[i]);
    }
    return 0;
}
