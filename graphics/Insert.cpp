// Insertion: a bitmap of one page back into the game's first CHR page.
#include "core/FileIo.h"
#include "core/Workspace.h"
#include "graphics/BitmapFormat.h"
#include "graphics/Graphics.h"
#include "graphics/Palette.h"

namespace orvane {

namespace {
constexpr long long kMinGameSize = 50;
constexpr long long kMinBmpSize = 256;
const char kWrongSize[] = "Attempt failed: Bitmap not of the right size.";
} // namespace

int procReadBmp(Workspace &ws, GraphicsStore &gs) {
    const std::string &path = ws.txtInBmpPathAndFln;
    if (fileLength(path) < kMinBmpSize) {
        ws.updateStatus("Bitmap too small. No actions taken.");
        return 1;
    }
    // Nothing past the larger pixel data is ever looked at.
    std::vector<std::uint8_t> file;
    if (!readBytes(path, 0, kBmpSizeDivided, file)) {
        ws.updateStatus("Attempt failed: Cannot read the bitmap.");
        return 1;
    }
    if (file.size() < 6 || file[0] != 'B' || file[1] != 'M') {
        ws.updateStatus("Attempt failed: Not a recognized bitmap");
        return 1;
    }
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
    if (!writeInPlace(ws.txtInPathAndFln, ws.game.chrFileOffset(), gs.chrBuffer.data(),
                      kChrPageBytes)) {
        ws.updateStatus("Attempt failed: Cannot write to the game file.");
        return 1;
    }
    return 0;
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
