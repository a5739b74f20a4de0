#include "graphics/Graphics.h"
#include "tests/graphics/GraphicsJob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

using namespace orvane;
using namespace orvane::test;

namespace {

std::vector<std::uint8_t> bytesOf(std::initializer_list<int> list) {
    std::vector<std::uint8_t> v;
    for (int b : list)
        v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

bool allPixels(const std::vector<std::uint8_t> &bmp, std::uint8_t b) {
    if (bmp.size() != 16502) return false;
    for (std::size_t i = 118; i < bmp.size(); ++i)
        if (bmp[i] != b) return false;
    return true;
}

} // namespace

TEST(Extract, FileNames) {
    struct Case {
        int dontAdd;
        int page;
        const char *ext;
        const char *expected;
    };
    const Case cases[] = {
        {0, 0, "bmp", "/o/outp_00.bmp"},   {0, 9, "bmp", "/o/outp_09.bmp"},
        {0, 10, "bmp", "/o/outp_010.bmp"}, {0, 11, "bmp", "/o/outp_011.bmp"},
        {0, -1, "bmp", "/o/outp_0-1.bmp"}, {1, 0, "bmp", "/o/outp.bmp"},
        {1, 1, "bmp", "/o/outp_01.bmp"},   {1, -1, "bmp", "/o/outp.bmp"},
        {0, 0, "", "/o/outp_00"},
    };
    for (const Case &c : cases) {
        Options o;
        o.outPathText = "/o/";
        o.valDontAdd = static_cast<std::int16_t>(c.dontAdd);
        o.bmpFileExt = c.ext;
        EXPECT_EQ(bmpFileName(o, c.page), c.expected) << c.dontAdd << " " << c.page;
    }
}

TEST(Extract, TwoPagesGiveTwoBitmapsAndSixStatusLines) {
    GraphicsJob job(RomBuilder(2, 2).chr(1, 0, {0xFF}));
    std::ofstream(job.tmp.path("outp_00.bmp")) << std::string(30000, 'x'); // replaced whole
    EXPECT_EQ(GoClickExtract(job.ws), 0);
    EXPECT_EQ(job.lines(),
              (std::vector<std::string>{
                  "Extracting Graphics, page  0",
                  "Writing Bitmap...",
                  "1 page(s) of graphics extracted successfully.",
                  "Extracting Graphics, page  1",
                  "Writing Bitmap...",
                  "2 page(s) of graphics extracted successfully. Graphics extraction complete.",
              }));
    EXPECT_EQ(filesIn(job.tmp.dir()),
              (std::set<std::string>{"game.nes", "outp_00.bmp", "outp_01.bmp"}));
    // Default colours: value 0 is L. Gray (8), value 1 Red (9).
    EXPECT_TRUE(allPixels(job.file("outp_00.bmp"), 0x88));
    const std::vector<std::uint8_t> page1 = job.file("outp_01.bmp");
    ASSERT_EQ(page1.size(), 16502u);
    const std::vector<std::uint8_t> top = plainRow(page1, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(top.begin(), top.begin() + 5),
              bytesOf({0x99, 0x99, 0x99, 0x99, 0x88}));
    EXPECT_EQ(plainRow(page1, 1)[0], 0x88);
}

TEST(Extract, PageLimitAndNumbersFromTen) {
    struct Case {
        int limit;
        std::size_t bitmaps;
    };
    for (const Case c : {Case{0, 12}, Case{3, 3}, Case{15, 12}}) {
        GraphicsJob job(RomBuilder(1, 12));
        job.ws.options.bmpMaxPagesIndex = static_cast<std::int16_t>(c.limit);
        EXPECT_EQ(GoClickExtract(job.ws), 0);
        const std::set<std::string> names = filesIn(job.tmp.dir());
        EXPECT_EQ(names.size(), c.bitmaps + 1) << "limit " << c.limit;
        EXPECT_EQ(names.count("outp_02.bmp"), 1u);
        EXPECT_EQ(names.count("outp_011.bmp"), c.bitmaps == 12 ? 1u : 0u);
        EXPECT_EQ(names.count("outp_010.bmp"), c.bitmaps == 12 ? 1u : 0u);
    }
}

TEST(Extract, DividersAndColourChoice) {
    GraphicsJob job(RomBuilder(2, 1).chr(0, 0, {0xFF}).chr(0, 8, {0xFF}));
    job.ws.options.valAddDivider = 1;
    job.ws.options.valClrDivider = 2;
    job.ws.options.valClr3 = 13;
    EXPECT_EQ(GoClickExtract(job.ws), 0);
    const std::vector<std::uint8_t> bmp = job.file("outp_00.bmp");
    ASSERT_EQ(bmp.size(), 20710u);
    const std::size_t top = 118 + 144 * 142;
    EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin() + top, bmp.begin() + top + 6),
              bytesOf({0xDD, 0xDD, 0xDD, 0xDD, 0x28, 0x88}));
}

TEST(Extract, RefusalsWriteNothing) {
    {
        GraphicsJob job(RomBuilder(2, 0));
        EXPECT_EQ(GoClickExtract(job.ws), 1);
        EXPECT_EQ(job.lastLine(), "Graphics are embedded. Cannot extract.");
        EXPECT_EQ(filesIn(job.tmp.dir()).size(), 1u);
    }
    {
        GraphicsJob job(RomBuilder(2, 1).truncateTo(15));
        EXPECT_EQ(GoClickExtract(job.ws), 1);
        EXPECT_EQ(job.lastLine(), ".Nes file too small. No actions taken.");
    }
    {
        GraphicsJob job(RomBuilder(2, 1));
        job.ws.txtOutPath = job.ws.options.outPathText = job.tmp.path("missing/");
        EXPECT_EQ(GoClickExtract(job.ws), 1);
        EXPECT_EQ(job.lastLine(), "Attempt failed: Output directory not found.");
        EXPECT_EQ(filesIn(job.tmp.dir()).size(), 1u);
    }
}

TEST(Extract, ABitmapThatCannotBeWrittenIsARefusal) {
    GraphicsJob job(RomBuilder(2, 2));
    std::filesystem::create_directory(job.tmp.path("outp_00.bmp"));
    EXPECT_EQ(GoClickExtract(job.ws), 1);
    EXPECT_EQ(job.lines(),
              (std::vector<std::string>{"Extracting Graphics, page  0", "Writing Bitmap...",
                                        "Attempt failed: Cannot write the bitmap file."}));
    EXPECT_EQ(filesIn(job.tmp.dir()), (std::set<std::string>{"game.nes", "outp_00.bmp"}));
}

TEST(Extract, MissingBytesReadAsZeroNotAsTheLastPage) {
    // The header announces two CHR pages; the file holds one, all $FF (value 3, colour 0).
    RomBuilder rom(2, 2);
    rom.chr(0, 0, std::vector<std::uint8_t>(8192, 0xFF)).truncateTo(16 + 32768 + 8192);
    GraphicsJob job(rom);
    GraphicsStore gs;
    EXPECT_EQ(GoClickExtract(job.ws, gs), 0);
    EXPECT_TRUE(allPixels(job.file("outp_00.bmp"), 0x00));
    EXPECT_TRUE(allPixels(job.file("outp_01.bmp"), 0x88));

    // The special address of this file ($808F) lies 127 bytes into the CHR page, so the page
    // read there lacks its last 127 bytes: tiles 0-503 are $FF, the rest of the page zeros.
    job.ws.chkSpecialAddress = true;
    EXPECT_EQ(GoClickExtract(job.ws, gs), 0);
    EXPECT_EQ(job.lastLine(), "1 page(s) of graphics extracted successfully.");
    EXPECT_EQ(job.ws.status.line(1), "Writing Bitmap...");
    const std::vector<std::uint8_t> special = job.file("outp_0-1.bmp");
    ASSERT_EQ(special.size(), 16502u);
    EXPECT_EQ(plainRow(special, 0)[0], 0x00);    // tile 0
    EXPECT_EQ(plainRow(special, 120)[95], 0x00); // tile 503, still $FF
    EXPECT_EQ(plainRow(special, 120)[96],
              0x99); // tile 504 (table 2, row 15, column 8): low plane row 0
    EXPECT_EQ(plainRow(special, 121)[96], 0x88);
    EXPECT_EQ(plainRow(special, 127)[127], 0x88); // tile 511, bottom right
}

TEST(Extract, SpecialAddressWorksWithoutChrPages) {
    // The file ends at $808F: its last byte is the first page byte.
    GraphicsJob job(RomBuilder(2, 0).truncateTo(0x808F + 1));
    job.patchGame(0x808F, {0xFF});
    job.ws.options.valDontAdd = 1;
    job.ws.chkSpecialAddress = true;
    EXPECT_EQ(GoClickExtract(job.ws), 0);
    const std::vector<std::uint8_t> bmp = job.file("outp.bmp");
    ASSERT_EQ(bmp.size(), 16502u);
    EXPECT_EQ(plainRow(bmp, 0)[3], 0x99);
    EXPECT_EQ(plainRow(bmp, 0)[4], 0x88);
}

TEST(Extract, TrainerIsSkipped) {
    GraphicsJob job(RomBuilder(2, 1).trainer().chr(0, 0, {0xFF}).chr(0, 127, {0xFF}));
    EXPECT_EQ(GoClickExtract(job.ws), 0);
    EXPECT_EQ(plainRow(job.file("outp_00.bmp"), 0)[0], 0x99);
    EXPECT_EQ(plainRow(job.file("outp_00.bmp"), 1)[0], 0x88);
    job.ws.chkSpecialAddress = true;
    EXPECT_EQ(GoClickExtract(job.ws), 0);
    EXPECT_EQ(plainRow(job.file("outp_0-1.bmp"), 0)[0], 0x99);
    EXPECT_EQ(plainRow(job.file("outp_0-1.bmp"), 1)[0], 0x88);
}

// An outside image library reads the bitmaps with their size and colours.
TEST(Extract, IdentifyReadsTheBitmaps) {
    if (std::system("command -v identify >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick identify not installed";
    GraphicsJob job(RomBuilder(2, 1).chr(0, 0, {0xFF}));
    ASSERT_EQ(GoClickExtract(job.ws), 0);
    job.ws.options.valAddDivider = 1;
    job.ws.options.bmpFileName = "div";
    ASSERT_EQ(GoClickExtract(job.ws), 0);
    const std::string out = job.tmp.path("identify.txt");
    const std::string fmt = "'%w %h %[pixel:p{0,0}] %[pixel:p{0,1}] %[pixel:p{8,0}]\\n'";
    const std::string cmd = "identify -format " + fmt + " '" + job.tmp.path("outp_00.bmp") + "' '" +
                            job.tmp.path("div_00.bmp") + "' > '" + out + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readText(out);
    EXPECT_EQ(readText(out), "256 128 srgb(255,0,0) srgb(192,192,192) srgb(192,192,192)\n"
                             "287 143 srgb(255,0,0) srgb(192,192,192) srgb(128,0,128)\n");
}
