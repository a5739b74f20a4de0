#include "core/Hex.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(Hex, ByteAndLongArePaddedNeverCut) {
    EXPECT_EQ(retHexByte(10, 2), "0A");
    EXPECT_EQ(retHexByte(0, 2), "00");
    EXPECT_EQ(retHexByte(255, 1), "FF");
    EXPECT_EQ(retHexByte(0, 0), "0");
    EXPECT_EQ(retHexLong(0, 4), "0000");
    EXPECT_EQ(retHexLong(0x1234, 2), "1234");
    EXPECT_EQ(retHexLong(0x8000, 4), "8000");
    EXPECT_EQ(retHexLong(0x123, 6), "000123");
    EXPECT_EQ(retHexLong(65536, 4), "10000");
}

TEST(Hex, SignedMagnitude) {
    EXPECT_EQ(retHexIntPosOrNeg(5, 2), "+05");
    EXPECT_EQ(retHexIntPosOrNeg(-2, 2), "-02");
    EXPECT_EQ(retHexIntPosOrNeg(0, 2), "+00");
    EXPECT_EQ(retHexIntPosOrNeg(-128, 2), "-80");
    EXPECT_EQ(retHexIntPosOrNeg(-32768, 2), "-8000");
}

TEST(Hex, IsHexStringTakesEitherCaseAndLeavesTheTextAlone) {
    const std::string empty, lower = "0a", upper = "FF", bad = "0g";
    EXPECT_EQ(isHexString(empty), 1);
    EXPECT_EQ(isHexString(lower), 1);
    EXPECT_EQ(isHexString(upper), 1);
    EXPECT_EQ(isHexString(bad), 0);
    std::string typed = "ea";
    isHexString(typed);
    EXPECT_EQ(typed, "ea");
}

TEST(Hex, FromHex) {
    EXPECT_EQ(retByteFromHex("a9"), 0xA9);
    EXPECT_EQ(retByteFromHex("FF"), 255);
    EXPECT_EQ(retLongFromHex(""), 0);
    EXPECT_EQ(retLongFromHex("f"), 15);
    EXPECT_EQ(retLongFromHex("8000"), 32768);
    EXPECT_EQ(retLongFromHex("ffff"), 65535);
}

TEST(Hex, LargerSmaller) {
    EXPECT_EQ(retLarger(3, 7), 7);
    EXPECT_EQ(retLarger(7, 3), 7);
    EXPECT_EQ(retSmaller(3, 7), 3);
    EXPECT_EQ(retSmaller(-1, -1), -1);
}

TEST(Hex, TrueSizeWithTabStops) {
    struct Case {
        const char *text;
        int tab;
        int width;
    } cases[] = {{"", 8, 0},      {"abcdefgh", 8, 8}, {"ab\t", 8, 8},        {"\t", 8, 8},
                 {"\t\t", 8, 16}, {"abc\td", 8, 9},   {"abcdefgh\t", 8, 16}, {"ab\t", 4, 4},
                 {"abcd\t", 4, 8}};
    for (const Case &c : cases)
        EXPECT_EQ(retTrueSize(c.text, c.tab), c.width) << c.text;
}

TEST(Hex, ExtendToAddsAtMostFourTabs) {
    struct Case {
        std::string text;
        int size;
        std::string expected;
    } cases[] = {{"abcdefgh", 16, "abcdefgh\t"},
                 {"", 16, "\t\t"},
                 {"", 40, "\t\t\t\t"},
                 {"abcdefgh", 8, "abcdefgh"},
                 {"", 1000, "\t\t\t\t"}};
    for (Case c : cases) {
        std::string s = c.text;
        EXPECT_EQ(extendTo(s, c.size, 8), c.expected);
        EXPECT_EQ(s, c.expected) << "caller's text changes too";
    }
    std::string a = "abc", b = "abc";
    EXPECT_EQ(extendOnce(a, 10), "abc\t");
    EXPECT_EQ(extendOnce(b, 3), "abc");
    std::string p = "ab";
    EXPECT_EQ(extendToSpaces(p, 5), "ab   ");
    EXPECT_EQ(extendToSpaces(p, 2), "ab   ");
}

// The appending form writes the same text as retHexLong, the short paths included.
TEST(Hex, AppendHexIsRetHexLong) {
    for (const std::int32_t v : {0, 5, 0xAB, 0x100, 0xFFFF, 0x10000, 0x7FFFFFFF, -1})
        for (int w : {0, 1, 2, 4, 6, 8, 12}) {
            std::string s = "x";
            appendHex(s, v, w);
            EXPECT_EQ(s, "x" + retHexLong(v, w)) << v << " " << w;
        }
    std::string s;
    appendHex(s, 0xAB, 4);
    appendHexByte(s, 0x0F);
    EXPECT_EQ(s, "00AB0F");
    EXPECT_EQ(retHexLong(-1, 2), "FFFFFFFF");
    EXPECT_EQ(retHexLong(0x12, 12), "000000000012");
}
