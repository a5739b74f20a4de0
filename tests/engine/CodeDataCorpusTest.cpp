// The measure of the code/data log on the shared games: with a log that marks every byte an
// independent reachability walk passes through as code (opcode starts as entries) and every
// other PRG byte as data, the listing's code/data split is the log's, byte for byte.
#include "core/FileIo.h"
#include "tests/engine/EngineRig.h"
#include "tests/support/ReachWalk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace orvane;
using namespace orvane::test;

namespace {

// The PRG offset the power-on window shows at $8000 + k, as the cartridge wires it.
std::size_t prgOffsetOf(const CpuWindow &w, std::size_t k) {
    if (w.prgPages == 1) return k & 0x3FFF;
    if (w.mapper == 2 && k >= 0x4000)
        return static_cast<std::size_t>(w.prgPages - 1) * 0x4000 + k - 0x4000;
    return k;
}

} // namespace

TEST(CodeDataCorpus, ListingSplitEqualsAWholeLog) {
    const std::string dir = romsDir();
    if (dir.empty()) GTEST_SKIP() << "no shared ROM folder";
    const std::string base = dir.back() == '/' ? dir : dir + "/";
    int measured = 0;
    for (const std::string &name : corpusGames()) {
        SCOPED_TRACE(name);
        const std::string path = base + name;
        EngineRig r;
        r.ws.txtInPathAndFln = path;
        r.ws.options.setSymbols();
        setOpSizesFromSettings(r.eng, r.ws.options);
        if (procLoadRom(r.ws) == 1) continue; // the one-window engine refuses it
        CpuWindow w;
        ASSERT_TRUE(readCpuWindow(path, w));
        const std::vector<std::uint8_t> reach = reachWalk(w);
        std::vector<std::uint8_t> head;
        ASSERT_TRUE(readBytes(path, 0, 16, head));
        const std::size_t prgSize = static_cast<std::size_t>(head[4]) * 16384;
        const std::size_t chrSize = static_cast<std::size_t>(head[5]) * 8192;
        // Mesen 1's plain form: bit 0 code, bit 1 data, bit 7 an instruction's first byte.
        std::vector<std::uint8_t> log(prgSize + chrSize, 0);
        for (std::size_t p = 0; p < prgSize; ++p)
            log[p] = 0x02;
        for (std::size_t k = 0; k < reach.size(); ++k) {
            const std::size_t p = prgOffsetOf(w, k);
            if (reach[k] == 0) continue;
            log[p] = static_cast<std::uint8_t>((log[p] & 0x80) | 0x01 | (reach[k] == 4 ? 0x80 : 0));
        }
        const std::string cdl = r.tmp.path("game.cdl");
        ASSERT_TRUE(writeNewFile(cdl, std::string(log.begin(), log.end())));
        ASSERT_EQ(readOutsideFacts(r.ws, {cdl, {}}, r.eng.outside), 0);
        ASSERT_EQ(procProcess(r.ws, r.eng), 0);

        // The instructions the listing lists, and their operands.
        const Game &g = r.ws.game;
        long long code = 0, listed = 0, differ = 0;
        std::int32_t firstDiffer = -1;
        const std::int32_t count = g.gameEnd - 0x8000 + 1;
        std::vector<bool> isCode(static_cast<std::size_t>(count), false);
        for (std::int32_t k = 0; k < count; ++k) {
            const std::int32_t i = g.retRomIndex(0x8000 + k);
            const int n = r.eng.OpSizeTable[g.rom(i)];
            if (!r.eng.model.listedAsInstruction(0x8000 + k)) continue;
            for (int j = 0; j < n && k + j < count; ++j)
                isCode[static_cast<std::size_t>(k + j)] = true;
            k += n - 1;
        }
        for (std::int32_t k = 0; k < count; ++k) {
            const bool logged =
                (log[static_cast<std::size_t>(g.retRomIndex(0x8000 + k) - 0x8000)] & 1) != 0;
            code += logged;
            listed += isCode[static_cast<std::size_t>(k)];
            if (logged != isCode[static_cast<std::size_t>(k)]) {
                ++differ;
                if (firstDiffer < 0) firstDiffer = 0x8000 + k;
            }
        }
        std::printf("%-40s %6lld code bytes logged, %6lld listed as code, %lld differ\n",
                    name.c_str(), code, listed, differ);
        EXPECT_EQ(differ, 0) << "first at $" << std::hex << firstDiffer;
        ++measured;
    }
    EXPECT_GT(measured, 0);
}

// The generated game: ca65 source whose every PRG byte is known (instruction start, operand,
// data, never touched), with the logs FCEUX and Mesen 2 would write of it. In the listing's
// window every byte the logs saw is listed as what it is.
TEST(CodeDataFixture, BothLogFormsGiveTheSourceTruth) {
    for (const char *tool : {"python3", "ca65", "ld65"})
        if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << tool << " is not installed";
    TempDir built;
    ASSERT_EQ(std::system((std::string("python3 ") + ORVANE_SOURCE_DIR +
                           "/tests/support/make_annotated_game.py " + built.dir() + " 11")
                              .c_str()),
              0);
    const std::vector<std::uint8_t> truth = readAll(built.path("truth.bin"));
    ASSERT_FALSE(truth.empty());
    for (const char *log : {"game.fceux.cdl", "game.mesen.cdl"}) {
        SCOPED_TRACE(log);
        EngineRig r;
        r.ws.txtInPathAndFln = built.path("game.nes");
        r.ws.options.setSymbols();
        setOpSizesFromSettings(r.eng, r.ws.options);
        ASSERT_EQ(procLoadRom(r.ws), 0);
        ASSERT_EQ(readOutsideFacts(r.ws, {built.path(log), {}}, r.eng.outside), 0);
        ASSERT_EQ(procProcess(r.ws, r.eng), 0);
        const Game &g = r.ws.game;
        long long seen = 0, wrong = 0;
        std::int32_t firstWrong = -1;
        std::vector<std::uint8_t> role(static_cast<std::size_t>(g.gameEnd - 0x8000 + 1), 3);
        for (std::int32_t k = 0; k <= g.gameEnd - 0x8000; ++k) {
            const std::int32_t i = g.retRomIndex(0x8000 + k);
            const int n = r.eng.OpSizeTable[g.rom(i)];
            if (!r.eng.model.listedAsInstruction(0x8000 + k)) continue;
            role[static_cast<std::size_t>(k)] = 1;
            for (int j = 1; j < n && k + j < static_cast<std::int32_t>(role.size()); ++j)
                role[static_cast<std::size_t>(k + j)] = 2;
            k += n - 1;
        }
        for (std::size_t k = 0; k < role.size(); ++k) {
            const std::uint8_t t = truth[static_cast<std::size_t>(
                g.retRomIndex(0x8000 + static_cast<std::int32_t>(k)) - 0x8000)];
            if (t == 0) continue; // never touched: the engine's own guess
            ++seen;
            if (t != role[k]) {
                ++wrong;
                if (firstWrong < 0) firstWrong = 0x8000 + static_cast<std::int32_t>(k);
            }
        }
        std::printf("%s: %lld bytes of the window seen, %lld listed otherwise\n", log, seen, wrong);
        EXPECT_GT(seen, 0);
        EXPECT_EQ(wrong, 0) << "first at $" << std::hex << firstWrong;
    }
}
