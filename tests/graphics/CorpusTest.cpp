#include "graphics/Graphics.h"
#include "tests/graphics/GraphicsJob.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orvane;
using namespace orvane::test;

// Every game of the shared folder that has CHR pages extracts all of them, and its first page
// goes back in byte for byte.
TEST(GraphicsCorpus, EveryGameWithChrPagesExtractsAndRoundTrips) {
    const std::string roms = romsDir();
    if (roms.empty()) GTEST_SKIP() << "no shared ROM folder";
    int withChr = 0;
    for (const auto &e : std::filesystem::directory_iterator(roms)) {
        if (e.path().extension() != ".nes") continue;
        GraphicsJob job;
        std::filesystem::copy_file(e.path(), job.ws.txtInPathAndFln);
        const std::vector<std::uint8_t> before = job.game();
        ASSERT_GE(before.size(), 16u);
        const int chrPages = before[5];
        if (chrPages == 0) continue;
        ++withChr;
        const std::string name = e.path().filename().string();
        ASSERT_EQ(GoClickExtract(job.ws), 0) << name << ": " << job.lastLine();
        for (int p = 0; p < chrPages; ++p) {
            const std::string bmp = bmpFileName(job.ws.options, p);
            EXPECT_EQ(std::filesystem::file_size(bmp), 16502u) << name << " page " << p;
        }
        EXPECT_EQ(GoClickInsert(job.ws), 0) << name << ": " << job.lastLine();
        EXPECT_EQ(job.game(), before) << name;
    }
    EXPECT_GT(withChr, 0);
}
