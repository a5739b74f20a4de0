#include "graphics/BitmapFormat.h"
#include "graphics/Graphics.h"
#include "tests/graphics/GraphicsJob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace orvane;
using namespace orvane::test;

namespace {

void writeBytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t> &v, std::size_t from,
                                std::size_t count) {
    if (v.size() < from + count) return {};
    return std::vector<std::uint8_t>(v.begin() + static_cast<long>(from),
                                     v.begin() + static_cast<long>(from + count));
}

// A plain bitmap whose every pixel is `colour`, except the top row of tile 0 in `first`.
std::string flatBitmap(std::uint8_t colour, std::uint8_t first) {
    TileCanvas grid;
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x)
            grid.set(x, y, y == 0 && x < 8 ? first : colour);
    return writeBmpImage(grid, false, 5);
}

} // namespace

TEST(Insert, ExtractedPageZeroGoesBackUnchanged) {
    for (int dividers : {0, 1}) {
        RomBuilder rom(2, 2);
        rom.chr(0, 0, patternPage(1))
            .chr(1, 0, patternPage(2))
            .fillPrg(0x4C)
            .vectors(0x8000, 0x8003, 0x8006);
        GraphicsJob job(rom);
        job.ws.options.valAddDivider = static_cast<std::int16_t>(dividers);
        job.ws.options.valClr0 = 3; // any four distinct colours
        job.ws.options.valClr3 = 12;
        const std::vector<std::uint8_t> before = job.game();
        ASSERT_EQ(GoClickExtract(job.ws), 0);
        EXPECT_EQ(GoClickInsert(job.ws), 0);
        EXPECT_EQ(job.game(), before) << "dividers " << dividers;
        EXPECT_EQ(job.lines().back(), "Complete");
        const std::vector<std::string> lines = job.lines();
        EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
                  (std::vector<std::string>{"Checking directories and files", "Reading",
                                            dividers ? "Bmp with dividers. Reading..."
                                                     : "Bmp without dividers. Reading...",
                                            "Complete"}));
    }
}

TEST(Insert, PageThreeReplacesPageZeroOnly) {
    GraphicsJob job(patternGame(1, 4, 10));
    const std::vector<std::uint8_t> before = job.game();
    ASSERT_EQ(GoClickExtract(job.ws), 0);
    job.ws.txtInBmpPathAndFln = job.tmp.path("outp_03.bmp");
    EXPECT_EQ(GoClickInsert(job.ws), 0);
    const std::vector<std::uint8_t> after = job.game();
    const std::size_t chr = 16 + 16384;
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(slice(after, 0, chr), slice(before, 0, chr));
    EXPECT_EQ(slice(after, chr, 8192), patternPage(13));
    EXPECT_EQ(slice(after, chr + 8192, 3 * 8192), slice(before, chr + 8192, 3 * 8192));
}

TEST(Insert, ColoursMapBackByIndexToTheFirstMatch) {
    GraphicsJob job(RomBuilder(2, 1).chr(0, 0, std::vector<std::uint8_t>(8192, 0xAB)));
    job.ws.options.valClr2 = 9; // colour 9 now stands for both 1 and 2
    std::string bmp = flatBitmap(8, 9);
    writeBytes(job.ws.txtInBmpPathAndFln, bmp);
    EXPECT_EQ(GoClickInsert(job.ws), 0);
    std::vector<std::uint8_t> expected(8192, 0);
    expected[0] = 0xFF; // tile 0, row 0: value 1 in the low plane only
    EXPECT_EQ(slice(job.game(), 16 + 32768, 8192), expected);

    // Another program's palette is no longer ignored: its colours are what is matched.
    for (std::size_t i = 54; i < 118; ++i)
        bmp[i] = '\x77';
    writeBytes(job.ws.txtInBmpPathAndFln, bmp);
    EXPECT_EQ(GoClickInsert(job.ws), 1);
    EXPECT_EQ(job.lastLine(),
              "Attempt failed: Color $777777 at pixel (0, 0) is not a chosen color.");
    EXPECT_EQ(slice(job.game(), 16 + 32768, 8192), expected);
}

TEST(Insert, GameWithoutChrPagesGrowsByOnePage) {
    GraphicsJob job(RomBuilder(1, 0));
    writeBytes(job.ws.txtInBmpPathAndFln, flatBitmap(8, 0));
    EXPECT_EQ(GoClickInsert(job.ws), 0);
    const std::vector<std::uint8_t> after = job.game();
    ASSERT_EQ(after.size(), 16u + 16384 + 8192);
    EXPECT_EQ(after[5], 0);             // the header still counts no CHR pages
    EXPECT_EQ(after[16 + 16384], 0xFF); // value 3 (colour 0): both planes
    EXPECT_EQ(after[16 + 16384 + 8], 0xFF);
    EXPECT_EQ(after[16 + 16384 + 1], 0x00);
}

TEST(Insert, TrainerIsSkipped) {
    GraphicsJob job(RomBuilder(1, 1).trainer());
    const std::vector<std::uint8_t> before = job.game();
    writeBytes(job.ws.txtInBmpPathAndFln, flatBitmap(8, 9));
    EXPECT_EQ(GoClickInsert(job.ws), 0);
    const std::vector<std::uint8_t> after = job.game();
    const std::size_t chr = 16 + 512 + 16384;
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(slice(after, 0, chr), slice(before, 0, chr));
    EXPECT_EQ(after[chr], 0xFF);
}

// Every refusal posts its reason and leaves the game file exactly as it was.
TEST(Insert, RefusalsLeaveTheGameUntouched) {
    struct Case {
        const char *name;
        std::function<void(GraphicsJob &)> setup;
        const char *line;
    };
    const auto bitmap = [](std::string bytes) {
        return [bytes](GraphicsJob &j) { writeBytes(j.ws.txtInBmpPathAndFln, bytes); };
    };
    std::string notBm = flatBitmap(8, 8);
    notBm[0] = 'P';
    std::string oddSize = flatBitmap(8, 8);
    oddSize[2] = '\x77';
    std::string shortPlain = flatBitmap(8, 8).substr(0, 1000);
    std::string shortDivided = flatBitmap(8, 8);
    shortDivided[2] = '\xE6';
    shortDivided[3] = '\x50';
    const Case cases[] = {
        {"output folder missing", [](GraphicsJob &j) { j.ws.txtOutPath = j.tmp.path("missing/"); },
         "Attempt failed: Output directory not found."},
        {"game missing", [](GraphicsJob &j) { std::filesystem::remove(j.ws.txtInPathAndFln); },
         "Attempt failed: NES game not found."},
        {"game empty", [](GraphicsJob &j) { writeBytes(j.ws.txtInPathAndFln, ""); },
         "Attempt failed: NES game not found."},
        {"bitmap missing", [](GraphicsJob &j) { std::filesystem::remove(j.ws.txtInBmpPathAndFln); },
         "Attempt failed: Bitmap not found."},
        {"bitmap empty", bitmap(""), "Attempt failed: Bitmap not found."},
        {"game under 50 bytes",
         [](GraphicsJob &j) { j.writeGame(RomBuilder(1, 1).truncateTo(49)); },
         "Nes game too small. No actions taken."},
        {"game shorter than its PRG",
         [](GraphicsJob &j) { j.writeGame(RomBuilder(2, 1).truncateTo(16 + 32767)); },
         "Nes game too small. No actions taken."},
        {"trainer game shorter than its PRG",
         [](GraphicsJob &j) { j.writeGame(RomBuilder(1, 0).trainer().truncateTo(16 + 16384)); },
         "Nes game too small. No actions taken."},
        {"bitmap under 256 bytes", bitmap(flatBitmap(8, 8).substr(0, 255)),
         "Bitmap too small. No actions taken."},
        {"not BM", bitmap(notBm), "Attempt failed: Not a recognized bitmap"},
        {"size field of neither kind", bitmap(oddSize),
         "Attempt failed: Bitmap not of the right size."},
        {"plain size field, file cut short", bitmap(shortPlain),
         "Attempt failed: Bitmap not of the right size."},
        {"divided size field, plain-sized file", bitmap(shortDivided),
         "Attempt failed: Bitmap not of the right size."},
        {"colour not chosen", bitmap(flatBitmap(8, 7)),
         "Process aborted: Input bitmap contained an unrecognized color."},
        {"colour choice changed", [](GraphicsJob &j) { j.ws.options.valClr0 = 15; },
         "Process aborted: Input bitmap contained an unrecognized color."},
    };
    for (const Case &c : cases) {
        GraphicsJob job(RomBuilder(1, 1).chr(0, 0, patternPage(5)));
        writeBytes(job.ws.txtInBmpPathAndFln, flatBitmap(8, 9));
        c.setup(job);
        const bool gameThere = std::filesystem::exists(job.ws.txtInPathAndFln);
        const std::vector<std::uint8_t> before = job.game();
        EXPECT_EQ(GoClickInsert(job.ws), 1) << c.name;
        EXPECT_EQ(job.lastLine(), c.line) << c.name;
        EXPECT_EQ(std::filesystem::exists(job.ws.txtInPathAndFln), gameThere) << c.name;
        EXPECT_EQ(job.game(), before) << c.name;
        EXPECT_NE(job.lastLine(), "Complete");
    }
}

TEST(Insert, MissingFoldersAreNamedOnOneLine) {
    GraphicsJob job;
    job.ws.txtInPathAndFln = job.tmp.path("nowhere/game.nes");
    job.ws.txtOutPath = job.tmp.path("missing/");
    EXPECT_EQ(GoClickInsert(job.ws), 1);
    EXPECT_EQ(job.lines(),
              (std::vector<std::string>{
                  "Checking directories and files",
                  "Attempt failed: Input directory not found. Output directory not found."}));
    EXPECT_FALSE(std::filesystem::exists(job.tmp.path("nowhere")));
}

// A bitmap edited in an outside editor (ImageMagick: every tile moved down one tile row) and
// saved as a 4-bit bitmap of the same size is read back.
TEST(Insert, BitmapEditedByImageMagickIsReadBack) {
    if (std::system("command -v mogrify >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick mogrify not installed";
    GraphicsJob job(RomBuilder(2, 1).chr(0, 0, patternPage(21)));
    const std::vector<std::uint8_t> before = job.game();
    ASSERT_EQ(GoClickExtract(job.ws), 0);
    const std::string cmd =
        "cd '" + job.tmp.dir() + "' && mogrify -roll +0+8 -type Palette -format bmp3 outp_00.bmp";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    job.ws.txtInBmpPathAndFln = job.tmp.path("outp_00.bmp3");
    EXPECT_EQ(GoClickInsert(job.ws), 0) << job.lastLine();
    const std::vector<std::uint8_t> after = job.game();
    ASSERT_EQ(after.size(), before.size());
    const std::size_t chr = 16 + 32768;
    int moved = 0;
    for (std::size_t h = 0; h < 2; ++h)
        for (std::size_t row = 0; row < 16; ++row)
            for (std::size_t i = 0; i < 256; ++i)
                moved += after[chr + 4096 * h + 256 * ((row + 1) % 16) + i] ==
                         before[chr + 4096 * h + 256 * row + i];
    EXPECT_EQ(moved, 8192);
    EXPECT_EQ(slice(after, 0, chr), slice(before, 0, chr));
}
