// Extraction: CHR pages of the game file to bitmap files.
#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/Paths.h"
#include "graphics/BitmapFormat.h"
#include "graphics/Graphics.h"
#include "graphics/PngFormat.h"

#include <algorithm>

namespace orvane {

long long specialAddressOffset(const Game &g) {
    // The special address counts from the start of a file without a trainer ($8090 from 1).
    return g.prgFileOffset() - 16 + 0x808F;
}

std::string bmpFileName(const Options &o, int wPage) {
    std::string name = o.outPathText + o.bmpFileName;
    if (!(o.valDontAdd != 0 && wPage <= 0)) name += "_0" + dec(wPage);
    return name + addExt(o.bmpFileExt);
}

std::string imageFileName(const Options &o, int wPage, ImageFormat format) {
    if (format == ImageFormat::Bmp) return bmpFileName(o, wPage);
    Options png = o;
    png.bmpFileExt = "png";
    return bmpFileName(png, wPage);
}

int procExtractGraphics(Workspace &ws, GraphicsStore &gs, int wPage) {
    const Options &o = ws.options;
    const Game &g = ws.game;
    const bool dividers = o.valAddDivider != 0;

    const long long offset = wPage >= 0
                                 ? g.chrFileOffset() + static_cast<long long>(wPage) * kChrPageBytes
                                 : specialAddressOffset(g);
    std::vector<std::uint8_t> bytes;
    if (!readBytes(ws.txtInPathAndFln, offset, kChrPageBytes, bytes)) {
        ws.updateStatus("Attempt failed: Cannot read the game file.");
        return 1;
    }
    // What the file does not hold reads as zeros, never as what an earlier page left here.
    gs.chrBuffer.fill(0);
    std::copy(bytes.begin(), bytes.end(), gs.chrBuffer.begin());

    decodeChrPage(gs.chrBuffer, gs.tileCanvas);
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x)
            gs.tileCanvas.set(x, y, static_cast<std::uint8_t>(o.colour(gs.tileCanvas.get(x, y))));

    const bool png = gs.choice.format == ImageFormat::Png;
    const std::string kind = png ? "PNG" : "bitmap";
    ws.updateStatus(png ? "Writing PNG..." : "Writing Bitmap...");
    const std::string target = imageFileName(o, wPage, gs.choice.format);
    // A game whose own name the bitmap name comes out as would be replaced by the picture.
    if (sameFile(target, ws.txtInPathAndFln)) {
        ws.updateStatus("Attempt failed: The " + kind + " would replace the game file.");
        return 1;
    }
    const std::string file = png ? writePngImage(gs.tileCanvas, dividers, o.valClrDivider)
                                 : writeBmpImage(gs.tileCanvas, dividers, o.valClrDivider);
    if (file.empty() || !writeNewFile(target, file)) {
        ws.updateStatus("Attempt failed: Cannot write the " + kind + " file.");
        return 1;
    }
    ws.updateStatus(dec(wPage >= 0 ? wPage + 1 : 1) +
                    " page(s) of graphics extracted successfully.");
    return 0;
}

int GoClickExtract(Workspace &ws, GraphicsStore &gs) {
    if (procReadHeader(ws, 1) == 1) return 1;
    if (!dirExists(ws.txtOutPath)) {
        ws.updateStatus("Attempt failed:");
        ws.updateStatus(" Output directory not found.", 1);
        return 1;
    }
    // The special address comes before the CHR test, so it works for games without CHR pages.
    if (ws.chkSpecialAddress) return procExtractGraphics(ws, gs, -1);
    const int chrPages = ws.game.chrPages;
    if (chrPages < 1) {
        ws.updateStatus("Graphics are embedded. Cannot extract.");
        return 1;
    }
    int lastPage = chrPages - 1;
    const int limit = ws.options.bmpMaxPagesIndex;
    if (limit > 0) lastPage = std::min(limit - 1, chrPages - 1);
    for (int page = 0; page <= lastPage; ++page) {
        // The page number keeps the leading blank of a printed number.
        ws.updateStatus("Extracting Graphics, page " + (" " + dec(page)));
        if (procExtractGraphics(ws, gs, page) == 1) return 1;
    }
    ws.updateStatus(" Graphics extraction complete.", 1);
    return 0;
}

int GoClickExtract(Workspace &ws) {
    GraphicsStore gs;
    return GoClickExtract(ws, gs);
}

} // namespace orvane
