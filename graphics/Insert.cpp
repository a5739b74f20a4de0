// Insertion: a bitmap (or PNG) of one page back into the game's first CHR page, or a chosen one.
#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/Paths.h"
#include "core/UndoJournal.h"
#include "core/Workspace.h"
#include "graphics/BitmapFormat.h"
#include "graphics/BmpReader.h"
#include "graphics/ColourMatch.h"
#include "graphics/Graphics.h"
#include "graphics/Palette.h"
#include "graphics/PngFormat.h"

namespace orvane {

namespace {
constexpr long long kMinGameSize = 50;
constexpr long long kMinBmpSize = 256;
// A page picture of any kind fits in far less; a larger file is read only this far.
constexpr std::size_t kMaxImageBytes = 1 << 20;
const char kWrongSize[] = "Attempt failed: Bitmap not of the right size.";
const char kNotBitmap[] = "Attempt failed: Not a recognized bitmap";

// The colours of another program's picture, matched by value into tileCanvas.
int matchPicture(Workspace &ws, GraphicsStore &gs, const RgbImage &picture, const char *kind) {
    const bool dividers = isDividedPageSize(picture.width, picture.height);
    ws.updateStatus(std::string(kind) +
                    (dividers ? " with dividers. Reading..." : " without dividers. Reading..."));
    ColourFault fault;
    if (!matchPageColours(picture, ws.options, gs.tileCanvas, fault)) {
        ws.updateStatus("Attempt failed: Color $" +
                        retHexLong(static_cast<std::int32_t>(fault.rgb), 6) + " at pixel (" +
                        dec(fault.x) + ", " + dec(fault.y) + ") is not a chosen color.");
        return 1;
    }
    return 0;
}

int procReadPng(Workspace &ws, GraphicsStore &gs, const std::vector<std::uint8_t> &file) {
    RgbImage picture;
    std::string error;
    switch (readPngImage(file, picture, error)) {
    case PngRead::WrongSize:
        ws.updateStatus(kWrongSize);
        return 1;
    case PngRead::Unreadable:
        ws.updateStatus("Attempt failed: Unreadable PNG image (" + error + ").");
        return 1;
    case PngRead::Ok:
        break;
    }
    return matchPicture(ws, gs, picture, "Png");
}

int procReadForeignBmp(Workspace &ws, GraphicsStore &gs, const std::vector<std::uint8_t> &file) {
    RgbImage picture;
    switch (readForeignBmp(file, picture)) {
    case BmpRead::WrongSize:
        ws.updateStatus(kWrongSize);
        return 1;
    case BmpRead::Unrecognized:
        ws.updateStatus(kNotBitmap);
        return 1;
    case BmpRead::Ok:
        break;
    }
    return matchPicture(ws, gs, picture, "Bmp");
}
} // namespace

int procReadBmp(Workspace &ws, GraphicsStore &gs) {
    const std::string &path = ws.txtInBmpPathAndFln;
    const long long length = fileLength(path);
    std::vector<std::uint8_t> file;
    const bool read = length > 0 && readBytes(path, 0, kMaxImageBytes, file);
    // A PNG is told by its content and may well be smaller than any bitmap.
    if (read && isPngSignature(file)) return procReadPng(ws, gs, file);
    if (length < kMinBmpSize) {
        ws.updateStatus("Bitmap too small. No actions taken.");
        return 1;
    }
    if (!read) {
        ws.updateStatus("Attempt failed: Cannot read the bitmap.");
        return 1;
    }
    if (file.size() < 6 || file[0] != 'B' || file[1] != 'M') {
        ws.updateStatus(kNotBitmap);
        return 1;
    }
    // The program's own bitmaps are read by index, as they always were; any other palette
    // (reordered, compacted, another depth) is read by its headers and matched by value.
    if (!hasOwnPalette(file)) return procReadForeignBmp(ws, gs, file);
    const std::int32_t sizeField = file[2] | file[3] << 8 | file[4] << 16 | file[5] << 24;
    bool dividers;
    if (sizeField == kBmpSizeDivided)
        dividers = true;
    else if (sizeField == kBmpSizePlain)
        dividers = false;
    else {
        ws.updateStatus(kWrongSize);
        return 1;
    }
    // A file shorter than the pixel data its size field announces is refused rather than
    // read past its end.
    if (file.size() < static_cast<std::size_t>(kBmpHeaderSize + bmpLayout(dividers).dataSize())) {
        ws.updateStatus(kWrongSize);
        return 1;
    }
    ws.updateStatus(dividers ? "Bmp with dividers. Reading..."
                             : "Bmp without dividers. Reading...");
    readBmpImage(file, dividers, gs.tileCanvas);

    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x) {
            const int v = nesValueOfColour(ws.options, gs.tileCanvas.get(x, y));
            if (v < 0) {
                ws.updateStatus("Process aborted: Input bitmap contained an unrecognized color.");
                return 1;
            }
            gs.tileCanvas.set(x, y, static_cast<std::uint8_t>(v));
        }
    return 0;
}

int procInsertGraphics(Workspace &ws, GraphicsStore &gs) {
    encodeChrPage(gs.tileCanvas, gs.chrBuffer);
    const long long page = gs.choice.insertPage > 0 ? gs.choice.insertPage : 0;
    return procWriteGame(ws, ws.txtInPathAndFln, "insert graphics",
                         ws.game.chrFileOffset() + page * kChrPageBytes, gs.chrBuffer.data(),
                         kChrPageBytes);
}

int GoClickInsert(Workspace &ws, GraphicsStore &gs) {
    const std::string &game = ws.txtInPathAndFln;
    ws.updateStatus("Checking directories and files");

    if (checkJobPaths(ws) == 1) return 1;
    const long long gameLength = fileLength(game);
    if (fileLength(ws.txtInBmpPathAndFln) <= 0) {
        ws.updateStatus("Attempt failed: Bitmap not found.");
        return 1;
    }
    if (gameLength < kMinGameSize) {
        ws.updateStatus("Nes game too small. No actions taken.");
        return 1;
    }

    std::vector<std::uint8_t> head;
    if (!readBytes(game, 0, 16, head) || head.size() < 16) {
        ws.updateStatus("Attempt failed: Cannot read the game file.");
        return 1;
    }
    Game &g = ws.game;
    g.takeHeader(head.data(), gameLength);
    // The page goes right after the PRG; a file that does not hold all of its PRG would be
    // stretched with zeros up to there.
    if (gameLength < g.chrFileOffset()) {
        ws.updateStatus("Nes game too small. No actions taken.");
        return 1;
    }
    const int page = gs.choice.insertPage;
    if (page >= 0) {
        if (page >= g.chrPages) {
            ws.updateStatus("Attempt failed: The game has no CHR page " + dec(page) + ".");
            return 1;
        }
        // As for the first page: the pages before it must be there, the page itself may be cut.
        if (gameLength < g.chrFileOffset() + static_cast<long long>(page) * kChrPageBytes) {
            ws.updateStatus("Nes game too small. No actions taken.");
            return 1;
        }
    }

    ws.updateStatus("Reading");
    if (procReadBmp(ws, gs) == 1) return 1;
    if (procInsertGraphics(ws, gs) == 1) return 1;
    ws.updateStatus("Complete");
    return 0;
}

int GoClickInsert(Workspace &ws) {
    GraphicsStore gs;
    return GoClickInsert(ws, gs);
}

} // namespace orvane
