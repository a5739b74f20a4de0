// Every corpus game through the analysis, the cleaning and the byte editor, on copies.
#include "core/FileIo.h"
#include "maintenance/ByteEditor.h"
#include "maintenance/HeaderAnalysis.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orvane;

TEST(MaintenanceCorpus, EveryGameAnalysesCleansAndEdits) {
    const std::string roms = test::romsDir();
    if (roms.empty()) GTEST_SKIP() << "no corpus";
    int games = 0;
    for (const auto &entry : std::filesystem::directory_iterator(roms)) {
        if (entry.path().extension() != ".nes") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++games;
        test::TempDir tmp;
        Workspace ws;
        Engine eng;
        ws.txtInPathAndFln = tmp.path("game.nes");
        std::filesystem::copy_file(entry.path(), ws.txtInPathAndFln);
        const std::vector<std::uint8_t> original = test::readAll(ws.txtInPathAndFln);

        AnalysisView view;
        ASSERT_EQ(analyse(ws, view), 0);
        const CleanStatus st = cmdClean_Click(ws, CleanChoice{1, 0});
        std::vector<std::uint8_t> now = test::readAll(ws.txtInPathAndFln);
        ASSERT_EQ(now.size(), original.size());
        EXPECT_EQ(st == CleanStatus::Cleaned, view.cmdCleanEnabled);
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (i < 6 || i > 15) {
                ASSERT_EQ(now[i], original[i]) << "offset " << i;
            }
        }

        ByteEditor ed(ws, eng);
        if (ed.Form_Load() == 1) continue; // refused by the loader (reported)
        // Walk the whole program instruction by instruction; the view must stay in bounds.
        std::int32_t last = -1;
        while (ed.editPos() != last) {
            last = ed.editPos();
            ASSERT_GE(ed.editPos(), ws.game.prgBase);
            ASSERT_LE(ed.editPos(), ByteEditor::kTop);
            ASSERT_FALSE(ed.txtListInstr().empty());
            ed.cmdNextOp_Click();
        }
        EXPECT_EQ(ed.editPos(), ByteEditor::kTop);
        // Saving the unedited program leaves the file as it was.
        const std::vector<std::uint8_t> before = test::readAll(ws.txtInPathAndFln);
        ASSERT_EQ(ed.cmdWriteNes_Click(), 0);
        EXPECT_EQ(test::readAll(ws.txtInPathAndFln), before);
        ed.cmdReturn_Click();
    }
    EXPECT_GT(games, 0);
}
