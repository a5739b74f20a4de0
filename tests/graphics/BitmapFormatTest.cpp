#include "graphics/BitmapFormat.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

std::uint32_t le(const std::string &s, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int k = size - 1; k >= 0; --k)
        v = v << 8 | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(k)]);
    return v;
}

TileCanvas filled(std::uint8_t colour) {
    TileCanvas c;
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x)
            c.set(x, y, colour);
    return c;
}

std::uint8_t at(const std::string &file, std::size_t offset) {
    return static_cast<std::uint8_t>(file[offset]);
}

} // namespace

TEST(BitmapFormat, HeaderFieldsOfBothSizes) {
    struct Field {
        std::size_t offset;
        int size;
        std::uint32_t plain, divided;
    };
    const Field fields[] = {
        {0, 2, 0x4D42, 0x4D42}, // "BM"
        {2, 4, 16502, 20710},   {6, 4, 0, 0},          {10, 4, 118, 118},   {14, 4, 40, 40},
        {18, 4, 256, 287},      {22, 4, 128, 143},     {26, 2, 1, 1},       {28, 2, 4, 4},
        {30, 4, 0, 0},          {34, 4, 16384, 20592}, {38, 4, 3780, 3780}, {42, 4, 3780, 3780},
        {46, 4, 0, 0},          {50, 4, 0, 0},
    };
    const std::string plain = buildBmpHeader(false);
    const std::string divided = buildBmpHeader(true);
    ASSERT_EQ(plain.size(), 118u);
    ASSERT_EQ(divided.size(), 118u);
    for (const Field &f : fields) {
        EXPECT_EQ(le(plain, f.offset, f.size), f.plain) << "offset " << f.offset;
        EXPECT_EQ(le(divided, f.offset, f.size), f.divided) << "offset " << f.offset;
    }
    EXPECT_EQ(plain.substr(2, 4), std::string("\x76\x40\x00\x00", 4));
    EXPECT_EQ(divided.substr(2, 4), std::string("\xE6\x50\x00\x00", 4));
    // Palette entries are blue, green, red, 0.
    EXPECT_EQ(plain.substr(54, 4), std::string("\x00\x00\x00\x00", 4));          // 0 Black
    EXPECT_EQ(plain.substr(54 + 4 * 4, 4), std::string("\x80\x00\x00\x00", 4));  // 4 D. Blue
    EXPECT_EQ(plain.substr(54 + 8 * 4, 4), std::string("\xC0\xC0\xC0\x00", 4));  // 8 L. Gray
    EXPECT_EQ(plain.substr(54 + 9 * 4, 4), std::string("\x00\x00\xFF\x00", 4));  // 9 Red
    EXPECT_EQ(plain.substr(54 + 15 * 4, 4), std::string("\xFF\xFF\xFF\x00", 4)); // 15 White
    EXPECT_EQ(divided.substr(54), plain.substr(54));
}

TEST(BitmapFormat, PixelPairsPutTheLeftPixelHigh) {
    EXPECT_EQ(retPixelPair(9, 11), 0x9B);
    EXPECT_EQ(retPixelPair(0, 15), 0x0F);
    EXPECT_EQ(retPixelOfPair(0x9B, 1), 9);
    EXPECT_EQ(retPixelOfPair(0x9B, 0), 11);
}

TEST(BitmapFormat, PlainRowsAreStoredBottomUp) {
    TileCanvas grid = filled(8);
    grid.set(0, 0, 9);      // top left
    grid.set(255, 127, 11); // bottom right
    const std::string file = writeBmpImage(grid, false, 5);
    ASSERT_EQ(file.size(), 16502u);
    EXPECT_EQ(file.substr(0, 118), buildBmpHeader(false));
    EXPECT_EQ(at(file, 118 + 128 * 127), 0x98); // top row is the last stored row
    EXPECT_EQ(at(file, 118 + 127), 0x8B);       // bottom row is the first
    int other = 0;
    for (std::size_t i = 118; i < file.size(); ++i)
        if (i != 118 + 128 * 127 && i != 118 + 127) other += at(file, i) != 0x88;
    EXPECT_EQ(other, 0);
}

TEST(BitmapFormat, DividersFollowEveryTileButTheLast) {
    TileCanvas grid = filled(8);
    grid.set(255, 0, 9); // last pixel of the right-most tile column, top row
    const std::string file = writeBmpImage(grid, true, 5);
    ASSERT_EQ(file.size(), 20710u);
    auto rowStart = [](int topRow) { return static_cast<std::size_t>(118 + 144 * (142 - topRow)); };
    const std::size_t top = rowStart(0);
    EXPECT_EQ(at(file, top + 0), 0x88);
    EXPECT_EQ(at(file, top + 4), 0x58);   // pixel 8 is a line, pixel 9 the next tile
    EXPECT_EQ(at(file, top + 143), 0x95); // pixel 286 is the last tile pixel; 287 the cut-off line
    for (int i = 0; i < 144; ++i)
        EXPECT_EQ(at(file, rowStart(8) + static_cast<std::size_t>(i)), 0x55) << i;
    EXPECT_EQ(at(file, rowStart(142) + 0), 0x88); // the last row is tile pixels, no line after it
}

TEST(BitmapFormat, ReadingGivesBackTheGridAndIgnoresLineColours) {
    TileCanvas grid;
    for (int y = 0; y < kGridHeight; ++y)
        for (int x = 0; x < kGridWidth; ++x)
            grid.set(x, y, static_cast<std::uint8_t>((x * 7 + y * 3) % 16));
    for (bool dividers : {false, true}) {
        std::string text = writeBmpImage(grid, dividers, 5);
        if (dividers) text[118 + 144 * 134 + 10] = '\x3C'; // a line row (top row 8) repainted
        const std::vector<std::uint8_t> file(text.begin(), text.end());
        TileCanvas back;
        ASSERT_TRUE(readBmpImage(file, dividers, back));
        int wrong = 0;
        for (int y = 0; y < kGridHeight; ++y)
            for (int x = 0; x < kGridWidth; ++x)
                wrong += back.get(x, y) != grid.get(x, y);
        EXPECT_EQ(wrong, 0) << "dividers " << dividers;
        const std::vector<std::uint8_t> cut(file.begin(), file.end() - 1);
        EXPECT_FALSE(readBmpImage(cut, dividers, back));
    }
}
