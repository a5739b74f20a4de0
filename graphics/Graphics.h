// The graphics jobs: CHR pages of the game to 16-colour bitmaps and a bitmap back into the
// game's first CHR page. Each job returns 1 when it was refused (the reason is posted), else 0.
#pragma once

#include "core/Workspace.h"
#include "graphics/Canvas.h"
#include "graphics/TileCodec.h"

#include <string>

namespace orvane {

/// Working storage of the graphics jobs; every operation fills it from scratch.
struct GraphicsStore {
    ChrBuffer chrBuffer{};
    TileCanvas tileCanvas;
};

/// The Go action for extraction: one bitmap per CHR page (up to the page limit), or the page
/// at the special address.
int GoClickExtract(Workspace &ws);
int GoClickExtract(Workspace &ws, GraphicsStore &gs);
/// Reads CHR page wPage (-1: the special address) and writes it as one bitmap file.
int procExtractGraphics(Workspace &ws, GraphicsStore &gs, int wPage);
/// The bitmap file of page wPage: output path, base name, page suffix, extension.
std::string bmpFileName(const Options &o, int wPage);

/// The Go action for insertion: checks the game and the bitmap, reads the bitmap and
/// overwrites the game's first CHR page with it.
int GoClickInsert(Workspace &ws);
int GoClickInsert(Workspace &ws, GraphicsStore &gs);
/// Reads the bitmap into tileCanvas as NES pixel values 0-3.
int procReadBmp(Workspace &ws, GraphicsStore &gs);
/// Encodes tileCanvas into chrBuffer and writes it over the game's first CHR page.
int procInsertGraphics(Workspace &ws, GraphicsStore &gs);

} // namespace orvane
