#include "graphics/TileCodec.h"
#include "tests/graphics/GraphicsJob.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(TileCodec, BinPixelTakesOnePlaneWithTheLeftPixelInBit7) {
    struct Case {
        int pix[8];
        int wPos;
        int expected;
    };
    const Case cases[] = {
        {{3, 0, 0, 0, 0, 0, 0, 1}, 1, 0x81}, {{3, 0, 0, 0, 0, 0, 0, 1}, 0, 0x80},
        {{1, 2, 3, 0, 1, 2, 3, 0}, 1, 0xAA}, {{1, 2, 3, 0, 1, 2, 3, 0}, 0, 0x66},
        {{1, 2, 3, 0, 1, 2, 3, 0}, 5, 0xAA}, // any non-zero selector is the low plane
        {{0, 0, 0, 0, 0, 0, 0, 0}, 1, 0x00}, {{3, 3, 3, 3, 3, 3, 3, 3}, 0, 0xFF},
    };
    for (const Case &c : cases) {
        const int *p = c.pix;
        EXPECT_EQ(binPixel(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], c.wPos), c.expected)
            << "row " << p[0] << p[1] << p[2] << p[3] << p[4] << p[5] << p[6] << p[7] << " plane "
            << c.wPos;
    }
}

TEST(TileCodec, PlanesGiveThePixelValue) {
    struct Case {
        std::uint8_t low, high;
        int value;
    };
    for (const Case c :
         {Case{0xFF, 0x00, 1}, Case{0x00, 0xFF, 2}, Case{0xFF, 0xFF, 3}, Case{0x00, 0x00, 0}}) {
        ChrBuffer page{};
        for (int r = 0; r < 8; ++r) {
            page[static_cast<std::size_t>(r)] = c.low;
            page[static_cast<std::size_t>(8 + r)] = c.high;
        }
        TileCanvas grid;
        decodeChrPage(page, grid);
        int wrong = 0, other = 0;
        for (int y = 0; y < kGridHeight; ++y)
            for (int x = 0; x < kGridWidth; ++x) {
                const bool inTile0 = x < 8 && y < 8;
                if (inTile0 && grid.get(x, y) != c.value) ++wrong;
                if (!inTile0 && grid.get(x, y) != 0) ++other;
            }
        EXPECT_EQ(wrong, 0) << "low " << int(c.low) << " high " << int(c.high);
        EXPECT_EQ(other, 0);
    }
}

TEST(TileCodec, Tile17OfTheSecondTableSitsAtColumn136Row8) {
    ChrBuffer page{};
    page[4368] = 0x80;         // low plane, row 0, leftmost pixel
    page[4368 + 8 + 7] = 0x01; // high plane, row 7, rightmost pixel
    TileCanvas grid;
    decodeChrPage(page, grid);
    EXPECT_EQ(grid.get(136, 8), 1);
    EXPECT_EQ(grid.get(143, 15), 2);
    int set = 0;
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x)
            set += grid.get(x, y) != 0;
    EXPECT_EQ(set, 2);

    // And the other way: a pixel drawn there lands in the same two bytes.
    TileCanvas drawn;
    drawn.set(137, 9, 3);
    ChrBuffer out{};
    out.fill(0x5A);
    encodeChrPage(drawn, out);
    EXPECT_EQ(out[4369], 0x40);
    EXPECT_EQ(out[4377], 0x40);
    int nonZero = 0;
    for (int i = 0; i < kChrPageBytes; ++i)
        nonZero += out[static_cast<std::size_t>(i)] != 0;
    EXPECT_EQ(nonZero, 2);
}

TEST(TileCodec, EncodeUndoesDecode) {
    const std::vector<std::uint8_t> bytes = test::patternPage(7);
    ChrBuffer page{};
    std::copy(bytes.begin(), bytes.end(), page.begin());
    TileCanvas grid;
    decodeChrPage(page, grid);
    ChrBuffer again{};
    encodeChrPage(grid, again);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), again.begin()));
}
