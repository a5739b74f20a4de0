#include "core/Options.h"
#include "core/SettingsTable.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(Options, DefaultsAndDerivedTexts) {
    Options o;
    EXPECT_EQ(o.RunTrace, 1);
    EXPECT_EQ(o.StopTraceOnInvalidOp, 0);
    EXPECT_EQ(o.valLinearOnTraceFail, 1);
    EXPECT_EQ(o.valNoBlankIfBeforeBranch, 1);
    EXPECT_EQ(o.valAddrStart16k, 0);
    EXPECT_EQ(o.addrLen, 4);
    EXPECT_EQ(o.TabSize, 8);
    EXPECT_EQ(o.valClr0, 8);
    EXPECT_EQ(o.valClr1, 9);
    EXPECT_EQ(o.valClr2, 11);
    EXPECT_EQ(o.valClr3, 0);
    EXPECT_EQ(o.valClrDivider, 5);
    EXPECT_EQ(o.labelPrefix, "LBL_");
    EXPECT_EQ(o.textDB, ".db");
    EXPECT_EQ(o.labelAsterix, "");
    EXPECT_EQ(o.labelColon, ":");
    EXPECT_EQ(o.commSep, "\t");
    EXPECT_EQ(o.commSymb, "\t;");
    EXPECT_EQ(o.codeSeparator(), " ");
    EXPECT_EQ(o.dataSymb, "#$");
    EXPECT_EQ(o.asmFileName, "outp");
    EXPECT_EQ(o.asmFileExt, "txt");
    EXPECT_EQ(o.asmMaxPagesIndex, 1);
    EXPECT_EQ(o.bmpMaxPagesIndex, 0);
}

TEST(Options, Max1) {
    std::int16_t two = 2, one = 1, zero = 0, neg = -3;
    EXPECT_EQ(max1(two), 1);
    EXPECT_EQ(two, 1);
    EXPECT_EQ(max1(one), 1);
    EXPECT_EQ(max1(zero), 0);
    EXPECT_EQ(max1(neg), -3);
}

TEST(Options, SetSymbolsFollowsTabCommentsAndSymbol) {
    Options o;
    o.valTabComments = 0;
    o.commCoreSymb = "//";
    o.setSymbols();
    EXPECT_EQ(o.commSymb, " //");
    o.commCoreSymb = "";
    o.setSymbols();
    EXPECT_EQ(o.commSymb, " ");
}

TEST(SettingsTable, AcceptsAndRefusesAsTheWindowsDo) {
    struct Case {
        const char *name;
        const char *value;
        bool ok;
    } cases[] = {{"UseLabels", "0", true},        {"UseLabels", "2", false},
                 {"UseLabels", "x", false},       {"addrLen", "6", true},
                 {"addrLen", "5", false},         {"TabSize", "2", true},
                 {"TabSize", "9", false},         {"TabSize", "1", false},
                 {"valClr1", "12", true},         {"valClr1", "16", false},
                 {"labelPrefix", "LABEL.", true}, {"labelPrefix", "", false},
                 {"textDB", "", false},           {"commCoreSymb", "", true},
                 {"commCoreSymb", "//", true},    {"valAddrStart16k", "2", true},
                 {"valAddrStart16k", "3", false}, {"asmFileName", "game", true},
                 {"asmFileName", "a/b", false},   {"asmFileName", "x", false},
                 {"asmFileExt", "", true},        {"asmFileExt", "t1", false},
                 {"NoSuchThing", "1", false},     {"labelAsterix", "*", false}};
    for (const Case &c : cases) {
        Options o;
        std::string err;
        EXPECT_EQ(setOptionByName(o, c.name, c.value, err), c.ok) << c.name << "=" << c.value;
        EXPECT_EQ(err.empty(), c.ok) << c.name;
    }
}

TEST(SettingsTable, RefusalNamesTheChoicesAndDerivedTextsFollow) {
    Options o;
    std::string err;
    EXPECT_FALSE(setOptionByName(o, "UseLabels", "2", err));
    EXPECT_NE(err.find("0 or 1"), std::string::npos);
    EXPECT_FALSE(setOptionByName(o, "addrLen", "5", err));
    EXPECT_NE(err.find("4, 6 or 8"), std::string::npos);
    err.clear();
    ASSERT_TRUE(setOptionByName(o, "AsterixBeforeLabels", "1", err));
    EXPECT_EQ(o.labelAsterix, "*");
    ASSERT_TRUE(setOptionByName(o, "ColonAfterLabels", "0", err));
    EXPECT_EQ(o.labelColon, "");
    ASSERT_TRUE(setOptionByName(o, "valTabComments", "0", err));
    ASSERT_TRUE(setOptionByName(o, "commCoreSymb", "//", err));
    EXPECT_EQ(o.commSymb, " //");
}
