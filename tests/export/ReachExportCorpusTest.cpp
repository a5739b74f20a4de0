// With the reachability-first analysis every shared game the loader accepts still exports and
// rebuilds byte for byte, through the command line as a user would ask for it.
#include "core/FileIo.h"
#include "tests/export/ExportRig.h"
#include "tests/support/CliRun.h"

using namespace orvane;
using namespace orvane::test;

TEST(ReachExportCorpus, EveryAcceptedGameRebuildsExactly) {
    const std::string dir = romsDir();
    if (dir.empty()) GTEST_SKIP() << "no shared ROM folder";
    if (!haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    int verified = 0;
    for (const std::string &g : filesIn(dir)) {
        if (g.size() <= 4 || g.substr(g.size() - 4) != ".nes") continue;
        SCOPED_TRACE(g);
        Workspace probe;
        probe.txtInPathAndFln = dir + g;
        if (procLoadRom(probe) == 1) continue;
        TempDir tmp;
        const CliRun r = runCli({"export", dir + g, "--out-dir", tmp.path("src"), "--set",
                                 "ReachabilityFirst=1", "--verify"});
        EXPECT_EQ(r.rc, 0) << r.out << r.err;
        const std::string ok =
            "Verified: " + std::to_string(fileLength(dir + g)) + " bytes identical.\n";
        EXPECT_NE(r.out.find(ok), std::string::npos) << r.out;
        verified += r.rc == 0 ? 1 : 0;
    }
    EXPECT_GT(verified, 0);
    std::printf("%d games verified with the reachability-first analysis\n", verified);
}
