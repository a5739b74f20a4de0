#include "graphics/Palette.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(Palette, ColourMapsBackToTheFirstMatchingNesValue) {
    Options o;
    EXPECT_EQ(nesValueOfColour(o, 8), 0);
    EXPECT_EQ(nesValueOfColour(o, 9), 1);
    EXPECT_EQ(nesValueOfColour(o, 11), 2);
    EXPECT_EQ(nesValueOfColour(o, 0), 3);
    EXPECT_EQ(nesValueOfColour(o, 5), -1);
    o.valClr2 = 9;
    EXPECT_EQ(nesValueOfColour(o, 9), 1);
    EXPECT_EQ(nesValueOfColour(o, 11), -1);
}

TEST(Palette, PresetsAndDefaults) {
    Options o;
    o.valClrDivider = 3;
    setRgbColours(o);
    EXPECT_EQ((std::array<int, 5>{o.valClr0, o.valClr1, o.valClr2, o.valClr3, o.valClrDivider}),
              (std::array<int, 5>{15, 9, 10, 4, 3}));
    setDefaultColours(o, false); // the main window's button keeps the divider
    EXPECT_EQ((std::array<int, 5>{o.valClr0, o.valClr1, o.valClr2, o.valClr3, o.valClrDivider}),
              (std::array<int, 5>{8, 9, 11, 0, 3}));
    setDefaultColours(o, true);
    EXPECT_EQ(o.valClrDivider, 5);
    EXPECT_STREQ(kBmpColours[5].entry, "5 - D. Purple");
    EXPECT_STREQ(kBmpColours[14].entry, "14 - L. Teal");
}
