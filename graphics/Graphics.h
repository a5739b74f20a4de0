// The graphics jobs: CHR pages of the game to 16-colour bitmaps (or PNG files) and a picture
// back into the game's first CHR page (or a chosen one). Each job returns 1 when it was refused
// (the reason is posted), else 0.
#pragma once

#include "core/Workspace.h"
#include "graphics/Canvas.h"
#include "graphics/TileCodec.h"

#include <string>

namespace orvane {

enum class ImageFormat { Bmp, Png };

/// The graphics choices added after the first release; their defaults are the plain jobs.
struct ImageChoice {
    ImageFormat format = ImageFormat::Bmp; // extraction writes bitmaps or PNG files
    int insertPage = -1; // CHR page the insertion writes; -1: the first, without a page check
    // The window's "Output NES File": when it names another file than the game, the insertion
    // writes the game with the new page there and leaves the game alone; "" changes the game.
    std::string outputGame;
};

/// Working storage of the graphics jobs, which every operation fills from scratch, and the
/// choices that steer them.
struct GraphicsStore {
    ChrBuffer chrBuffer{};
    TileCanvas tileCanvas;
    ImageChoice choice;
};

/// The Go action for extraction: one bitmap per CHR page (up to the page limit), or the page
/// at the special address.
int GoClickExtract(Workspace &ws);
int GoClickExtract(Workspace &ws, GraphicsStore &gs);
/// Reads CHR page wPage (-1: the special address) and writes it as one bitmap file.
int procExtractGraphics(Workspace &ws, GraphicsStore &gs, int wPage);
/// File offset of the page read with "Special Address for Graphics".
long long specialAddressOffset(const Game &g);
/// The bitmap file of page wPage: output path, base name, page suffix, extension.
std::string bmpFileName(const Options &o, int wPage);
/// The same name with the extension of the chosen format ("png" for PNG files).
std::string imageFileName(const Options &o, int wPage, ImageFormat format);

/// The Go action for insertion: checks the game and the bitmap, reads the bitmap and
/// overwrites the game's first CHR page with it.
int GoClickInsert(Workspace &ws);
int GoClickInsert(Workspace &ws, GraphicsStore &gs);
/// Reads the bitmap (or PNG, by its content) into tileCanvas as NES pixel values 0-3.
int procReadBmp(Workspace &ws, GraphicsStore &gs);
/// Encodes tileCanvas into chrBuffer and writes it over the game's first CHR page (or the
/// chosen one).
int procInsertGraphics(Workspace &ws, GraphicsStore &gs);

} // namespace orvane
