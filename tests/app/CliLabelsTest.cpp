// The command line with code/data logs and label files: the labels command, its round trip
// through --labels, a refused log, and names in the exported source.
#include "app/Cli.h"
#include "core/FileIo.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace orvane;
using namespace orvane::test;

namespace {

std::vector<std::string> filesEndingIn(const std::string &dir, const std::string &end) {
    std::vector<std::string> out;
    if (DIR *d = ::opendir(dir.c_str())) {
        while (dirent *e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > end.size() && n.compare(n.size() - end.size(), end.size(), end) == 0)
                out.push_back(dir + "/" + n);
        }
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Listing, labels in the given format, listing again with those labels: the same text.
void roundTrip(const std::string &game, const std::string &format) {
    TempDir tmp;
    for (const char *d : {"plain", "named", "labels"})
        ASSERT_EQ(::mkdir(tmp.path(d).c_str(), 0755), 0);
    ASSERT_EQ(runCli({"disassemble", game, "--out-dir", tmp.path("plain")}).rc, 0);
    const CliRun labels =
        runCli({"labels", game, "--out-dir", tmp.path("labels"), "--format", format});
    ASSERT_EQ(labels.rc, 0) << labels.out << labels.err;
    const std::vector<std::string> files = filesEndingIn(tmp.path("labels"), "." + format);
    ASSERT_FALSE(files.empty());
    for (const std::string &f : files)
        EXPECT_NE(labels.err.find("Wrote " + f + "\n"), std::string::npos) << f;
    std::vector<std::string> args = {"disassemble", game, "--out-dir", tmp.path("named")};
    for (const std::string &f : files) {
        args.push_back("--labels");
        args.push_back(f);
    }
    const CliRun named = runCli(args);
    ASSERT_EQ(named.rc, 0) << named.out;
    const std::string name = game.substr(game.find_last_of('/') + 1);
    const std::string txt = name.substr(0, name.rfind('.')) + ".txt";
    const std::string a = readText(tmp.path("plain/" + txt)),
                      b = readText(tmp.path("named/" + txt));
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the listing changed with its own labels";
}

bool sameFileOnDisk(const std::string &a, const std::string &b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_ino == sb.st_ino;
}

RomBuilder namedGame() {
    RomBuilder b(2, 1);
    // Reset: LDA $05 / STA $0300 / JSR sub / JMP self; sub: STA $2000 / RTS.
    b.at(0x8000, {0xA5, 0x05, 0x8D, 0x00, 0x03, 0x20, 0x10, 0x80, 0x4C, 0x08, 0x80});
    b.at(0x8010, {0x8D, 0x00, 0x20, 0x60});
    b.vectors(0x8000, 0x8000, 0x8000);
    return b;
}

} // namespace

TEST(CliLabels, RoundTripOnTheDemoGame) {
    const std::string demo = std::string(ORVANE_SOURCE_DIR) + "/demo/demo.nes";
    roundTrip(demo, "nl");
    roundTrip(demo, "mlb");
}

TEST(CliLabels, RoundTripOnCorpusGames) {
    const std::string dir = romsDir();
    if (dir.empty()) GTEST_SKIP() << "no shared ROM folder";
    const std::string base = dir.back() == '/' ? dir : dir + "/";
    // 32 KB, 16 KB shown at $C000, and UxROM's first and last page.
    for (const char *g : {"AccuracyCoin.nes", "robo-ninja-climb.nes", "nrom-template.nes",
                          "megamountain.nes", "super-homebrew-war.nes"}) {
        SCOPED_TRACE(g);
        if (fileLength(base + g) <= 0) continue;
        roundTrip(base + g, "nl");
        roundTrip(base + g, "mlb");
    }
}

TEST(CliLabels, StatusLinesAndFilesOfTheLabelsCommand) {
    TempDir tmp;
    const std::string game = namedGame().write(tmp.path("named.nes"));
    const CliRun r = runCli({"labels", game});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "Process Started: Checking directories and files\nReading input file\n"
                     "Preliminary scan...\nTracing from Vectors...\nInterpreting Opcodes...\n"
                     "Writing label files\nComplete. 3 labels written.\n");
    EXPECT_EQ(r.err, "Wrote " + tmp.path("named.nes.0.nl") + "\n");
    // The Reset target by its vector name, the jump-to-self and the subroutine; all in bank 0.
    EXPECT_EQ(readText(tmp.path("named.nes.0.nl")),
              "$8000#LBL_vRST#\n$8008#LBL_8008#\n$8010#LBL_8010#\n");
}

TEST(CliLabels, ARefusedLogStopsTheJobAndWritesNothing) {
    TempDir tmp;
    const std::string game = namedGame().write(tmp.path("named.nes"));
    ASSERT_TRUE(writeNewFile(tmp.path("short.cdl"), std::string(100, '\1')));
    for (const char *cmd : {"disassemble", "labels", "export"}) {
        SCOPED_TRACE(cmd);
        const CliRun r = runCli({cmd, game, "--cdl", tmp.path("short.cdl")});
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.out.find("Attempt failed: The code/data log has 100 bytes; this game needs "
                             "40960 (32768 PRG + 8192 CHR).\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.err, "Attempt failed: The code/data log has 100 bytes; this game needs 40960 "
                         "(32768 PRG + 8192 CHR): " +
                             tmp.path("short.cdl") + "\n");
    }
    const CliRun missing = runCli({"disassemble", game, "--labels", tmp.path("none.nl")});
    EXPECT_EQ(missing.rc, 1);
    EXPECT_EQ(missing.err,
              "Attempt failed: Cannot read the label file none.nl: " + tmp.path("none.nl") + "\n");
    EXPECT_EQ(fileLength(tmp.path("named.txt")), -1);
}

TEST(CliLabels, ExportUsesTheNamesAndStillRebuildsTheGame) {
    TempDir tmp;
    const std::string game = namedGame().write(tmp.path("named.nes"));
    ASSERT_TRUE(writeNewFile(tmp.path("named.mlb"), "P:0010:SetControl:picture on\n"
                                                    "R:0005:counter\nR:0300:buffer\n"
                                                    "G:2000:PPU_CTRL\nR:0007:PPUMASK\n"));
    const bool tools = std::system("command -v ca65 >/dev/null 2>&1 && "
                                   "command -v ld65 >/dev/null 2>&1") == 0;
    std::vector<std::string> args = {"export", game, "--labels", tmp.path("named.mlb")};
    if (tools) args.push_back("--verify");
    const CliRun r = runCli(args);
    ASSERT_EQ(r.rc, 0) << r.out;
    if (tools) {
        EXPECT_NE(r.out.find("Verified: 40976 bytes identical.\n"), std::string::npos);
    }
    // A name the source gives a register is kept for the register.
    EXPECT_NE(r.out.find("Warning: Label \"PPUMASK\" is the source's name for $2001; renamed "
                         "PPUMASK_2.\n"),
              std::string::npos)
        << r.out;
    const std::string s = readText(tmp.path("named_src/named.s"));
    for (const char *text : {"counter = $0005\n", "buffer = $0300\n", "PPU_CTRL = $2000\n",
                             "PPUMASK_2 = $0007\n", "\tLDA counter\n", "\tSTA buffer\n",
                             "\tJSR SetControl\n", "SetControl:\n", "\tSTA PPU_CTRL\t"})
        EXPECT_NE(s.find(text), std::string::npos) << text << "\n" << s;
}

TEST(CliLabels, ALabelFileNeverReplacesTheGame) {
    // A Mesen file takes the game's own name with .mlb; an FCEUX name list can be the game
    // under a second name (a hard link in the output folder).
    struct Case {
        const char *game, *format, *link;
    } cases[] = {{"x.mlb", "mlb", nullptr}, {"g.nes", "nl", "out/g.nes.0.nl"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.game);
        TempDir tmp;
        ASSERT_EQ(::mkdir(tmp.path("out").c_str(), 0755), 0);
        const std::string game = namedGame().write(tmp.path(c.game));
        std::vector<std::string> args = {"labels", game, "--format", c.format};
        if (c.link) {
            ASSERT_EQ(::link(game.c_str(), tmp.path(c.link).c_str()), 0);
            args.insert(args.end(), {"--out-dir", tmp.path("out")});
        }
        const std::string before = readText(game);
        const CliRun r = runCli(args);
        EXPECT_EQ(r.rc, 1);
        EXPECT_NE(r.out.find("Attempt failed: The label file would replace the game file.\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(r.err,
                  "Attempt failed: The label file would replace the game file: " + game + "\n");
        EXPECT_TRUE(readText(game) == before);
        if (c.link) {
            EXPECT_TRUE(sameFileOnDisk(game, tmp.path(c.link)));
        }
    }
}

TEST(CliLabels, ControlCharactersOfALabelFileReachNoTerminal) {
    TempDir tmp;
    const std::string game = namedGame().write(tmp.path("named.nes"));
    const char text[] = "P:0000:\x1B[2J\nP:0010:a\0b\nP:0011:\x07\x1B]0;t\n";
    ASSERT_TRUE(writeNewFile(tmp.path("evil.mlb"), std::string(text, sizeof text - 1)));
    for (const char *cmd : {"disassemble", "labels"}) {
        SCOPED_TRACE(cmd);
        const CliRun r = runCli({cmd, game, "--labels", tmp.path("evil.mlb")});
        EXPECT_EQ(r.rc, 0) << r.out;
        for (const std::string *s : {&r.out, &r.err})
            for (const char ch : *s)
                EXPECT_FALSE((static_cast<unsigned char>(ch) < 0x20 && ch != '\n') || ch == 0x7F)
                    << "a raw control byte " << static_cast<int>(ch) << " in\n"
                    << *s;
        for (const char *line :
             {"Warning: Label \"\\x1B[2J\" (evil.mlb line 1) is not an assembler symbol; "
              "renamed _2J.\n",
              "Warning: Label \"a\\x00b\" (evil.mlb line 2) is not an assembler symbol; "
              "renamed a_b.\n",
              "Warning: Label \"\\x07\\x1B]0;t\" (evil.mlb line 3) is not an assembler symbol; "
              "renamed _0_t.\n"})
            EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}
