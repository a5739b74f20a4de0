// Every shared test game either disassembles or is refused with the loader's own message.
#include "tests/engine/EngineRig.h"

#include <algorithm>

using namespace orvane;
using namespace orvane::test;

// A game passes if the full run reports Complete and writes a non-empty listing; otherwise loading
// it alone in a fresh workspace must fail with the same status line, so every failure comes from
// the loader.
TEST(Corpus, EveryGameCompletesOrIsRefusedByTheLoader) {
    const std::string dir = romsDir();
    if (dir.empty()) GTEST_SKIP() << "no shared ROM folder";
    const std::vector<std::string> games = corpusGames();
    ASSERT_FALSE(games.empty());
    // Adds a slash only when the folder path lacks one.
    const std::string base = dir.back() == '/' ? dir : dir + "/";
    for (const std::string &g : games) {
        SCOPED_TRACE(g);
        EngineRig r;
        r.ws.txtInPathAndFln = base + g;
        const int rc = GoClickDisassemble(r.ws, r.eng);
        if (rc == 0) {
            EXPECT_EQ(r.ws.status.line(0).rfind("Complete. ", 0), 0u);
            EXPECT_GT(readText(r.listingPath()).size(), 0u);
        } else {
            Workspace alone;
            alone.txtInPathAndFln = base + g;
            ASSERT_EQ(procLoadRom(alone), 1) << "refused after loading";
            EXPECT_EQ(r.ws.status.line(0), alone.status.line(0));
        }
    }
}
