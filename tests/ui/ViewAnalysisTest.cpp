// The disassembly window's analysis: one bank analysed again from what the whole-ROM analysis
// left gives what analysing the whole game again gives, on generated banked games whose code
// is known by construction.
#include "engine/ViewAnalysis.h"
#include "core/Workspace.h"
#include "engine/Engine.h"
#include "project/Project.h"
#include "tests/support/BankedGame.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using orvane::test::TempDir;

namespace {

// Where two views differ: "bank B $AAAA role|label", or "" when they agree.
std::string firstDifference(const ViewAnalysis &a, const ViewAnalysis &b) {
    if (a.banks.size() != b.banks.size()) return "bank count";
    for (std::size_t i = 0; i < a.banks.size(); ++i) {
        const ViewBank &x = a.banks[i], &y = b.banks[i];
        if (x.start != y.start) return "bank " + std::to_string(i) + " window";
        for (std::int32_t s = x.start; s < x.end(); ++s) {
            const ByteAttr p = x.at(s), q = y.at(s);
            if (p.role != q.role || p.label != q.label)
                return "bank " + std::to_string(i) + " $" + std::to_string(s) + " role " +
                       std::to_string(int(p.role)) + "/" + std::to_string(int(q.role)) + " label " +
                       std::to_string(int(p.label)) + "/" + std::to_string(int(q.label));
        }
    }
    return "";
}

TEST(ViewAnalysisTest, OneBankAgainEqualsTheWholeGameAgain) {
    if (!test::haveCc65()) GTEST_SKIP() << "ca65 and ld65 are needed to build the games";
    for (int mapper : {2, 4}) {
        TempDir tmp;
        test::BankedGamePlan plan;
        plan.mapper = mapper;
        plan.banks = 8;
        plan.seed = 7;
        plan.name = "g";
        ASSERT_EQ(test::makeBankedGame(plan, tmp.dir()), "");
        Workspace ws;
        ws.txtInPathAndFln = tmp.path("g.nes");
        auto eng = std::make_unique<Engine>();
        ViewAnalysis whole, edited;
        ASSERT_EQ(analyseForView(ws, *eng, true, whole), 0);
        ASSERT_EQ(analyseForView(ws, *eng, true, edited), 0);
        ASSERT_TRUE(whole.banked);
        // The generator's truth: some of every bank's code was found, so the test has teeth.
        long long code = 0;
        for (const ViewBank &b : whole.banks)
            for (std::int32_t s = b.start; s < b.end(); ++s)
                code += b.at(s).role == ByteRole::Start;
        EXPECT_GT(code, 100) << "mapper " << mapper;
        for (std::size_t i = 0; i < edited.banks.size(); ++i) {
            ASSERT_EQ(reanalyseViewBank(ws, *eng, edited, i), 0);
            EXPECT_EQ(firstDifference(whole, edited), "") << "mapper " << mapper << ", bank " << i;
        }
    }
}

TEST(ViewAnalysisTest, OneWindowViewIsNotAnalysedByBank) {
    TempDir tmp;
    const std::string game = test::RomBuilder(1, 1)
                                 .at(0xC000, {0xA9, 0x00, 0x4C, 0x02, 0xC0})
                                 .vectors(0xC000, 0xC000, 0xC000)
                                 .write(tmp.path("one.nes"));
    Workspace ws;
    ws.txtInPathAndFln = game;
    auto eng = std::make_unique<Engine>();
    ViewAnalysis v;
    ASSERT_EQ(analyseForView(ws, *eng, false, v), 0);
    ASSERT_FALSE(v.banked);
    ASSERT_EQ(v.banks.size(), 1u);
    // A one-page game is shown at $C000 though the engine holds it at $8000.
    EXPECT_EQ(v.banks[0].start, 0xC000);
    EXPECT_EQ(v.banks[0].at(0xC000).role, ByteRole::Start);
    EXPECT_EQ(v.banks[0].at(0xC002).role, ByteRole::Start);
    EXPECT_EQ(v.banks[0].at(0xC001).role, ByteRole::Operand);
    EXPECT_EQ(reanalyseViewBank(ws, *eng, v, 0), 1);
}

// The project edited between analyses: one bank analysed again with the new project gives what
// the whole game analysed with it gives.
TEST(ViewAnalysisTest, OneBankAgainTakesTheEditedProject) {
    TempDir tmp;
    // UxROM: the fixed bank calls bank 1's $8000; at $8010 bank 1 holds two address words
    // nothing reads, leading to LDA #3 / RTS and LDA #4 / RTS.
    test::RomBuilder b(4, 0);
    b.mapper(2)
        .at(0xC000, {0xA9, 0x01, 0x8D, 0x00, 0xC0, 0x20, 0x00, 0x80, 0x4C, 0x08, 0xC0})
        .prg(0x4000, {0xA9, 0x02, 0x60})
        .prg(0x4010, {0x00, 0x81, 0x00, 0x82})
        .prg(0x4100, {0xA9, 0x03, 0x60})
        .prg(0x4200, {0xA9, 0x04, 0x60})
        .vectors(0xC000, 0xC000, 0xC000);
    Workspace ws;
    ws.txtInPathAndFln = b.write(tmp.path("u.nes"));
    auto eng = std::make_unique<Engine>();
    Project none, table;
    ProjectRange r;
    r.bank = 1;
    r.start = 0x8010;
    r.end = 0x8013;
    r.type = RangeType::AddrTable;
    table.ranges.push_back(r);

    ViewAnalysis whole, edited;
    eng->factSources.project = &none;
    ASSERT_EQ(analyseForView(ws, *eng, true, edited), 0);
    ASSERT_EQ(edited.banks.size(), 4u);
    EXPECT_EQ(edited.banks[1].at(0x8100).role, ByteRole::Data);
    eng->factSources.project = &table;
    ASSERT_EQ(analyseForView(ws, *eng, true, whole), 0);
    ASSERT_EQ(reanalyseViewBank(ws, *eng, edited, 1), 0);
    EXPECT_EQ(firstDifference(whole, edited), "");
    for (std::int32_t t : {0x8100, 0x8200}) {
        EXPECT_EQ(edited.banks[1].at(t).role, ByteRole::Start) << t;
        EXPECT_EQ(edited.banks[1].at(t).label, LabelKind::Jump) << t;
    }
    // And back: the table unmarked, its targets data again.
    eng->factSources.project = &none;
    ASSERT_EQ(reanalyseViewBank(ws, *eng, edited, 1), 0);
    EXPECT_EQ(edited.banks[1].at(0x8100).role, ByteRole::Data);
}

} // namespace
