// Every command of the command line over every corpus game, on copies: each run ends in 0 or
// in 1 with a status line, a job changes only its own byte range of the copy, and the corpus
// itself is never touched.
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using orvane::test::readAll;
using orvane::test::runCli;
using orvane::test::TempDir;

namespace {

namespace fs = std::filesystem;

// First offset where a and b differ outside [from, to), or -1; a size change counts
// unless the file grew by exactly the range (a page appended after the PRG).
long long changedOutside(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b,
                         std::size_t from, std::size_t to) {
    if (a.size() != b.size() && !(b.size() == to && a.size() == from)) return -2;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if ((i < from || i >= to) && a[i] != b[i]) return static_cast<long long>(i);
    return -1;
}

} // namespace

TEST(CliCorpus, EveryCommandOverEveryGame) {
    const std::string roms = orvane::test::romsDir();
    if (roms.empty()) GTEST_SKIP() << "no corpus";
    std::vector<fs::path> games;
    for (const auto &e : fs::directory_iterator(roms))
        if (e.path().extension() == ".nes") games.push_back(e.path());
    ASSERT_FALSE(games.empty());

    for (const fs::path &rom : games) {
        SCOPED_TRACE(rom.filename().string());
        const std::vector<std::uint8_t> corpusBytes = readAll(rom.string());
        ASSERT_GE(corpusBytes.size(), 16u);
        TempDir tmp;
        const std::string game = tmp.path(rom.filename().string());
        const std::string base = rom.stem().string();
        const std::string out = tmp.path("out/");
        fs::create_directory(out);
        auto fresh = [&] {
            fs::copy_file(rom, game, fs::copy_options::overwrite_existing);
            fs::permissions(game, fs::perms::owner_read | fs::perms::owner_write);
        };
        fresh();
        const std::size_t prgFrom = 16 + ((corpusBytes[6] & 4) ? 512 : 0);
        const std::size_t chrFrom = prgFrom + corpusBytes[4] * std::size_t{16384};
        std::string printed;
        auto run = [&](std::vector<std::string> args) {
            const int rc = runCli(args, printed);
            EXPECT_TRUE(rc == 0 || rc == 1) << args[0] << " gave " << rc;
            if (rc == 1) {
                EXPECT_FALSE(printed.empty()) << args[0] << " refused without a line";
            }
            return rc;
        };

        // Jobs that only read the game.
        const std::vector<std::vector<std::string>> readers = {
            {"analyse", game},
            {"peek", game},
            {"peek", game, "C000"},
            {"disassemble", game, "--out-dir", out},
            {"disassemble", game, "--out-dir", out, "--set", "RunTrace=0", "--set", "addrLen=8",
             "--set", "valIncludeHeader=0", "--set", "GroupDB=0", "--set", "asmFileName=linear"},
            {"extract", game, "--out-dir", out},
            {"extract", game, "--out-dir", out, "--special-address", "--set", "valAddDivider=1"},
        };
        for (const auto &args : readers) {
            SCOPED_TRACE(args[0]);
            const int rc = run(args);
            EXPECT_EQ(readAll(game), corpusBytes);
            if (args[0] == "disassemble") {
                const std::string listing = out + (args.size() > 4 ? "linear" : base) + ".txt";
                EXPECT_EQ(fs::exists(listing), rc == 0);
                if (rc == 0) {
                    EXPECT_GT(fs::file_size(listing), 0u);
                }
            }
            if (args[0] == "extract" && args.size() == 4) {
                const bool embedded = corpusBytes[5] == 0;
                EXPECT_EQ(rc, embedded ? 1 : 0) << printed;
                if (rc == 0) {
                    EXPECT_EQ(fs::file_size(out + base + "_00.bmp"), 16502u);
                }
            }
        }

        // Jobs that change the game, each on a fresh copy, each within its own bytes.
        std::string bitmap;
        for (const auto &e : fs::directory_iterator(out))
            if (e.path().extension() == ".bmp") bitmap = e.path().string();
        ASSERT_FALSE(bitmap.empty()) << "the special address always gives a bitmap";
        struct Writer {
            std::vector<std::string> args;
            std::size_t from, to;
        };
        const std::vector<Writer> writers = {
            {{"insert", game, bitmap, "--out-dir", out}, chrFrom, chrFrom + 8192},
            {{"clean", game}, 6, 16},
            {{"clean", game, "--strip-byte7"}, 6, 16},
            {{"clean", game, "--mapper", "3"}, 6, 16},
            {{"poke", game, "FFF0", "EA", "EA"}, prgFrom, chrFrom},
        };
        for (const Writer &w : writers) {
            SCOPED_TRACE(w.args[0] + " " + (w.args.size() > 2 ? w.args[2] : ""));
            fresh();
            const int rc = run(w.args);
            const std::vector<std::uint8_t> now = readAll(game);
            if (rc == 1) {
                EXPECT_EQ(now, corpusBytes);
            } else {
                EXPECT_EQ(changedOutside(corpusBytes, now, w.from, w.to), -1);
            }
        }
        EXPECT_EQ(readAll(rom.string()), corpusBytes);
    }
}
