// The project command: edits kept in the project file, the game never changed, another game
// refused, da65 info files in and out.
#include "core/FileIo.h"
#include "project/ProjectFile.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// tmp must stay declared before game and project, because their initializers call tmp.path. The
// game is written when the fixture is built; the project path is only a name until a command saves
// it.
struct Fixture {
    TempDir tmp;
    std::string game = RomBuilder(2, 1)
                           .at(0xC000, {0xA9, 0x01, 0x60})
                           .vectors(0xC000, 0xC000, 0xC000)
                           .write(tmp.path("game.nes"));
    std::string project = tmp.path("game.orvane");

    // Every call becomes `project GAME args...`.
    CliRun run(std::vector<std::string> args) {
        args.insert(args.begin(), {"project", game});
        return runCli(args);
    }
};

} // namespace

TEST(CliProject, EditsLandInTheProjectFileAndNeverInTheGame) {
    Fixture f;
    const std::vector<std::uint8_t> gameBefore = readAll(f.game);
    // With no subcommand, the command prints a summary, which writes nothing.
    CliRun r = f.run({});
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("Project: " + f.project + " (not saved yet)\n"), std::string::npos);
    EXPECT_EQ(fileLength(f.project), -1); // a summary writes nothing

    r = f.run({"name", "C000", "ReadPad", "--comment", "takes X"});
    ASSERT_EQ(r.rc, 0) << r.err;
    // The result goes to standard output and the "Wrote" line to standard error.
    EXPECT_EQ(r.out, "Named C000 ReadPad.\n");
    EXPECT_EQ(r.err, "Wrote " + f.project + "\n");
    ASSERT_EQ(f.run({"mark", "FFFA-FFFF", "words"}).rc, 0);
    // A leading $ on addresses is accepted.
    ASSERT_EQ(f.run({"mark", "$8000-$800F", "data"}).rc, 0);
    // A split table needs --high: its high half starts at 8014, the same length as 8010-8013.
    ASSERT_EQ(f.run({"mark", "8010-8013", "split", "--high", "8014"}).rc, 0);
    ASSERT_EQ(f.run({"comment", "C002", "back to the caller"}).rc, 0);
    // The C++ text holds a backslash and an n, which the command stores as a real newline (see the
    // check on blockComments).
    ASSERT_EQ(f.run({"block", "C000", "Start of the program.\\nRuns once."}).rc, 0);
    ASSERT_EQ(f.run({"place", "1", "C000"}).rc, 0);
    ASSERT_EQ(f.run({"entry", "C100"}).rc, 0);
    // Renaming keeps the comment unless a new one is given.
    ASSERT_EQ(f.run({"name", "C000", "Start"}).rc, 0);
    // Marking over part of a range trims it.
    ASSERT_EQ(f.run({"mark", "8004-8007", "code"}).rc, 0);

    EXPECT_EQ(readAll(f.game), gameBefore);
    Project p;
    std::vector<std::string> problems;
    ASSERT_TRUE(loadProjectFile(f.project, p, problems));
    ASSERT_EQ(p.labels.size(), 1u);
    EXPECT_EQ(p.labels[0].name, "Start");
    EXPECT_EQ(p.labels[0].comment, "takes X");
    // Ranges come back ordered by start: 8000, 8004, 8008, the split table at 8010, then words at
    // FFFA.
    ASSERT_EQ(p.ranges.size(), 5u);
    EXPECT_EQ(rangeText(p.ranges[0]) + rangeTypeName(p.ranges[0].type), "8000-8003data");
    EXPECT_EQ(rangeText(p.ranges[1]) + rangeTypeName(p.ranges[1].type), "8004-8007code");
    EXPECT_EQ(rangeText(p.ranges[2]) + rangeTypeName(p.ranges[2].type), "8008-800Fdata");
    EXPECT_EQ(p.ranges[3].high, 0x8014);
    EXPECT_EQ(p.lineComments.at(0).text, "back to the caller");
    // An entry given without a bank is stored with bank -1.
    EXPECT_EQ(p.entries.at(0).at, (Place{-1, 0xC100}));
    EXPECT_EQ(p.blockComments.at(0).text, "Start of the program.\nRuns once.");
    EXPECT_EQ(p.banks.at(0).window, 0xC000);

    r = f.run({});
    EXPECT_NE(r.out.find("Ranges: 5 (1 code, 2 data, 1 split, 1 words)\nLabels: 1\n"),
              std::string::npos)
        << r.out;

    // Unmarking a split table needs both halves; the whole table goes.
    r = f.run({"unmark", "8010-8013"});
    // Exit status 1 is a refusal.
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Error: the split table 8010-8013 lies partly in 8010-8013"),
              std::string::npos);
    // 8000-8017 covers the split table and its high half 8014-8017. Four ranges go: the three
    // pieces at 8000-800F and the split table. The words range at FFFA stays.
    r = f.run({"unmark", "8000-8017"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "Unmarked 8000-8017 (4 ranges).\n");
}

TEST(CliProject, RefusalsWriteNothing) {
    Fixture f;
    ASSERT_EQ(f.run({"name", "C000", "Main"}).rc, 0);
    const std::string before = readText(f.project);
    struct Case {
        std::vector<std::string> args;
        int rc;
        std::string err;
    };
    // The expected status is 2 where an argument cannot be parsed or is not an allowed choice, and
    // 1 where it parses but the game or project refuses it. For example, --high 8002 puts the high
    // half at 8002-8005, which overlaps 8000-8003.
    const std::vector<Case> cases = {
        {{"name", "C010", "Main"}, 1, "label name Main is already used at C000"},
        {{"name", "C010", "9lives"}, 1, "label name \"9lives\" is not an assembler symbol"},
        {{"name", "G000", "X"}, 2, "Error: 'G000' is not an address"},
        {{"name", "04:8000", "X"}, 1, "label at 04:8000 is outside the game"},
        {{"mark", "8000-7000", "code"}, 2, "is not a range"},
        {{"mark", "8000-8010", "floats"}, 2, "the types are code, data, bytes"},
        {{"mark", "8000-8003", "split"}, 2, "a split table needs --high ADDR"},
        {{"mark", "8000-8003", "split", "--high", "8002"}, 1, "overlaps its own high half"},
        {{"import", "/no/such.info"}, 1, "the info file cannot be read"},
        {{"place", "2", "8000"}, 1, "bank 2 is outside the game"},
        {{"place", "1", "0300"}, 1, "window $0300 is not in the cartridge space"},
        {{"export-info", "x.info", "--bank", "9"}, 2, "the game has 2 banks"},
        {{"export-info", f.game}, 1, "the info file would replace the game or the project file"},
        {{"export-info", f.project}, 1, "would replace the game or the project file"},
    };
    const std::vector<std::uint8_t> gameBefore = readAll(f.game);
    for (const Case &c : cases) {
        // Every case has at least two arguments, so the trace label is always well formed.
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const CliRun r = f.run(c.args);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // Each refusal must leave the project text and the game bytes as they were.
        EXPECT_EQ(readText(f.project), before);
        EXPECT_EQ(readAll(f.game), gameBefore);
    }

    // A broken project file is refused with its lines, and left as it is.
    writeNewFile(f.project, before + "labels = 3\n");
    // The appended line makes the file fail to load. The command is refused and the file is left
    // untouched.
    CliRun r = f.run({"entry", "C000"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Error: the project file is refused: " + f.project), std::string::npos);
    EXPECT_EQ(readText(f.project), before + "labels = 3\n");

    // Nor does an info file take the place of a project file not saved yet.
    Fixture fresh;
    // The fresh fixture has no project file yet; export-info to that path is refused and creates
    // nothing.
    r = fresh.run({"export-info", fresh.project});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(fileLength(fresh.project), -1);
}

TEST(CliProject, AnotherGameIsRefusedAndAHeaderChangeAccepted) {
    Fixture f;
    ASSERT_EQ(f.run({"name", "C000", "Main"}).rc, 0);
    const std::string before = readText(f.project);
    // The same PRG and CHR under a changed header: reported, and the project applies.
    RomBuilder(2, 1)
        .at(0xC000, {0xA9, 0x01, 0x60})
        .vectors(0xC000, 0xC000, 0xC000)
        .headerByte(10, 0x44)
        .write(f.game);
    CliRun r = f.run({});
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("The game's header changed since the project was saved"),
              std::string::npos);
    EXPECT_NE(r.out.find("C000 Main"), std::string::npos);
    // Another program is another game.
    RomBuilder(2, 1).at(0xC000, {0xA9, 0x02, 0x60}).write(f.game);
    r = f.run({"name", "C001", "Other"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Error: The project belongs to another game: game.nes"), std::string::npos)
        << r.err;
    EXPECT_EQ(readText(f.project), before);
}

TEST(CliProject, InfoFilesOutAndBackIn) {
    Fixture f;
    ASSERT_EQ(f.run({"mark", "FFFA-FFFF", "words"}).rc, 0);
    ASSERT_EQ(f.run({"mark", "8000-80FF", "analysis"}).rc, 0);
    ASSERT_EQ(f.run({"name", "C000", "Main", "--comment", "the start"}).rc, 0);
    CliRun r = f.run({"export-info", f.tmp.path("game.info")});
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string info = readText(f.tmp.path("game.info"));
    // INPUTOFFS 16 skips the header, and INPUTSIZE 32768 is the game's two banks of 16 KB.
    EXPECT_NE(info.find("GLOBAL { INPUTOFFS 16; INPUTSIZE 32768; STARTADDR $8000;"),
              std::string::npos);
    EXPECT_NE(info.find("LABEL { NAME \"Main\"; ADDR $C000; COMMENT \"the start\"; };"),
              std::string::npos);

    // Into a second project: the same ranges and labels.
    const std::string second = f.tmp.path("second.orvane");
    // --project before the subcommand picks a project file other than the default beside the game.
    r = f.run({"--project", second, "import", f.tmp.path("game.info")});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, "Imported 2 ranges and 1 labels.\n");
    Project a, b;
    std::vector<std::string> problems;
    ASSERT_TRUE(loadProjectFile(f.project, a, problems));
    ASSERT_TRUE(loadProjectFile(second, b, problems));
    EXPECT_EQ(projectText(a), projectText(b));
    // A second import changes nothing; a clashing one is refused whole.
    ASSERT_EQ(f.run({"--project", second, "import", f.tmp.path("game.info")}).rc, 0);
    // Importing the same file again is a no-op: the file text equals the first project's.
    EXPECT_EQ(readText(second), projectText(a));
    writeNewFile(f.tmp.path("clash.info"), "LABEL { NAME \"Fine\"; ADDR $C010; };\n"
                                           "RANGE { START $FFF0; END $FFFB; TYPE Code; };\n");
    r = f.run({"--project", second, "import", f.tmp.path("clash.info")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("line 2: range FFF0-FFFB overlaps range FFFA-FFFF"), std::string::npos)
        << r.err;
    EXPECT_EQ(readText(second), projectText(a));
}

TEST(CliProject, HelpNamesTheSubcommandsOutputsAndExitStatus) {
    const CliRun r = runCli({"project", "--help"});
    EXPECT_EQ(r.rc, 0);
    for (const char *word :
         {"name", "comment", "mark", "unmark", "entry", "import", "export-info",
          "Writes: ", "Exit status: 0 done, 1 refused", "Example: nes-orvane-cli project"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    const CliRun top = runCli({"--help"});
    EXPECT_NE(top.out.find("project"), std::string::npos);
    // Without GAME the command is a usage error, status 2.
    EXPECT_EQ(runCli({"project"}).rc, 2); // GAME is required
}

TEST(CliProject, BanksAreCheckedAgainstTheGamesOwnLayout) {
    Fixture f;
    // An explicit bank prefix: 01:C000 is bank 1 at C000.
    ASSERT_EQ(f.run({"entry", "01:C000"}).rc, 0); // NROM: two banks of 16 KB
    const std::string text = readText(f.project);
    // Bank 3 passes the file's own check (32 KB could be four 8 KB banks) but not this game's.
    const std::string bad = text.substr(0, text.find("entries")) +
                            "entries = [ { at = \"03:C000\", from = \"user\" } ]\n";
    writeNewFile(f.project, bad);
    const CliRun r = f.run({});
    EXPECT_EQ(r.rc, 1);
    // The reason names the file line of the bad entry.
    EXPECT_NE(r.err.find("Error: the project file is refused: " + f.project +
                         "\n  line 5: entry point at 03:C000 is outside the game\n"),
              std::string::npos)
        << r.err;
}

TEST(CliProject, QuietDropsProgressLines) {
    Fixture f;
    // -q is honoured before the subcommand and after the game alike.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-q", "project", f.game, "entry", "C000"},
          std::vector<std::string>{"project", f.game, "-q", "entry", "C010"}}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
    // The summary is the command's result, as analyse's lines are: it stays.
    const CliRun summary = runCli({"-q", "project", f.game});
    EXPECT_EQ(summary.rc, 0);
    // Two entry points: C000 and C010 from the two quiet runs above.
    EXPECT_NE(summary.out.find("Entry points: 2\n"), std::string::npos) << summary.out;
    // Quiet drops progress lines only; a refusal still reports its error.
    const CliRun r = runCli({"-q", "project", f.game, "name", "C000", "lda"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("is not an assembler symbol"), std::string::npos);
}

TEST(CliProject, ImportsLabelFilesNamesSettled) {
    Fixture f;
    // Each line is $address#name#comment. "bad name" is not an assembler symbol, so it is imported
    // as bad_name.
    writeNewFile(f.tmp.path("game.nes.1.nl"), "$C000#Main#the start\n$C003#bad name#\n");
    // P:4000 is PRG offset 0x4000; with PRG at $8000 this is 0x8000 + 0x4000 = C000, where Main
    // already is. The importer reports that second name, and three labels are kept.
    writeNewFile(f.tmp.path("game.mlb"), "R:0010:pad_state:both pads\nP:4000:MainAgain\n");
    const CliRun r = f.run({"import", f.tmp.path("game.nes.1.nl"), f.tmp.path("game.mlb")});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("Imported 0 ranges and 3 labels.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MainAgain"), std::string::npos); // a second name for C000: reported
    Project p;
    std::vector<std::string> problems;
    ASSERT_TRUE(loadProjectFile(f.project, p, problems));
    // Labels come back ordered by address: 0010, C000, C003.
    ASSERT_EQ(p.labels.size(), 3u);
    EXPECT_EQ(p.labels[0].at, (Place{-1, 0x0010}));
    EXPECT_EQ(p.labels[0].name, "pad_state");
    EXPECT_EQ(p.labels[0].comment, "both pads");
    EXPECT_EQ(p.labels[1].at, (Place{-1, 0xC000}));
    EXPECT_EQ(p.labels[1].name, "Main");
    EXPECT_EQ(p.labels[1].source, EntrySource::LabelFile);
    EXPECT_EQ(p.labels[2].at, (Place{-1, 0xC003}));
    EXPECT_EQ(p.labels[2].name, "bad_name");

    // A label file for another game is refused, and nothing is imported.
    writeNewFile(f.tmp.path("big.nes.9.nl"), "$C000#Far#\n");
    const std::string before = readText(f.project);
    const CliRun bad = f.run({"import", f.tmp.path("big.nes.9.nl")});
    EXPECT_EQ(bad.rc, 1);
    // The project text is unchanged, so the import is refused whole.
    EXPECT_EQ(readText(f.project), before);
}
