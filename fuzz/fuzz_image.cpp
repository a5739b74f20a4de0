// The PNG reader (through libpng), the reader of other programs' bitmaps and the colour
// matcher, then the insertion of the same picture into a chosen page. A decoded picture is a
// page size; a match gives values 0-3 whose colours are the pixels', a fault names a pixel that
// is there and matches no choice; a refused insertion leaves the game as it was and a
// completed one changes only its page.
#include "core/Workspace.h"
#include "fuzz/FuzzInput.h"
#include "graphics/BmpReader.h"
#include "graphics/ColourMatch.h"
#include "graphics/Graphics.h"
#include "graphics/Palette.h"
#include "graphics/PngFormat.h"

#include <string>
#include <vector>

namespace {

using namespace orvane;
using orvane::fuzz::check;

void checkMatch(const RgbImage &picture, const Options &o) {
    check(isPlainPageSize(picture.width, picture.height) ||
          isDividedPageSize(picture.width, picture.height));
    check(picture.px.size() == static_cast<std::size_t>(picture.width * picture.height));
    TileCanvas nes;
    ColourFault fault;
    const bool dividers = isDividedPageSize(picture.width, picture.height);
    if (matchPageColours(picture, o, nes, fault)) {
        for (int y = 0; y < kGridHeight; ++y)
            for (int x = 0; x < kGridWidth; ++x) {
                const int v = nes.get(x, y);
                check(v < 4);
                const BmpColour &c = kBmpColours[static_cast<std::size_t>(o.colour(v) & 15)];
                check(rgbOf(c.red, c.green, c.blue) ==
                      picture.at(pictureCoord(x, dividers), pictureCoord(y, dividers)));
            }
    } else {
        check(fault.x >= 0 && fault.x < picture.width && fault.y >= 0 && fault.y < picture.height);
        check(picture.at(fault.x, fault.y) == fault.rgb);
        check(retNesValueOfRgb(o, fault.rgb) < 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Reader in(data, size);
    const std::uint8_t mode = in.byte();
    Workspace ws;
    ws.pathStyle = PathStyle::Posix;
    fuzz::takeColours(in, ws.options);
    const int page = in.byte() % 4 - 1;
    const std::uint8_t shape = in.byte();
    const std::vector<std::uint8_t> image(in.rest(), in.rest() + in.restSize());

    RgbImage picture;
    std::string error;
    if (readPngImage(image, picture, error) == PngRead::Ok) checkMatch(picture, ws.options);
    RgbImage bitmap;
    if (readForeignBmp(image, bitmap) == BmpRead::Ok) checkMatch(bitmap, ws.options);
    if (!(mode & 1)) return 0;

    // The same picture through the insertion, into a game of 0-3 CHR pages, maybe cut short.
    ws.txtInBmpPathAndFln = fuzz::writeScratch("in.img", image.data(), image.size());
    const int chrPages = shape & 3;
    std::vector<std::uint8_t> game = {'N', 'E', 'S', 0x1A, 1, static_cast<std::uint8_t>(chrPages)};
    game.resize(16 + 16384 + static_cast<std::size_t>(chrPages) * 8192, 0x5A);
    if (shape & 4) {
        const std::size_t cut = 9000 * static_cast<std::size_t>((shape >> 3) & 3);
        game.resize(cut < game.size() ? game.size() - cut : 0);
    }
    ws.txtInPathAndFln = fuzz::writeScratch("game.nes", game.data(), game.size());
    ws.options.outPathText = ws.txtOutPath = fuzz::scratchDir();
    GraphicsStore gs;
    gs.choice.insertPage = page;
    const int result = GoClickInsert(ws, gs);
    const std::vector<std::uint8_t> now = fuzz::readBack(ws.txtInPathAndFln);
    if (result == 1) {
        check(now == game);
        return 0;
    }
    check(page < chrPages);
    const std::size_t from = 16 + 16384 + static_cast<std::size_t>(page < 0 ? 0 : page) * 8192;
    check(game.size() >= from);
    check(now.size() == (game.size() > from + 8192 ? game.size() : from + 8192));
    for (std::size_t i = 0; i < now.size(); ++i)
        if (i < from || i >= from + 8192) check(now[i] == game[i]);
    return 0;
}
