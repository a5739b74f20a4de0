// A project in the whole-ROM analysis, on a generated MMC3 game whose truth is known: its entry
// points are traced in their banks, its bank placements decide the window, its names land at
// their bank.
#include "engine/WholeRom.h"
#include "tests/engine/EngineRig.h"
#include "tests/project/TruthProject.h"

using namespace orvane;
using namespace orvane::test;

TEST(ProjectWholeRom, EntriesPlacementsAndNamesGoToTheirBanks) {
    ASSERT_TRUE(haveCc65());
    const BankedGamePlan plan{4, 16, 7, "mmc3_project"};
    TempDir dir;
    BankedGameTruth truth;
    ASSERT_EQ(makeBankedGame(plan, dir.dir(), truth), "");
    const std::string game = dir.path(plan.name + ".nes");
    TruthProject tp;
    std::string error;
    ASSERT_TRUE(truthProject(game, truth, tp, error)) << error;

    EngineRig rig;
    rig.ws.options.SEDasInvalid = 0;
    rig.ws.txtInPathAndFln = game;
    WholeRomAnalysis rom;
    auto listed = [&](const std::pair<int, int> &e) {
        return rom.banks[static_cast<std::size_t>(e.first)].model.listedAsInstruction(e.second);
    };
    // Without the project, the trace misses some of the routines behind the tables.
    ASSERT_EQ(analyseWholeRom(rig.ws, rig.eng, rom), 0);
    std::size_t missed = 0;
    for (const auto &e : tp.entries)
        missed += !listed(e);
    EXPECT_GT(missed, 0u);

    rig.eng.factSources.project = tp.project.get();
    ASSERT_EQ(analyseWholeRom(rig.ws, rig.eng, rom), 0);
    ASSERT_EQ(rom.banks.size(), static_cast<std::size_t>(truth.banks));
    for (const auto &[bank, window] : tp.placements)
        EXPECT_EQ(rom.banks[static_cast<std::size_t>(bank)].start(), window) << bank;
    for (const auto &e : tp.entries) {
        EXPECT_TRUE(listed(e)) << e.first << " " << e.second;
        EXPECT_EQ(rom.banks[static_cast<std::size_t>(e.first)].model.label(e.second),
                  LabelKind::Jump);
    }
    BankedNames names;
    ASSERT_EQ(readBankedNames(rig.ws, rom, {}, names), 0);
    ASSERT_EQ(names.rom.count(tp.named), 1u);
    EXPECT_EQ(names.rom.at(tp.named), tp.name);
}
