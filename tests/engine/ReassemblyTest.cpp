// An outside check of the listing: with the settings that make it assembler-ready (no address
// column, no header block, ".byte" as the data text) ca65 and ld65 must rebuild the game's
// program byte for byte.
#include "tests/engine/EngineRig.h"

#include <cstdlib>
#include <fstream>

using namespace orvane;
using namespace orvane::test;

namespace {

// The two-page corpus games whose listings need no forced addressing: each absolute operand
// of theirs is assembled at the size it has in the game, and every label they use starts a
// listing line. (megamountain calls a routine in RAM, rhde uses labels that fall inside other
// lines, robo-ninja-climb has operands that ca65 would assemble at another size.)
const char *const kReassemblingGames[] = {
    "AccuracyCoin.nes", "NES-ca65-example_example.nes", "melojellos2.nes", "nesert-golfing.nes",
    "snow.nes",         "spacey-mcracey.nes",
};

bool haveCc65() {
    return std::system("command -v ca65 >/dev/null 2>&1 && command -v ld65 >/dev/null 2>&1") == 0;
}

// Disassembles a two-page game, reassembles the listing at $8000-$FFFF and returns the rebuilt
// program; empty when the assembler or the linker refused it (its messages are in the trace).
std::vector<std::uint8_t> rebuild(const std::string &game) {
    EngineRig r;
    Options &o = r.ws.options;
    o.valIncludeAddress = 0;
    o.valIncludeHeader = 0;
    o.textDB = ".byte";
    r.ws.txtInPathAndFln = game;
    EXPECT_EQ(GoClickDisassemble(r.ws, r.eng), 0) << r.ws.status.line(0);
    std::ofstream(r.tmp.path("prg.cfg")) << "MEMORY { PRG: start = $8000, size = $8000, "
                                            "fill = yes, file = %O; }\n"
                                            "SEGMENTS { CODE: load = PRG, type = ro; }\n";
    const std::string cmd = "cd '" + r.tmp.dir() + "' && ca65 -o out.o out.txt >log 2>&1 && " +
                            "ld65 -C prg.cfg -o prg.bin out.o >>log 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        ADD_FAILURE() << readText(r.tmp.path("log"));
        return {};
    }
    return readAll(r.tmp.path("prg.bin"));
}

// The 32 KB program of a game file without trainer.
std::vector<std::uint8_t> prgOf(const std::string &game) {
    const std::vector<std::uint8_t> file = readAll(game);
    return std::vector<std::uint8_t>(file.begin() + 16, file.begin() + 16 + 0x8000);
}

} // namespace

TEST(Reassembly, DemoGameRebuildsByteForByte) {
    if (!haveCc65()) GTEST_SKIP() << "ca65/ld65 not installed";
    const std::string game = std::string(ORVANE_SOURCE_DIR) + "/demo/demo.nes";
    const std::vector<std::uint8_t> prg = rebuild(game);
    EXPECT_TRUE(prg == prgOf(game)) << "rebuilt " << prg.size() << " bytes";
}

TEST(Reassembly, CorpusGamesRebuildByteForByte) {
    if (!haveCc65()) GTEST_SKIP() << "ca65/ld65 not installed";
    const std::string dir = romsDir();
    if (dir.empty()) GTEST_SKIP() << "no shared ROM folder";
    for (const char *name : kReassemblingGames) {
        SCOPED_TRACE(name);
        const std::string game = dir + "/" + name;
        const std::vector<std::uint8_t> prg = rebuild(game);
        EXPECT_TRUE(prg == prgOf(game)) << "rebuilt " << prg.size() << " bytes";
    }
}
