#include "graphics/PngFormat.h"

#include "graphics/BitmapFormat.h"
#include "graphics/ColourMatch.h"
#include "graphics/Palette.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace orvane {

namespace {

constexpr png_uint_32 kPixelsPerMetre = 3780; // as the bitmap's resolution fields

// libpng reports through these; the jump leaves its frames, which hold no C++ objects.
struct Io {
    const std::uint8_t *data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    std::string *out = nullptr;
    char error[160] = {};
};

void onError(png_structp png, png_const_charp msg) {
    auto *io = static_cast<Io *>(png_get_error_ptr(png));
    std::snprintf(io->error, sizeof io->error, "%s", msg ? msg : "");
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readData(png_structp png, png_bytep out, png_size_t count) {
    auto *io = static_cast<Io *>(png_get_io_ptr(png));
    if (count > io->size - io->pos) png_error(png, "Cut short");
    std::memcpy(out, io->data + io->pos, count);
    io->pos += count;
}

void writeData(png_structp png, png_bytep data, png_size_t count) {
    auto *io = static_cast<Io *>(png_get_io_ptr(png));
    io->out->append(reinterpret_cast<const char *>(data), count);
}

void flushData(png_structp) {}

} // namespace

bool isPngSignature(const std::vector<std::uint8_t> &file) {
    return file.size() >= 8 && png_sig_cmp(file.data(), 0, 8) == 0;
}

std::string writePngImage(const TileCanvas &colours, bool dividers, int dividerColour) {
    const BmpLayout l = bmpLayout(dividers);
    std::vector<std::uint8_t> rows = packPageRows(colours, dividers, dividerColour);
    std::vector<png_bytep> rowPointers(static_cast<std::size_t>(l.height));
    for (int y = 0; y < l.height; ++y)
        rowPointers[static_cast<std::size_t>(y)] = rows.data() + l.rowBytes * y;
    png_color palette[16];
    for (std::size_t i = 0; i < kBmpColours.size(); ++i)
        palette[i] = {kBmpColours[i].red, kBmpColours[i].green, kBmpColours[i].blue};

    std::string out;
    Io io;
    io.out = &out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &io, onError, onWarning);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &io, writeData, flushData);
    png_set_IHDR(png, info, static_cast<png_uint_32>(l.width), static_cast<png_uint_32>(l.height),
                 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, 16);
    png_set_pHYs(png, info, kPixelsPerMetre, kPixelsPerMetre, PNG_RESOLUTION_METER);
    png_set_rows(png, info, rowPointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

PngRead readPngImage(const std::vector<std::uint8_t> &file, RgbImage &picture, std::string &error) {
    // Everything the decoding needs is made before the jump point: a longjmp must not skip a
    // destructor, and no page picture is larger than the divided one.
    const BmpLayout largest = bmpLayout(true);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(largest.width) * 3 *
                                     static_cast<std::size_t>(largest.height));
    std::vector<png_bytep> rowPointers(static_cast<std::size_t>(largest.height));
    Io io;
    io.data = file.data();
    io.size = file.size();
    volatile PngRead result = PngRead::Unreadable;
    volatile png_uint_32 width = 0, height = 0;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &io, onError, onWarning);
    if (!png) {
        error = "out of memory";
        return PngRead::Unreadable;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = io.error;
        return PngRead::Unreadable;
    }
    png_set_read_fn(png, &io, readData);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    if (width > 1000 || height > 1000 || !(isPlainPageSize(w, h) || isDividedPageSize(w, h))) {
        result = PngRead::WrongSize;
    } else {
        // Every colour type comes out as 8-bit red, green, blue.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 3)
            png_error(png, "Unexpected pixel layout");
        for (int y = 0; y < h; ++y)
            rowPointers[static_cast<std::size_t>(y)] =
                pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3;
        png_read_image(png, rowPointers.data());
        png_read_end(png, nullptr); // the checksums of what follows the pixels, and the end
        result = PngRead::Ok;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (result != PngRead::Ok) return result;

    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.px.resize(static_cast<std::size_t>(picture.width) *
                      static_cast<std::size_t>(picture.height));
    for (std::size_t i = 0; i < picture.px.size(); ++i)
        picture.px[i] = rgbOf(pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]);
    return PngRead::Ok;
}

} // namespace orvane
