#include "ui/OptionsPreview.h"

#include <gtest/gtest.h>

#include <functional>

using orvane::Options;
using namespace orvane::ui;

namespace {

std::string sp(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

struct PreviewCase {
    const char *name;
    std::function<void(Options &)> set;
    int offset;
    std::array<std::string, 8> lines; // expected, worked out by hand from the layout rules
};

// Defaults: address "BFFF: " padded to W = 16 ("8000: LBL_XXXX:" and a tab), label on the STA line.
const std::string kDefJmp = "BFFF:" + sp(11) + "JMP LBL_vRST ";
const std::string kDefSta = "C000: LBL_C000: STA $4012,X ";

const PreviewCase kCases[] = {
    {"Defaults",
     [](Options &) {},
     0,
     {kDefJmp, "", kDefSta, "C001:" + sp(11) + "CLD  ", "C002:" + sp(11) + "CPX $0010 ",
      "C003:" + sp(11) + "RTS  ", "", "C004:" + sp(11) + "STY $8C8C "}},
    // The furthest scroll shows buffer lines 2..9: the last two data lines never appear.
    {"DefaultsAtOffset2",
     [](Options &) {},
     2,
     {kDefSta, "C001:" + sp(11) + "CLD  ", "C002:" + sp(11) + "CPX $0010 ",
      "C003:" + sp(11) + "RTS  ", "", "C004:" + sp(11) + "STY $8C8C ", "C005:" + sp(11) + "BRK  ",
      "C006:" + sp(11) + ".db $FF  "}},
    // No labels: plain "$8000", no label column, no padding; the blank line now follows the JMP.
    {"LabelsOff",
     [](Options &o) { o.UseLabels = 0; },
     0,
     {"BFFF:   JMP $8000 ", "", "C000:   STA $4012,X ", "C001:   CLD  ", "C002:   CPX $0010 ",
      "C003:   RTS  ", "", "C004:   STY $8C8C "}},
    {"LabelsOnSeparateLines",
     [](Options &o) { o.valSeperateLines = 1; },
     0,
     {"BFFF:   JMP LBL_vRST ", "", "LBL_C000:" + sp(7), "C000:   STA $4012,X ", "C001:   CLD  ",
      "C002:   CPX $0010 ", "C003:   RTS  ", ""}},
    {"OpValuesWithoutData",
     [](Options &o) {
         o.IncludeOpVal = 1;
         o.DataWithOp = 0;
     },
     2,
     {"C000: LBL_C000: 9D: STA $4012,X ", "C001:" + sp(11) + "D8: CLD  ",
      "C002:" + sp(11) + "EC: CPX $0010 ", "C003:" + sp(11) + "60: RTS  ", "",
      "C004:" + sp(11) + "8C: STY $8C8C ", "C005:" + sp(11) + "00: BRK  ",
      "C006:" + sp(11) + "FF: .db $FF  "}},
    {"OpValuesWithData",
     [](Options &o) {
         o.IncludeOpVal = 1;
         o.DataWithOp = 1;
     },
     0,
     {"BFFF:" + sp(11) + "4C 00 80: JMP LBL_vRST ", "", "C000: LBL_C000: 9D 12 40: STA $4012,X ",
      "C001:" + sp(11) + "D8      : CLD  ", "C002:" + sp(11) + "EC 10 00: CPX $0010 ",
      "C003:" + sp(11) + "60      : RTS  ", "", "C004:" + sp(11) + "8C 8C 8C: STY $8C8C "}},
    // Data values alone mean nothing without op values.
    {"DataWithoutOpValues",
     [](Options &o) {
         o.IncludeOpVal = 0;
         o.DataWithOp = 1;
     },
     0,
     {kDefJmp, "", kDefSta, "C001:" + sp(11) + "CLD  ", "C002:" + sp(11) + "CPX $0010 ",
      "C003:" + sp(11) + "RTS  ", "", "C004:" + sp(11) + "STY $8C8C "}},
    // "8000: *LBL_XXXX:" is 16 wide; with tabs of 4 the tab reaches 20, so W = 20.
    {"TabSize4WithAsterisk",
     [](Options &o) {
         o.TabSize = 4;
         o.setAsterixBeforeLabels(1);
     },
     0,
     {"BFFF:" + sp(15) + "JMP LBL_vRST ", "", "C000: *LBL_C000:" + sp(4) + "STA $4012,X ",
      "C001:" + sp(15) + "CLD  ", "C002:" + sp(15) + "CPX $0010 ", "C003:" + sp(15) + "RTS  ", "",
      "C004:" + sp(15) + "STY $8C8C "}},
    {"TabSize4SeparateLabel",
     [](Options &o) {
         o.TabSize = 4;
         o.valSeperateLines = 1;
     },
     2,
     {"LBL_C000:" + sp(3), "C000:   STA $4012,X ", "C001:   CLD  ", "C002:   CPX $0010 ",
      "C003:   RTS  ", "", "C004:   STY $8C8C ", "C005:   BRK  "}},
    // W still comes from the 4-digit sample, so the longer address is padded less.
    {"AddressLength8",
     [](Options &o) { o.addrLen = 8; },
     0,
     {"0000BFFF:" + sp(7) + "JMP LBL_vRST ", "", "0000C000: LBL_C000:" + sp(5) + "STA $4012,X ",
      "0000C001:" + sp(7) + "CLD  ", "0000C002:" + sp(7) + "CPX $0010 ",
      "0000C003:" + sp(7) + "RTS  ", "", "0000C004:" + sp(7) + "STY $8C8C "}},
    {"TabSpaceCode",
     [](Options &o) { o.valTabSpaceCode = 1; },
     2,
     {"C000: LBL_C000: STA" + sp(5) + "$4012,X" + sp(1), "C001:" + sp(11) + "CLD" + sp(5) + sp(8),
      "C002:" + sp(11) + "CPX" + sp(5) + "$0010" + sp(3), "C003:" + sp(11) + "RTS" + sp(13), "",
      "C004:" + sp(11) + "STY" + sp(5) + "$8C8C" + sp(3), "C005:" + sp(11) + "BRK" + sp(13),
      "C006:" + sp(11) + ".db" + sp(5) + "$FF" + sp(5) + sp(8)}},
    // No address and no labels: non-label lines are moved in by one tab (W = 8).
    {"TabInNonLabelsNoLabels",
     [](Options &o) {
         o.valTabNonLabels = 1;
         o.valIncludeAddress = 0;
         o.UseLabels = 0;
     },
     0,
     {sp(8) + "JMP $8000 ", "", sp(8) + "STA $4012,X ", sp(8) + "CLD  ", sp(8) + "CPX $0010 ",
      sp(8) + "RTS  ", "", sp(8) + "STY $8C8C "}},
    {"TabInNonLabelsSeparateLabel",
     [](Options &o) {
         o.valTabNonLabels = 1;
         o.valIncludeAddress = 0;
         o.valSeperateLines = 1;
     },
     0,
     {sp(8) + "JMP LBL_vRST ", "", "LBL_C000:" + sp(7), sp(8) + "STA $4012,X ", sp(8) + "CLD  ",
      sp(8) + "CPX $0010 ", sp(8) + "RTS  ", ""}},
    // Tab-in is on but does not apply while the address column is shown.
    {"TabInNotApplicable",
     [](Options &o) { o.valTabNonLabels = 1; },
     0,
     {kDefJmp, "", kDefSta, "C001:" + sp(11) + "CLD  ", "C002:" + sp(11) + "CPX $0010 ",
      "C003:" + sp(11) + "RTS  ", "", "C004:" + sp(11) + "STY $8C8C "}},
    {"NoAddressSameLineLabels",
     [](Options &o) { o.valIncludeAddress = 0; },
     0,
     {sp(16) + "JMP LBL_vRST ", "", "LBL_C000:" + sp(7) + "STA $4012,X ", sp(16) + "CLD  ",
      sp(16) + "CPX $0010 ", sp(16) + "RTS  ", "", sp(16) + "STY $8C8C "}},
    // Prefix, data text, no vector labels, no colon, no blank lines at all.
    {"TextsAndNoBlanks",
     [](Options &o) {
         o.labelPrefix = "LABEL.";
         o.textDB = "DB";
         o.valVectorsAsLabels = 0;
         o.setColonAfterLabels(0);
         o.BlankWithLabel = 0;
         o.BlankWithJMP = 0;
         o.valBlankWithRTS = 0;
     },
     2,
     {"C001:" + sp(11) + "CLD  ", "C002:" + sp(11) + "CPX $0010 ", "C003:" + sp(11) + "RTS  ",
      "C004:" + sp(11) + "STY $8C8C ", "C005:" + sp(11) + "BRK  ", "C006:" + sp(11) + "DB $FF  ",
      "C007:" + sp(11) + "DB $FF  ", "C008:" + sp(11) + "DB $FF  "}},
};

class PreviewTable : public testing::TestWithParam<PreviewCase> {};

TEST_P(PreviewTable, ShowsTheExpectedEightLines) {
    const PreviewCase &c = GetParam();
    Options o;
    c.set(o);
    const auto shown = previewLines(o, c.offset);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(shown[k], c.lines[k]) << "line " << k;
}

INSTANTIATE_TEST_SUITE_P(Settings, PreviewTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PreviewCase> &i) {
                             return std::string(i.param.name);
                         });

TEST(OptionsPreview, BufferKeepsTabsAndEndsWithTwoHiddenDataLines) {
    Options o;
    const auto buf = composePreview(o);
    ASSERT_EQ(buf.size(), 20u);
    EXPECT_EQ(buf[2], "C000: LBL_C000:\tSTA $4012,X ");
    EXPECT_EQ(buf[10], "C007:" + sp(11) + ".db $FF  ");
    EXPECT_EQ(buf[11], "C008:" + sp(11) + ".db $FF  ");
    for (int k = 12; k < 20; ++k)
        EXPECT_EQ(buf[k], "") << k;
    // The label line of the separate layout ends in its tab.
    o.valSeperateLines = 1;
    EXPECT_EQ(composePreview(o)[2], "LBL_C000:\t");
}

TEST(OptionsPreview, ExpandTabsGoesToTheNextStopStrictlyAfter) {
    EXPECT_EQ(expandTabs("\t", 8), sp(8));
    EXPECT_EQ(expandTabs("1234567\tx", 8), "1234567 x");
    EXPECT_EQ(expandTabs("12345678\tx", 8), "12345678" + sp(8) + "x");
    EXPECT_EQ(expandTabs("ab\t\tc", 4), "ab  " + sp(4) + "c");
}

} // namespace
