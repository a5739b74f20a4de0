// disassemble, export and labels with --project: a project made with the project command
// reproduces its listing and export, its labels come back as they went in, and a project that
// does not belong to the game is refused whole.
#include "core/FileIo.h"
#include "project/ProjectFile.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orvane;
using namespace orvane::test;

namespace {

// $C000 LDA #1 / JSR $C020 / RTS; $C020 LDX #5 / RTS; $C030 a routine only the table at
// $C040 leads to; $C050 a routine nothing leads to.
RomBuilder smallGame() {
    return RomBuilder(2, 1)
        .at(0xC000, {0xA9, 0x01, 0x20, 0x20, 0xC0, 0x60})
        .at(0xC020, {0xA2, 0x05, 0x60})
        .at(0xC030, {0xA9, 0x02, 0x60})
        .at(0xC040, {0x30, 0xC0, 0x30, 0xC0})
        .at(0xC050, {0xA0, 0x03, 0x60})
        .vectors(0xC000, 0xC000, 0xC000);
}

struct Fixture {
    TempDir tmp;
    std::string game = smallGame().write(tmp.path("game.nes"));
    std::string project = tmp.path("game.orvane");

    void edit(std::vector<std::string> args) {
        args.insert(args.begin(), {"project", game});
        const CliRun r = runCli(args);
        ASSERT_EQ(r.rc, 0) << r.err;
    }
    // Runs `command` on the game into folder `out` (made here); returns the run.
    CliRun run(const std::string &command, const std::string &out,
               std::vector<std::string> more = {}) {
        const std::string dir = tmp.path(out);
        std::filesystem::create_directories(dir);
        std::vector<std::string> args = {command, game, "-q", "--out-dir", dir};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args);
    }
    std::string text(const std::string &path) const { return readText(tmp.path(path)); }
};

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// The walk-through of the README: mark a table, name a routine, comment, add an entry point;
// the listing says what the project says, and the next run writes the same bytes.
TEST(CliProjectRun, AProjectMadeOnTheCommandLineReproducesItsListingAndExport) {
    Fixture f;
    const std::vector<std::uint8_t> game = readAll(f.game);
    ASSERT_EQ(f.run("disassemble", "plain").rc, 0);
    const std::string plain = f.text("plain/game.txt");
    EXPECT_FALSE(has(plain, "LDA #$02")); // nothing leads to $C030 without the table

    f.edit({"mark", "C040-C043", "addr-table"});
    f.edit({"name", "C030", "ShowTwo", "--comment", "reached through the table"});
    f.edit({"name", "C020", "ReadPad"});
    f.edit({"comment", "C000", "power-on"});
    f.edit({"entry", "C050"});

    const std::vector<std::string> withProject = {"--project", f.project};
    ASSERT_EQ(f.run("disassemble", "one", withProject).rc, 0);
    ASSERT_EQ(f.run("disassemble", "two", withProject).rc, 0);
    const std::string listing = f.text("one/game.txt");
    EXPECT_EQ(listing, f.text("two/game.txt"));
    for (const char *line : {"; power-on\r\nC000: LBL_vRST:\tLDA #$01\r\n",
                             "C002: \tJSR ReadPad\r\n", "C020: ReadPad: LDX #$05\r\n",
                             "; reached through the table\r\nC030: ShowTwo: LDA #$02\r\n",
                             "C050: LBL_C050: LDY #$03\r\n"})
        EXPECT_TRUE(has(listing, line)) << line;
    // The whole-ROM listing takes the same project.
    ASSERT_EQ(f.run("disassemble", "banks", {"--project", f.project, "--all-banks"}).rc, 0);
    const std::string banks = f.text("banks/game.txt");
    for (const char *line :
         {"C002: \tJSR ReadPad\r\n", "; reached through the table\r\nC030: ShowTwo: LDA #$02\r\n",
          "C050: LBL_C050: LDY #$03\r\n"})
        EXPECT_TRUE(has(banks, line)) << line;

    CliRun r = f.run("export", "src1", {"--project", f.project, "--verify"});
    ASSERT_EQ(r.rc, 0) << r.err;
    ASSERT_EQ(f.run("export", "src2", withProject).rc, 0);
    const std::string source = f.text("src1/game.s");
    EXPECT_EQ(source, f.text("src2/game.s"));
    EXPECT_TRUE(has(source, "ShowTwo:")) << source;
    EXPECT_TRUE(has(source, "JSR ReadPad")) << source;
    EXPECT_EQ(readAll(f.game), game); // the game is never written
}

// Project tables the export cannot write wholly from names still rebuild the game: an RTS-trick
// entry of $FFFF (a return to $0000, whose name minus one is no address) and an address whose
// second byte a JSR leads to (a place inside the entry's line) stay bytes, the others names.
TEST(CliProjectRun, TableEntriesThatNoNameGivesBackStayBytes) {
    struct Case {
        const char *what;
        RomBuilder game;
        std::vector<std::vector<std::string>> edits;
        const char *named; // an entry still written from its target's name
    };
    const std::vector<Case> cases = {
        {"return to $0000",
         RomBuilder(2, 1)
             .at(0xC000, {0xA9, 0x01, 0x60})
             .at(0xC030, {0xA9, 0x02, 0x60})
             .at(0xC040, {0xFF, 0xFF, 0x2F, 0xC0})
             .vectors(0xC000, 0xC000, 0xC000),
         {{"mark", "C040-C043", "rts-table"}},
         "ShowTwo-1"},
        {"JSR into an entry",
         RomBuilder(2, 1)
             .at(0xC000, {0x20, 0x41, 0xC0, 0x60})
             .at(0xC030, {0xA9, 0x02, 0x60})
             .at(0xC040, {0x30, 0xC0, 0x30, 0xC0})
             .vectors(0xC000, 0xC000, 0xC000),
         {{"mark", "C040-C043", "addr-table"}, {"mark", "C000-C003", "code"}},
         "ShowTwo"},
    };
    for (const Case &c : cases) {
        for (const bool allBanks : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (allBanks ? ", all banks" : ""));
            Fixture f;
            c.game.write(f.game);
            for (const std::vector<std::string> &edit : c.edits)
                f.edit(edit);
            f.edit({"name", "C030", "ShowTwo"});
            std::vector<std::string> args = {"--project", f.project, "--verify"};
            if (allBanks) args.push_back("--all-banks");
            const CliRun r = f.run("export", "src", args);
            EXPECT_EQ(r.rc, 0) << r.out << r.err;
            std::string source;
            for (const auto &file : std::filesystem::directory_iterator(f.tmp.path("src")))
                if (file.path().extension() == ".s") source += readText(file.path().string());
            EXPECT_TRUE(has(source, c.named)) << source;
        }
    }
}

// Label files into a project and back out: labels --project writes the very file imported.
TEST(CliProjectRun, LabelsGoThroughAProjectUnchanged) {
    for (const char *format : {"nl", "mlb"}) {
        SCOPED_TRACE(format);
        Fixture f;
        writeNewFile(f.tmp.path("given.mlb"), "P:4020:ReadPad:reads the pad\n"
                                              "P:4050:Unused\n"
                                              "P:4060-4067:Buffer:eight bytes\n"
                                              "R:0010:Counter:frames\n");
        const CliRun made =
            f.run("labels", "first", {"--format", format, "--labels", f.tmp.path("given.mlb")});
        ASSERT_EQ(made.rc, 0) << made.err;
        const std::string first = f.tmp.path("first");
        std::vector<std::string> files =
            std::string(format) == "mlb"
                ? std::vector<std::string>{"game.mlb"}
                : std::vector<std::string>{"game.nes.1.nl", "game.nes.ram.nl"};
        ASSERT_GE(fileLength(first + "/" + files[0]), 0);
        std::vector<std::string> args = {"import"};
        for (const std::string &file : files)
            args.push_back(first + "/" + file);
        f.edit(args);
        ASSERT_EQ(f.run("labels", "second", {"--format", format, "--project", f.project}).rc, 0);
        for (const std::string &file : files) {
            ASSERT_GE(fileLength(first + "/" + file), 0) << file;
            EXPECT_EQ(f.text("second/" + file), readText(first + "/" + file)) << file;
        }
        EXPECT_TRUE(has(f.text("second/" + files[0]), "ReadPad")) << f.text("second/" + files[0]);
    }
}

// The project's settings come before --set, so --set still wins.
TEST(CliProjectRun, TheProjectsSettingsComeBeforeSet) {
    Fixture f;
    f.edit({"name", "C050", "Unused"});
    Project p;
    std::vector<std::string> problems;
    ASSERT_TRUE(loadProjectFile(f.project, p, problems));
    p.settings = {{"labelPrefix", "P_"}};
    ASSERT_TRUE(saveProjectFile(f.project, p));
    ASSERT_EQ(f.run("disassemble", "project", {"--project", f.project}).rc, 0);
    EXPECT_TRUE(has(f.text("project/game.txt"), "JSR P_C020"));
    ASSERT_EQ(f.run("disassemble", "set", {"--project", f.project, "--set", "labelPrefix=S_"}).rc,
              0);
    EXPECT_TRUE(has(f.text("set/game.txt"), "JSR S_C020"));
}

// Another game's project, a file that is not well-formed and one with overlapping ranges are
// refused whole, with the reasons on standard error and nothing written.
TEST(CliProjectRun, ABadProjectIsRefusedWhole) {
    Fixture f;
    const std::string other = RomBuilder(2, 1)
                                  .at(0xC000, {0x60})
                                  .vectors(0xC000, 0xC000, 0xC000)
                                  .write(f.tmp.path("other.nes"));
    ASSERT_EQ(runCli({"project", other, "name", "C000", "Start"}).rc, 0);
    // Two ranges sharing bytes, written for the right game.
    Project p;
    std::string error;
    ASSERT_TRUE(readGameIdentity(f.game, p.game, error));
    ProjectRange a, b;
    a.start = 0xC000, a.end = 0xC00F, a.type = RangeType::Data;
    b.start = 0xC008, b.end = 0xC01F, b.type = RangeType::Code;
    p.ranges = {a, b};
    ASSERT_TRUE(saveProjectFile(f.tmp.path("overlap.orvane"), p));
    const std::string overlapping = readText(f.tmp.path("overlap.orvane"));
    struct Case {
        const char *what;
        std::string text; // the project file; empty: the other game's
        const char *said;
    } cases[] = {
        {"another game", "", "belongs to another game"},
        {"not TOML",
         "format = 1\nranges = [ { at = \"C000-C00F\", type = ", "the project file is refused"},
        {"overlap", overlapping, "line "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = f.tmp.path("other.orvane");
        if (!c.text.empty()) {
            path = f.tmp.path("bad.orvane");
            writeNewFile(path, c.text);
        }
        for (const char *command : {"disassemble", "export", "labels"}) {
            const CliRun r = f.run(command, std::string("refused-") + command, {"--project", path});
            EXPECT_EQ(r.rc, 1) << command;
            EXPECT_TRUE(has(r.err, c.said)) << command << ": " << r.err;
        }
        EXPECT_EQ(fileLength(f.tmp.path("refused-disassemble/game.txt")), -1);
        EXPECT_EQ(fileLength(f.tmp.path("refused-export/game.s")), -1);
    }
    EXPECT_EQ(f.run("disassemble", "missing", {"--project", f.tmp.path("none.orvane")}).rc, 1);
}
