// The model the analysis leaves for the line pass: role, mark, label and provenance per byte.
#include "tests/engine/EngineRig.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct Want {
    std::int32_t addr;
    ByteRole role;
    ByteRole mark;
    Provenance from;
};

} // namespace

// JSR $D000 to a routine that pulls its return address, so $C003 is the call's argument; the
// trace took it for ORA $60, whose operand byte $C004 is an RTS the listing lists.
TEST(ByteModel, TheListingRuleRunsInTheAnalysis) {
    EngineRig r;
    r.load(RomBuilder(2, 0)
               .at(0xC000, {0x20, 0x00, 0xD0, 0x05, 0x60, 0x4C, 0x05, 0xC0, 0xD0, 0xF6})
               .at(0xD000, {0x68, 0x60})
               .vectors(0xC005, 0xC000, 0x0000));
    r.ws.options.ByteAfterStackTrickJSRInv = 1;
    r.ws.options.setSymbols();
    setOpSizesFromSettings(r.eng, r.ws.options);
    ASSERT_EQ(procProcess(r.ws, r.eng), 0);
    const ByteModel &m = r.eng.model;
    EXPECT_EQ(m.base(), 0x8000);
    EXPECT_EQ(m.end(), 0x10000);
    const Want want[] = {
        {0xC000, ByteRole::Start, ByteRole::Start, Provenance::VectorTrace},
        {0xC002, ByteRole::Operand, ByteRole::Operand, Provenance::VectorTrace},
        {0xC003, ByteRole::Data, ByteRole::Start, Provenance::ListingRule},
        {0xC004, ByteRole::Start, ByteRole::Operand, Provenance::VectorTrace},
        {0xC005, ByteRole::Start, ByteRole::Start, Provenance::VectorTrace},
        {0xC008, ByteRole::Data, ByteRole::Data, Provenance::VectorTrace}, // never reached
        {0xD000, ByteRole::Start, ByteRole::Start, Provenance::VectorTrace},
        {0xD001, ByteRole::Start, ByteRole::Start, Provenance::VectorTrace},
        {0xFFFA, ByteRole::Data, ByteRole::Data, Provenance::VectorTrace},
    };
    for (const Want &w : want) {
        const ByteAttr a = m.at(w.addr);
        EXPECT_EQ(a.role, w.role) << std::hex << w.addr;
        EXPECT_EQ(a.mark, w.mark) << std::hex << w.addr;
        EXPECT_EQ(a.from, w.from) << std::hex << w.addr;
    }
    EXPECT_TRUE(m.listedAsInstruction(0xC004));
    EXPECT_FALSE(m.listedAsInstruction(0xC003));
    // Labels of the listed references: the call, the jump to itself; the data at $C008 is
    // a branch nobody lists, so $C000 gets none.
    EXPECT_EQ(m.label(0xD000), LabelKind::Jump);
    EXPECT_EQ(m.label(0xC005), LabelKind::Jump);
    EXPECT_EQ(m.label(0xC000), LabelKind::None);
    EXPECT_EQ(r.eng.labelsReferenced, 2);
    // LabelMap is the same labels.
    EXPECT_EQ(r.eng.labelAt(0xD000), LabelKind::Jump);
}

TEST(ByteModel, LabelsMergeAndLiveOutsideTheWindow) {
    ByteModel m;
    m.reset(0x8000, 0x10);
    m.addLabel(0x8004, LabelKind::Branch);
    EXPECT_EQ(m.label(0x8004), LabelKind::Branch);
    m.addLabel(0x8004, LabelKind::Jump);
    m.addLabel(0x8004, LabelKind::Branch); // a branch does not take a jump target's label
    EXPECT_EQ(m.label(0x8004), LabelKind::Jump);
    m.addLabel(0x0300, LabelKind::Jump); // RAM: kept beside the window
    EXPECT_EQ(m.label(0x0300), LabelKind::Jump);
    EXPECT_EQ(m.labelsOutside().size(), 1u);
    EXPECT_EQ(m.role(0x0300), ByteRole::Unknown);
    EXPECT_EQ(m.role(0x8010), ByteRole::Unknown); // one past the window
    m.clearLabels();
    EXPECT_EQ(m.label(0x8004), LabelKind::None);
    EXPECT_EQ(m.label(0x0300), LabelKind::None);
}
