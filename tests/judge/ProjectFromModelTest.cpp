// The analysis written down as a project: runs of listed instructions become code ranges, the
// bytes between them data ranges, and labelled places labels, on a model built by hand.
#include "engine/ProjectFromModel.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

struct Want {
    std::int32_t start, end;
    RangeType type;
};

} // namespace

TEST(ProjectFromModel, RunsOfOneKindBecomeOneRangeAndLabelsKeepTheListingsNames) {
    // $8000: LDA #1 / RTS, then three bytes of data (one never looked at), then JMP $8000 ending
    // on the window's last byte.
    ByteModel m;
    m.reset(0x8000, 9);
    const ByteRole roles[9] = {ByteRole::Start, ByteRole::Operand, ByteRole::Start,
                               ByteRole::Data,  ByteRole::Unknown, ByteRole::Data,
                               ByteRole::Start, ByteRole::Operand, ByteRole::Operand};
    for (std::int32_t k = 0; k < 9; ++k)
        m.setRole(0x8000 + k, roles[k], roles[k], Provenance::VectorTrace);
    m.setLabel(0x8000, LabelKind::Jump);
    m.setLabel(0x8004, LabelKind::Branch);
    m.setLabel(0x0300, LabelKind::Jump); // RAM the code calls
    m.setLabel(0xC000, LabelKind::Jump); // another window: not this one's to name

    struct Case {
        ModelPlacement at;
        std::int32_t firstAt; // where the model's $8000 lands
        const char *label8000, *label8004;
        std::int32_t labelBank;
    };
    const Case cases[] = {
        {{-1, 0, "LBL_"}, 0x8000, "LBL_8000", "LBL_8004", -1},
        {{-1, 0x4000, "L"}, 0xC000, "LC000", "LC004", -1}, // a one-page game shown at $C000
        {{3, 0x2000, "LBL_"}, 0xA000, "LBL_03_A000", "LBL_03_A004", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label8000);
        Project p;
        addModelToProject(m, c.at, EntrySource::CodeDataLog, p);
        const Want want[] = {
            {0, 2, RangeType::Code}, {3, 5, RangeType::Data}, {6, 8, RangeType::Code}};
        ASSERT_EQ(p.ranges.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(p.ranges[k].bank, c.at.bank);
            EXPECT_EQ(p.ranges[k].start, c.firstAt + want[k].start);
            EXPECT_EQ(p.ranges[k].end, c.firstAt + want[k].end);
            EXPECT_EQ(p.ranges[k].type, want[k].type);
            EXPECT_EQ(p.ranges[k].source, EntrySource::CodeDataLog);
        }
        ASSERT_EQ(p.labels.size(), 3u);
        EXPECT_EQ(p.labels[0].at, (Place{c.labelBank, c.firstAt}));
        EXPECT_EQ(p.labels[0].name, c.label8000);
        EXPECT_EQ(p.labels[1].at, (Place{c.labelBank, c.firstAt + 4}));
        EXPECT_EQ(p.labels[1].name, c.label8004);
        EXPECT_EQ(p.labels[2].at, (Place{-1, 0x0300}));
        EXPECT_EQ(p.labels[2].name, std::string(c.at.labelPrefix) + "0300");
        std::vector<std::string> problems;
        EXPECT_TRUE(checkProject(p, -1, problems));
    }
}
