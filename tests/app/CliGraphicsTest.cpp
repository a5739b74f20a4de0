#include "app/Cli.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using orvane::test::CliRun;
using orvane::test::filesIn;
using orvane::test::RomBuilder;
using orvane::test::runCli;
using orvane::test::TempDir;

namespace {} // namespace

TEST(CliGraphics, Extract) {
    TempDir tmp;
    const std::string game = RomBuilder(2, 2).write(tmp.path("g.nes"));
    const std::string out = tmp.path("out/");
    std::filesystem::create_directory(out);
    std::string printed;

    EXPECT_EQ(runCli({"extract", game, "--out-dir", out}, printed), 0);
    EXPECT_EQ(printed,
              "Extracting Graphics, page  0\n"
              "Writing Bitmap...\n"
              "1 page(s) of graphics extracted successfully.\n"
              "Extracting Graphics, page  1\n"
              "Writing Bitmap...\n"
              "2 page(s) of graphics extracted successfully. Graphics extraction complete.\n");
    EXPECT_EQ(filesIn(out), (std::set<std::string>{"g_00.bmp", "g_01.bmp"}));
    EXPECT_EQ(std::filesystem::file_size(out + "g_00.bmp"), 16502u);

    std::filesystem::remove_all(out);
    std::filesystem::create_directory(out);
    EXPECT_EQ(runCli({"extract", game, "--out-dir", out, "--pages", "1", "--set", "valDontAdd=1",
                      "--set", "valAddDivider=1"},
                     printed),
              0);
    EXPECT_EQ(filesIn(out), (std::set<std::string>{"g.bmp"}));
    EXPECT_EQ(std::filesystem::file_size(out + "g.bmp"), 20710u);

    // Without --out-dir the bitmaps go beside the game.
    EXPECT_EQ(runCli({"extract", game, "--special-address"}, printed), 0);
    EXPECT_EQ(printed, "Writing Bitmap...\n1 page(s) of graphics extracted successfully.\n");
    EXPECT_TRUE(std::filesystem::exists(tmp.path("g_0-1.bmp")));

    const std::string embedded = RomBuilder(2, 0).write(tmp.path("e.nes"));
    EXPECT_EQ(runCli({"extract", embedded}, printed), 1);
    EXPECT_EQ(printed, "Graphics are embedded. Cannot extract.\n");
    EXPECT_EQ(runCli({"extract", game, "--out-dir", tmp.path("missing/")}, printed), 1);
    EXPECT_EQ(printed, "Attempt failed: Output directory not found.\n");
}

TEST(CliGraphics, Insert) {
    TempDir tmp;
    std::vector<std::uint8_t> page(8192);
    for (std::size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<std::uint8_t>(i * 37 + i / 256);
    const std::string game = RomBuilder(1, 1).chr(0, 0, page).write(tmp.path("g.nes"));
    const std::vector<std::uint8_t> before = orvane::test::readAll(game);
    std::string printed;
    ASSERT_EQ(runCli({"extract", game}, printed), 0);

    EXPECT_EQ(runCli({"insert", game, tmp.path("g_00.bmp")}, printed), 0);
    EXPECT_EQ(
        printed,
        "Checking directories and files\nReading\nBmp without dividers. Reading...\nComplete\n");
    EXPECT_EQ(orvane::test::readAll(game), before);

    EXPECT_EQ(runCli({"insert", game, tmp.path("g_00.bmp"), "--set", "valClr0=15"}, printed), 1);
    EXPECT_EQ(printed, "Checking directories and files\nReading\nBmp without dividers. Reading...\n"
                       "Process aborted: Input bitmap contained an unrecognized color.\n");
    EXPECT_EQ(runCli({"insert", game, tmp.path("none.bmp")}, printed), 1);
    EXPECT_EQ(printed, "Checking directories and files\nAttempt failed: Bitmap not found.\n");
    EXPECT_EQ(orvane::test::readAll(game), before);
}

TEST(CliGraphics, PngAndChosenPage) {
    TempDir tmp;
    std::vector<std::uint8_t> page0(8192, 0x00), page1(8192);
    for (std::size_t i = 0; i < page1.size(); ++i)
        page1[i] = static_cast<std::uint8_t>(i * 13 + 7);
    const std::string game =
        RomBuilder(1, 2).chr(0, 0, page0).chr(1, 0, page1).write(tmp.path("g.nes"));
    std::string printed;

    EXPECT_EQ(runCli({"extract", game, "--format", "png"}, printed), 0);
    EXPECT_EQ(printed,
              "Extracting Graphics, page  0\nWriting PNG...\n"
              "1 page(s) of graphics extracted successfully.\n"
              "Extracting Graphics, page  1\nWriting PNG...\n"
              "2 page(s) of graphics extracted successfully. Graphics extraction complete.\n");
    EXPECT_EQ(filesIn(tmp.dir()), (std::set<std::string>{"g.nes", "g_00.png", "g_01.png"}));

    // Page 1's picture into page 0: the game's first page now holds page 1's bytes.
    EXPECT_EQ(runCli({"insert", game, tmp.path("g_01.png"), "--page", "0"}, printed), 0);
    EXPECT_EQ(printed, "Checking directories and files\nReading\nPng without dividers. Reading...\n"
                       "Complete\n");
    std::vector<std::uint8_t> game1 = orvane::test::readAll(game);
    EXPECT_EQ(
        std::vector<std::uint8_t>(game1.begin() + 16 + 16384, game1.begin() + 16 + 16384 + 8192),
        page1);

    EXPECT_EQ(runCli({"insert", game, tmp.path("g_00.png"), "--page", "2"}, printed), 1);
    EXPECT_EQ(printed,
              "Checking directories and files\nAttempt failed: The game has no CHR page 2.\n");
    EXPECT_EQ(orvane::test::readAll(game), game1);

    const CliRun badFormat = runCli({"extract", game, "--format", "gif"});
    EXPECT_EQ(badFormat.rc, 2);
    EXPECT_EQ(badFormat.out, "");
    EXPECT_EQ(runCli({"insert", game, tmp.path("g_00.png"), "--page", "-1"}).rc, 2);
    EXPECT_EQ(orvane::test::readAll(game), game1);
}

TEST(CliGraphics, EveryPageWrittenIsNamed) {
    // Past the sixteenth page too: 20 pages, and the 255 a one-byte header can state.
    for (const int pages : {1, 16, 17, 20, 255}) {
        SCOPED_TRACE(pages);
        TempDir tmp;
        const std::string game = RomBuilder(1, pages).write(tmp.path("g.nes"));
        const CliRun r = runCli({"extract", game});
        ASSERT_EQ(r.rc, 0) << r.out;
        std::multiset<std::string> expected, named;
        for (int page = 0; page < pages; ++page) {
            // The page number follows "_0" as it is: g_00, g_09, g_010, g_0254.
            const std::string path = tmp.path("g_0" + std::to_string(page) + ".bmp");
            EXPECT_TRUE(std::filesystem::exists(path)) << path;
            expected.insert("Wrote " + path);
        }
        std::istringstream lines(r.err);
        for (std::string line; std::getline(lines, line);)
            named.insert(line);
        EXPECT_EQ(named, expected);
    }
}

TEST(CliGraphics, WroteLinesFollowTheJobsOwnWrites) {
    // Named as the job wrote them, page by page (g_010.bmp after g_09.bmp, not after g_01.bmp),
    // and only what it wrote: with a page limit the older images beside it are not named.
    TempDir tmp;
    const std::string game = RomBuilder(1, 12).write(tmp.path("g.nes"));
    CliRun r = runCli({"extract", game});
    ASSERT_EQ(r.rc, 0) << r.out;
    std::string wrote;
    for (int page = 0; page < 12; ++page)
        wrote += "Wrote " + tmp.path("g_0" + std::to_string(page) + ".bmp") + "\n";
    EXPECT_EQ(r.err, wrote);

    r = runCli({"extract", game, "--pages", "2"});
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.err, "Wrote " + tmp.path("g_00.bmp") + "\nWrote " + tmp.path("g_01.bmp") + "\n");
}
