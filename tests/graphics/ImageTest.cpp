// PNG extraction, pictures of other programs read by their content with colours matched by
// value, and insertion into a chosen CHR page.
#include "graphics/BitmapFormat.h"
#include "graphics/Graphics.h"
#include "graphics/Palette.h"
#include "graphics/PngFormat.h"
#include "tests/graphics/GraphicsJob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using namespace orvane;
using namespace orvane::test;

namespace {

constexpr std::size_t kChr = 16 + 32768; // first CHR page of a two-PRG-page game

void writeBytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
std::string asText(const std::vector<std::uint8_t> &v) {
    return std::string(v.begin(), v.end());
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t> &v, std::size_t from,
                                std::size_t count) {
    if (v.size() < from + count) return {};
    return std::vector<std::uint8_t>(v.begin() + static_cast<long>(from),
                                     v.begin() + static_cast<long>(from + count));
}

// Every file of the job's folder with its bytes: a refusal must leave all of them alone.
std::map<std::string, std::vector<std::uint8_t>> folder(const GraphicsJob &job) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto &e : std::filesystem::directory_iterator(job.tmp.dir()))
        files[e.path().filename().string()] = readAll(e.path().string());
    return files;
}

bool haveImageMagick() {
    return std::system("command -v convert >/dev/null 2>&1") == 0;
}

int sh(const GraphicsJob &job, const std::string &cmd) {
    return std::system(("cd '" + job.tmp.dir() + "' && " + cmd + " >/dev/null 2>&1").c_str());
}

// A grid of colour indexes: `colour` everywhere except the top row of tile 0 in `first`.
TileCanvas flatGrid(std::uint8_t colour, std::uint8_t first) {
    TileCanvas grid;
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x)
            grid.set(x, y, y == 0 && x < 8 ? first : colour);
    return grid;
}

// The program's bitmap with its palette entries moved: slot i holds colour perm[i] and every
// pixel names the slot of its colour, so the picture is unchanged but the indexes are not.
std::string reorderedBitmap(const std::string &bmp, const int (&perm)[16]) {
    std::string out = bmp;
    int slotOf[16];
    for (int i = 0; i < 16; ++i) {
        slotOf[perm[i]] = i;
        out[54 + 4 * i] = static_cast<char>(kBmpColours[perm[i]].blue);
        out[55 + 4 * i] = static_cast<char>(kBmpColours[perm[i]].green);
        out[56 + 4 * i] = static_cast<char>(kBmpColours[perm[i]].red);
    }
    for (std::size_t i = 118; i < out.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(out[i]);
        out[i] = static_cast<char>(slotOf[b >> 4] << 4 | slotOf[b & 15]);
    }
    return out;
}

// A plain page bitmap with only the colours it uses in its palette (8 bits per pixel): the
// file an editor that compacts palettes saves.
std::string compactedBitmap(const TileCanvas &grid, const std::vector<int> &colours) {
    const int n = static_cast<int>(colours.size());
    std::string f(54 + 4 * n + 256 * 128, '\0');
    auto put32 = [&f](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            f[at + static_cast<std::size_t>(k)] = static_cast<char>(v >> (8 * k));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<std::uint32_t>(f.size()));
    put32(10, static_cast<std::uint32_t>(54 + 4 * n));
    put32(14, 40);
    put32(18, 256);
    put32(22, static_cast<std::uint32_t>(-128)); // top-down rows
    f[26] = 1;
    f[28] = 8;
    put32(46, static_cast<std::uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        const BmpColour &c =
            kBmpColours[static_cast<std::size_t>(colours[static_cast<std::size_t>(i)])];
        f[static_cast<std::size_t>(54 + 4 * i)] = static_cast<char>(c.blue);
        f[static_cast<std::size_t>(55 + 4 * i)] = static_cast<char>(c.green);
        f[static_cast<std::size_t>(56 + 4 * i)] = static_cast<char>(c.red);
    }
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            int slot = 0;
            while (colours[static_cast<std::size_t>(slot)] != grid.get(x, y))
                ++slot;
            f[static_cast<std::size_t>(54 + 4 * n + 256 * y + x)] = static_cast<char>(slot);
        }
    return f;
}

// The PNG with the checksum of its pixel data chunk spoilt and the data itself intact.
std::string withBadIdatChecksum(std::string png) {
    const std::size_t type = png.find("IDAT");
    const std::size_t length =
        static_cast<std::uint8_t>(png[type - 2]) << 8 | static_cast<std::uint8_t>(png[type - 1]);
    png[type + 4 + length] ^= 0x01;
    return png;
}

} // namespace

TEST(Image, PngExtractedGoesBackUnchanged) {
    for (int dividers : {0, 1}) {
        GraphicsJob job(patternGame(2, 2, 31));
        GraphicsStore gs;
        gs.choice.format = ImageFormat::Png;
        job.ws.options.valAddDivider = static_cast<std::int16_t>(dividers);
        const std::vector<std::uint8_t> before = job.game();
        ASSERT_EQ(GoClickExtract(job.ws, gs), 0);
        const std::vector<std::string> lines = job.lines();
        EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
                  (std::vector<std::string>{"Extracting Graphics, page  1", "Writing PNG...",
                                            "2 page(s) of graphics extracted successfully. "
                                            "Graphics extraction complete."}));
        EXPECT_TRUE(std::filesystem::exists(job.tmp.path("outp_00.png")));
        EXPECT_FALSE(std::filesystem::exists(job.tmp.path("outp_00.bmp")));

        gs.choice.insertPage = 1;
        job.ws.txtInBmpPathAndFln = job.tmp.path("outp_00.png"); // page 0 into page 1
        ASSERT_EQ(GoClickInsert(job.ws, gs), 0) << job.lastLine();
        EXPECT_EQ(job.lines()[job.lines().size() - 2],
                  dividers ? "Png with dividers. Reading..." : "Png without dividers. Reading...");
        EXPECT_EQ(slice(job.game(), kChr + 8192, 8192), patternPage(31));
        job.ws.txtInBmpPathAndFln = job.tmp.path("outp_01.png");
        ASSERT_EQ(GoClickInsert(job.ws, gs), 0) << job.lastLine();
        EXPECT_EQ(job.game(), before) << "dividers " << dividers;
    }
}

// The PNG shows the bitmap's picture: same size, dividers and colours, 4-bit indexed.
TEST(Image, PngIsTheBitmapsPicture) {
    std::vector<std::uint8_t> page(8192, 0);
    page[0] = 0x80; // tile 0, row 0: value 1 at the left, then 0
    page[8] = 0x01; // value 2 at the right
    GraphicsJob job(RomBuilder(2, 1).chr(0, 0, page));
    job.ws.options.valAddDivider = 1;
    GraphicsStore gs;
    gs.choice.format = ImageFormat::Png;
    ASSERT_EQ(GoClickExtract(job.ws, gs), 0);
    const std::vector<std::uint8_t> png = job.file("outp_00.png");
    ASSERT_TRUE(isPngSignature(png));
    RgbImage picture;
    std::string error;
    ASSERT_EQ(readPngImage(png, picture, error), PngRead::Ok) << error;
    ASSERT_EQ(picture.width, 287);
    ASSERT_EQ(picture.height, 143);
    EXPECT_EQ(picture.at(0, 0), 0xFF0000u); // value 1: colour 9, red
    EXPECT_EQ(picture.at(1, 0), 0xC0C0C0u); // value 0: colour 8, light grey
    EXPECT_EQ(picture.at(7, 0), 0xFFFF00u); // value 2: colour 11, yellow
    EXPECT_EQ(picture.at(8, 0), 0x800080u); // divider: colour 5, dark purple
    EXPECT_EQ(picture.at(3, 8), 0x800080u);
    EXPECT_EQ(picture.at(286, 142), 0xC0C0C0u);
    if (haveImageMagick()) {
        std::string out;
        FILE *p =
            popen(("identify -format '%[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig]' '" +
                   job.tmp.path("outp_00.png") + "'")
                      .c_str(),
                  "r");
        ASSERT_NE(p, nullptr);
        char buf[64] = {};
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
        EXPECT_EQ(out, "3 4"); // palette colour type, 4 bits per pixel
    }
}

TEST(Image, PngFileNamesFollowTheBitmapNames) {
    GraphicsJob job(RomBuilder(2, 2));
    job.ws.options.valDontAdd = 1;
    job.ws.options.bmpFileExt = "pic"; // the bitmap's extension, not the PNG's
    GraphicsStore gs;
    gs.choice.format = ImageFormat::Png;
    ASSERT_EQ(GoClickExtract(job.ws, gs), 0);
    EXPECT_TRUE(std::filesystem::exists(job.tmp.path("outp.png")));
    EXPECT_TRUE(std::filesystem::exists(job.tmp.path("outp_01.png")));
    job.ws.chkSpecialAddress = true;
    job.ws.options.valDontAdd = 0;
    ASSERT_EQ(GoClickExtract(job.ws, gs), 0);
    EXPECT_TRUE(std::filesystem::exists(job.tmp.path("outp_0-1.png")));
}

// Another program's palette order or size changes nothing: the colours are looked up by value.
TEST(Image, ReorderedAndCompactedPalettesInsertTheSameBytes) {
    const int reversed[16] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (int dividers : {0, 1}) {
        GraphicsJob job(RomBuilder(2, 1).chr(0, 0, patternPage(41)));
        job.ws.options.valAddDivider = static_cast<std::int16_t>(dividers);
        const std::vector<std::uint8_t> before = job.game();
        ASSERT_EQ(GoClickExtract(job.ws), 0);
        writeBytes(job.ws.txtInBmpPathAndFln,
                   reorderedBitmap(asText(job.file("outp_00.bmp")), reversed));
        job.patchGame(kChr, std::vector<std::uint8_t>(8192, 0x5A));
        EXPECT_EQ(GoClickInsert(job.ws), 0) << job.lastLine();
        EXPECT_EQ(job.game(), before) << "dividers " << dividers;
    }
    // The grid as drawn: colour 0 (NES 3) everywhere, the top row of tile 0 in colour 9 (NES 1).
    GraphicsJob job(RomBuilder(2, 1).chr(0, 0, patternPage(42)));
    writeBytes(job.ws.txtInBmpPathAndFln, compactedBitmap(flatGrid(0, 9), {9, 0}));
    EXPECT_EQ(GoClickInsert(job.ws), 0) << job.lastLine();
    std::vector<std::uint8_t> expected(8192, 0xFF);
    expected[8] = 0x00; // tile 0, row 0, high plane: value 1 has no high bit
    EXPECT_EQ(slice(job.game(), kChr, 8192), expected);
    EXPECT_EQ(job.lines().back(), "Complete");
}

// Two NES values given one colour: that colour comes back as the lower value, in every format.
TEST(Image, SharedColourComesBackAsTheLowerValue) {
    GraphicsJob job(RomBuilder(2, 1));
    job.ws.options.valClr2 = 9;
    GraphicsStore gs;
    writeBytes(job.ws.txtInBmpPathAndFln, compactedBitmap(flatGrid(8, 9), {8, 9}));
    ASSERT_EQ(GoClickInsert(job.ws, gs), 0) << job.lastLine();
    std::vector<std::uint8_t> expected(8192, 0);
    expected[0] = 0xFF;
    EXPECT_EQ(slice(job.game(), kChr, 8192), expected);
    job.ws.txtInBmpPathAndFln = job.tmp.path("flat.png");
    writeBytes(job.ws.txtInBmpPathAndFln, writePngImage(flatGrid(8, 9), false, 5));
    job.patchGame(kChr, std::vector<std::uint8_t>(8192, 0x33));
    ASSERT_EQ(GoClickInsert(job.ws, gs), 0) << job.lastLine();
    EXPECT_EQ(slice(job.game(), kChr, 8192), expected);
}

// Page 3 of a twelve-page game: exactly its 8192 bytes change, to the picture inserted.
TEST(Image, InsertIntoPageThreeOfTwelve) {
    GraphicsJob job(patternGame(2, 12, 100));
    const std::vector<std::uint8_t> before = job.game();
    ASSERT_EQ(GoClickExtract(job.ws), 0);
    job.ws.txtInBmpPathAndFln = job.tmp.path("outp_09.bmp");
    GraphicsStore gs;
    gs.choice.insertPage = 3;
    ASSERT_EQ(GoClickInsert(job.ws, gs), 0) << job.lastLine();
    const std::vector<std::uint8_t> after = job.game();
    ASSERT_EQ(after.size(), before.size());
    const std::size_t page3 = kChr + 3 * 8192;
    EXPECT_EQ(slice(after, 0, page3), slice(before, 0, page3));
    EXPECT_EQ(slice(after, page3, 8192), patternPage(109));
    EXPECT_EQ(slice(after, page3 + 8192, 8 * 8192), slice(before, page3 + 8192, 8 * 8192));
}

// A bitmap edited in ImageMagick (tile 0 painted red, the palette rewritten in its own order)
// and saved as an 8-bit PNG, a truecolour PNG, a palette bitmap and a 24-bit bitmap: each
// goes back with the bytes drawn.
TEST(Image, ImageMagickEditsGoBackAsDrawn) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick not installed";
    const char *saves[] = {"PNG8:e8.png", "PNG24:e24.png", "-type Palette BMP3:ep.bmp",
                           "-type TrueColor BMP3:e24.bmp", "-type TrueColor PNG48:e48.png"};
    for (int dividers : {0, 1})
        for (const char *save : saves) {
            GraphicsJob job(RomBuilder(2, 1).chr(0, 0, patternPage(51)));
            job.ws.options.valAddDivider = static_cast<std::int16_t>(dividers);
            const std::vector<std::uint8_t> before = job.game();
            ASSERT_EQ(GoClickExtract(job.ws), 0);
            const std::string s(save);
            ASSERT_EQ(
                sh(job,
                   "convert outp_00.bmp +antialias -fill '#FF0000' -draw 'rectangle 0,0 7,7' " + s),
                0)
                << save;
            job.ws.txtInBmpPathAndFln = job.tmp.path(s.substr(s.find(':') + 1));
            ASSERT_EQ(GoClickInsert(job.ws), 0) << save << ": " << job.lastLine();
            std::vector<std::uint8_t> expected = slice(before, kChr, 8192);
            for (int r = 0; r < 8; ++r) { // tile 0 all value 1 (red)
                expected[static_cast<std::size_t>(r)] = 0xFF;
                expected[static_cast<std::size_t>(r + 8)] = 0x00;
            }
            EXPECT_EQ(slice(job.game(), kChr, 8192), expected) << save << " dividers " << dividers;
            EXPECT_EQ(slice(job.game(), 0, kChr), slice(before, 0, kChr));
        }
}

// Every refusal names its reason and leaves every file of the folder byte for byte.
TEST(Image, RefusalsLeaveEveryFileAsItWas) {
    struct Case {
        const char *name;
        std::function<void(GraphicsJob &, GraphicsStore &)> setup;
        const char *line; // exact, or the start when it ends in "..."
    };
    const auto image = [](std::string bytes) {
        return [bytes](GraphicsJob &j, GraphicsStore &) {
            writeBytes(j.ws.txtInBmpPathAndFln, bytes);
        };
    };
    const std::string goodPng = writePngImage(flatGrid(8, 9), false, 5);
    // Colour 7 first at grid (9, 1), which with dividers is picture pixel (10, 1).
    TileCanvas odd = flatGrid(8, 9);
    odd.set(9, 1, 7);
    odd.set(200, 100, 7);
    std::string badData = goodPng;
    badData[badData.find("IDAT") + 10] ^= 0x40;
    const std::string badCrc = withBadIdatChecksum(goodPng);
    std::string wrongSizePng = goodPng;
    wrongSizePng[19] = static_cast<char>(255); // IHDR width 255, with its checksum fixed below
    {
        // CRC-32 of "IHDR" and its 13 data bytes.
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = 12; i < 29; ++i) {
            crc ^= static_cast<std::uint8_t>(wrongSizePng[i]);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        for (int k = 0; k < 4; ++k)
            wrongSizePng[static_cast<std::size_t>(29 + k)] = static_cast<char>(crc >> (24 - 8 * k));
    }
    const int reversed[16] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    std::string foreignCut = reorderedBitmap(writeBmpImage(flatGrid(8, 9), false, 5), reversed);
    foreignCut.resize(10000);
    std::string rle = reorderedBitmap(writeBmpImage(flatGrid(8, 9), false, 5), reversed);
    rle[30] = 2; // RLE4: not read

    const Case cases[] = {
        {"unknown colour, PNG", image(writePngImage(odd, false, 5)),
         "Attempt failed: Color $808080 at pixel (9, 1) is not a chosen color."},
        {"unknown colour, PNG with dividers", image(writePngImage(odd, true, 5)),
         "Attempt failed: Color $808080 at pixel (10, 1) is not a chosen color."},
        {"unknown colour, compacted bitmap", image(compactedBitmap(odd, {7, 8, 9})),
         "Attempt failed: Color $808080 at pixel (9, 1) is not a chosen color."},
        {"colour choice changed, PNG",
         [goodPng](GraphicsJob &j, GraphicsStore &) {
             writeBytes(j.ws.txtInBmpPathAndFln, goodPng);
             j.ws.options.valClr1 = 10;
         },
         "Attempt failed: Color $FF0000 at pixel (0, 0) is not a chosen color."},
        {"PNG of the wrong size", image(wrongSizePng),
         "Attempt failed: Bitmap not of the right size."},
        {"bitmap of the wrong size",
         [](GraphicsJob &j, GraphicsStore &) {
             std::string f = compactedBitmap(flatGrid(8, 9), {8, 9});
             f[18] = 1; // width 257
             writeBytes(j.ws.txtInBmpPathAndFln, f);
         },
         "Attempt failed: Bitmap not of the right size."},
        {"foreign bitmap cut short", image(foreignCut),
         "Attempt failed: Bitmap not of the right size."},
        {"compressed bitmap", image(rle), "Attempt failed: Not a recognized bitmap"},
        {"PNG cut short", image(goodPng.substr(0, goodPng.size() - 20)),
         "Attempt failed: Unreadable PNG image ..."},
        {"PNG signature only", image(goodPng.substr(0, 8)),
         "Attempt failed: Unreadable PNG image ..."},
        {"PNG with damaged pixel data", image(badData), "Attempt failed: Unreadable PNG image ..."},
        {"PNG with a bad checksum", image(badCrc), "Attempt failed: Unreadable PNG image ..."},
        {"page past the last",
         [goodPng](GraphicsJob &j, GraphicsStore &gs) {
             writeBytes(j.ws.txtInBmpPathAndFln, goodPng);
             gs.choice.insertPage = 2;
         },
         "Attempt failed: The game has no CHR page 2."},
        {"page 0 of a game without CHR",
         [goodPng](GraphicsJob &j, GraphicsStore &gs) {
             j.writeGame(RomBuilder(2, 0));
             writeBytes(j.ws.txtInBmpPathAndFln, goodPng);
             gs.choice.insertPage = 0;
         },
         "Attempt failed: The game has no CHR page 0."},
        {"page that lies past the end of the file",
         [goodPng](GraphicsJob &j, GraphicsStore &gs) {
             j.writeGame(RomBuilder(2, 2).truncateTo(kChr + 8000));
             writeBytes(j.ws.txtInBmpPathAndFln, goodPng);
             gs.choice.insertPage = 1;
         },
         "Nes game too small. No actions taken."},
    };
    for (const Case &c : cases) {
        GraphicsJob job(RomBuilder(2, 2).chr(0, 0, patternPage(61)).chr(1, 0, patternPage(62)));
        job.ws.txtInBmpPathAndFln = job.tmp.path("picture");
        GraphicsStore gs;
        c.setup(job, gs);
        const auto before = folder(job);
        EXPECT_EQ(GoClickInsert(job.ws, gs), 1) << c.name;
        const std::string want = c.line;
        if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0)
            EXPECT_EQ(job.lastLine().rfind(want.substr(0, want.size() - 3), 0), 0u)
                << c.name << ": " << job.lastLine();
        else
            EXPECT_EQ(job.lastLine(), want) << c.name;
        EXPECT_EQ(folder(job), before) << c.name;
    }
}

TEST(Image, BadChecksumIsNamed) {
    GraphicsJob job(RomBuilder(2, 1));
    writeBytes(job.ws.txtInBmpPathAndFln,
               withBadIdatChecksum(writePngImage(flatGrid(8, 9), false, 5)));
    EXPECT_EQ(GoClickInsert(job.ws), 1);
    EXPECT_EQ(job.lastLine(), "Attempt failed: Unreadable PNG image (IDAT: CRC error).");
}
