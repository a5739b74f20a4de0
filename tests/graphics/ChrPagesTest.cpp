// The pages the viewer shows: what it reads from a game file and how it names a tile.
#include "graphics/ChrPages.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(ChrPages, EveryPageTheFileHolds) {
    TempDir tmp;
    // Page 1, tile 17 of the second table, row 0: value 3 in its leftmost pixel.
    const std::string game = RomBuilder(1, 3)
                                 .trainer()
                                 .chr(1, 4096 + 16 * 17, {0x80})
                                 .chr(1, 4096 + 16 * 17 + 8, {0x80})
                                 .truncateTo(16 + 512 + 16384 + 2 * 8192)
                                 .write(tmp.path("g.nes"));
    const ChrPageSet set = loadChrPages(game);
    ASSERT_EQ(set.pages.size(), 2u); // the third page lies past the end of the file
    EXPECT_EQ(set.pages[0].fileOffset, 16 + 512 + 16384);
    EXPECT_EQ(set.pages[1].number, 1);
    EXPECT_EQ(set.pages[1].fileOffset, 16 + 512 + 16384 + 8192);
    const ChrPage &p = set.pages[1];
    EXPECT_EQ(p.nes[8 * 256 + 136], 3); // grid (136, 8)
    EXPECT_EQ(p.nes[8 * 256 + 137], 0);
    Options o;
    EXPECT_EQ(retViewColour(p, o, 136, 8), o.valClr3);
    o.valClr3 = 12;
    EXPECT_EQ(retViewColour(p, o, 136, 8), 12);
    EXPECT_EQ(retTileDescription(p, 143, 15), "Page 1, tile $111, file offset $007320");
    EXPECT_EQ(retTileDescription(set.pages[0], 0, 0), "Page 0, tile $000, file offset $004210");
}

TEST(ChrPages, GamesWithoutChrPages) {
    TempDir tmp;
    // Four PRG pages reach past the special address; its page is shown.
    const ChrPageSet big = loadChrPages(RomBuilder(4, 0).write(tmp.path("big.nes")));
    ASSERT_EQ(big.pages.size(), 1u);
    EXPECT_EQ(big.pages[0].number, -1);
    EXPECT_EQ(big.pages[0].fileOffset, 0x808F);
    EXPECT_EQ(retTileDescription(big.pages[0], 8, 0),
              "Special address, tile $001, file offset $00809F");

    const ChrPageSet small = loadChrPages(RomBuilder(2, 0).write(tmp.path("small.nes")));
    EXPECT_TRUE(small.pages.empty());
    EXPECT_EQ(small.message, "Nothing to show: the game has no CHR pages.");
    EXPECT_EQ(loadChrPages(tmp.path("missing.nes")).message, "Nothing to show: no game file.");
}
