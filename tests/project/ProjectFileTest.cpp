/*
 * Tests the project file's text form and the functions around it. projectText writes a Project as
 * TOML-like text, one entry per line in a fixed order, and parseProjectText reads it back while
 * collecting "line N: ..." problems; most tests start from sampleProject and compare written text,
 * so both order and formatting count. A refused parse or merge must leave the target project
 * exactly as it was, which the tests check by comparing its text before and after. The remaining
 * tests cover keys the program does not know, game identity read from an iNES file and matched,
 * saving and loading through the disk, and merging.
 */
#include "project/ProjectFile.h"

#include "annotations/RomShape.h"
#include "core/FileIo.h"
#include "tests/project/ProjectSample.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Parses text that must be accepted: a refusal fails the current test with the first problem as
// its message, and the test goes on with whatever p then holds.
Project parsedOk(const std::string &text) {
    Project p;
    std::vector<std::string> problems;
    EXPECT_TRUE(parseProjectText(text, p, problems)) << (problems.empty() ? "" : problems[0]);
    return p;
}

const char *const kGameLine = "game = { file = \"g.nes\", prg-size = 32768, chr-size = 8192, "
                              "prg-crc32 = \"01234567\", chr-crc32 = \"89ABCDEF\" }\n";

} // namespace

// The written order comes from the entries themselves, never from the order of the vectors in the
// Project.
TEST(ProjectFile, WritesOneEntryPerLineInAddressOrder) {
    Project p = sampleProject();
    const std::string text = projectText(p);
    // Worked out by hand from the sample: banked entries after the plain ones, by address.
    EXPECT_NE(text.find("ranges = [\n"
                        "  { at = \"8000-800F\", type = \"bytes\", from = \"user\" },\n"
                        "  { at = \"8010-8013\", type = \"split\", high = \"8014\", from = "
                        "\"user\" },\n"),
              std::string::npos)
        << text;
    // A double quote inside a value is written escaped as \" within the quoted string.
    EXPECT_NE(text.find("  { at = \"C123\", name = \"ReadPad\", comment = \"takes X, "
                        "returns \\\"A\\\"\", from = \"user\" },\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  { at = \"FFFA\", name = \"Vectors\", size = 6, from = \"da65\" },\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  { bank = 1, window = \"C000\", from = \"user\" },\n"),
              std::string::npos);
    // Settings come out sorted by byte value: the sample lists addrLen first, but 'U' (0x55) sorts
    // before 'a' (0x61).
    EXPECT_NE(text.find("[settings]\nUseLabels = \"0\"\naddrLen = \"6\"\n"), std::string::npos)
        << text;
    // The same project in another order is the same file.
    Project shuffled = p;
    // Reversing all three lists must give the same text, so projectText has to sort rather than
    // keep insertion order.
    std::reverse(shuffled.ranges.begin(), shuffled.ranges.end());
    std::reverse(shuffled.labels.begin(), shuffled.labels.end());
    std::reverse(shuffled.settings.begin(), shuffled.settings.end());
    EXPECT_EQ(projectText(shuffled), text);
}

TEST(ProjectFile, RoundTripKeepsEveryEntry) {
    const Project p = sampleProject();
    const std::string text = projectText(p);
    const Project back = parsedOk(text);
    // Writing what was read must reproduce the text exactly, the check that nothing was lost or
    // reformatted.
    EXPECT_EQ(projectText(back), text);
    ASSERT_EQ(back.ranges.size(), p.ranges.size());
    ASSERT_EQ(back.labels.size(), p.labels.size());
    // The CRC is read back from its hex string "01234567" as a number.
    EXPECT_EQ(back.game.prgCrc, 0x01234567u);
    EXPECT_EQ(back.game.header, p.game.header);
    // Labels read back in file order: plain ones by address (0010 pad_state, C123 ReadPad, FFFA
    // Vectors), then the banked 03:A000 one, so index 1 is ReadPad.
    const ProjectLabel &pad = back.labels[1];
    EXPECT_EQ(pad.name, "ReadPad");
    EXPECT_EQ(pad.comment, "takes X, returns \"A\"");
    // A block comment keeps its newline and tab through the escaping.
    EXPECT_EQ(back.blockComments.at(0).text, "Reads both pads.\n\tThen returns.");
    EXPECT_EQ(back.entries.at(0).at, (Place{3, 0xA000}));
    // The banked Analysis range at 03:A000 is written after every plain range, so it is the last
    // one read.
    EXPECT_EQ(back.ranges.back().bank, 3);
    EXPECT_EQ(back.ranges.back().type, RangeType::Analysis);
    // ranges[1] is the split table at 8010, right after 8000-800F, with its high half kept.
    EXPECT_EQ(back.ranges[1].high, 0x8014);
}

TEST(ProjectFile, UnknownKeysSurviveARewrite) {
    // An unknown top-level key, two unknown fields inside a range entry and an unknown table with
    // a subtable, all of which must be carried through.
    const std::string text = std::string("format = 2\n") + kGameLine +
                             "colour = \"blue\"\n"
                             "ranges = [ { at = \"8000-8001\", type = \"words\", weight = 3, "
                             "note = { a = 1 } } ]\n"
                             "[future]\nkeys = [1, 2]\n[future.deep]\nx = \"y\"\n";
    const Project p = parsedOk(text);
    const std::string rewritten = projectText(p);
    EXPECT_NE(rewritten.find("colour = \"blue\"\n"), std::string::npos) << rewritten;
    // Unknown fields follow the known ones, sorted by name (note before weight), and the default
    // source "user" is added.
    EXPECT_NE(rewritten.find("{ at = \"8000-8001\", type = \"words\", from = \"user\", "
                             "note = { a = 1 }, weight = 3 }"),
              std::string::npos)
        << rewritten;
    // Read again, the unknown parts are the same values (tables may be written inline).
    const Project again = parsedOk(rewritten);
    // A second rewrite changes nothing: the form projectText gives unknown values is stable.
    EXPECT_EQ(projectText(again), rewritten);
    bool future = false;
    for (const auto &[k, v] : again.unknown)
        if (k == "future") {
            future = true;
            // The [future.deep] subtable comes back inline inside its parent, and the array is
            // re-spaced.
            EXPECT_NE(v.find("deep = { x = \"y\" }"), std::string::npos) << v;
            EXPECT_NE(v.find("keys = [ 1, 2 ]"), std::string::npos) << v;
        }
    EXPECT_TRUE(future);
}

TEST(ProjectFile, RefusesBadFilesLineByLine) {
    struct Case {
        const char *what;
        std::string body; // after the game line (line 2 on)
        std::string expected;
    };
    // Each expected text is a substring searched for in any problem line. Ends are inclusive:
    // 8000-80FF and 80FF-8100 share 80FF. A split's high half is as long as its low half, so
    // 8000-8003 with high 8002 covers 8002-8005 and overlaps itself, and high 9000 covers
    // 9000-9003, meeting 9003-9010.
    const std::vector<Case> cases = {
        {"not well-formed", "ranges = [ { at = \"8000\" \n", "line 2: not well-formed"},
        {"overlap",
         "ranges = [\n { at = \"8000-80FF\", type = \"code\" },\n"
         " { at = \"80FF-8100\", type = \"words\" },\n]\n",
         "line 4: range 80FF-8100 overlaps range 8000-80FF (line 3)"},
        {"split halves overlap",
         "ranges = [ { at = \"8000-8003\", type = \"split\", high = \"8002\" } ]\n",
         "line 2: range 8000-8003 overlaps its own high half"},
        {"split half overlaps another",
         "ranges = [\n { at = \"8000-8003\", type = \"split\", high = \"9000\" },\n"
         " { at = \"9003-9010\", type = \"data\" },\n]\n",
         "line 4: range 9003-9010 overlaps range 8000-8003 (line 3)"},
        {"beyond $FFFF", "ranges = [ { at = \"FFF0-10000\", type = \"code\" } ]\n",
         "line 2: \"FFF0-10000\" is not a range"},
        {"end below start", "ranges = [ { at = \"8010-8000\", type = \"code\" } ]\n",
         "line 2: \"8010-8000\" is not a range"},
        {"bank past the game (4 banks of 8 KB)", "entries = [ { at = \"04:8000\" } ]\n",
         "line 2: entry point at 04:8000 is outside"},
        {"unknown type", "ranges = [ { at = \"8000\", type = \"floats\" } ]\n",
         "line 2: \"floats\" is not a range type (code, data, bytes"},
        {"split without its high half", "ranges = [ { at = \"8000\", type = \"split\" } ]\n",
         "line 2: \"high\" is missing"},
        {"bad label name", "labels = [ { at = \"C000\", name = \"2fast\" } ]\n",
         "line 2: label name \"2fast\" is not an assembler symbol"},
        {"mnemonic as label", "labels = [ { at = \"C000\", name = \"lda\" } ]\n",
         "is not an assembler symbol"},
        {"name used twice",
         "labels = [\n { at = \"C000\", name = \"Main\" },\n { at = \"C010\", name = \"Main\" "
         "},\n]\n",
         "line 4: label name Main is already used at C000"},
        {"two labels at one place",
         "labels = [\n { at = \"C000\", name = \"A1\" },\n { at = \"C000\", name = \"A2\" },\n]\n",
         "line 4: a second label at C000 (the first is on line 3)"},
        {"label size past $FFFF", "labels = [ { at = \"FFFE\", name = \"V\", size = 3 } ]\n",
         "does not fit below $10000"},
        {"size of the wrong type", "labels = [ { at = \"C000\", name = \"V\", size = \"2\" } ]\n",
         "line 2: \"size\" must be a whole number"},
        {"unknown source", "entries = [ { at = \"C000\", from = \"guess\" } ]\n",
         "line 2: \"guess\" is not a source"},
        {"bank placed twice",
         "banks = [\n { bank = 1, window = \"8000\" },\n { bank = 1, window = \"A000\" },\n]\n",
         "line 4: bank 1 is placed twice"},
        {"unknown setting", "[settings]\nNoSuchThing = \"1\"\n", "setting NoSuchThing: "},
        {"refused setting value", "[settings]\naddrLen = \"5\"\n", "setting addrLen: "},
        {"a line comment of two lines", "comments = [ { at = \"C000\", text = \"a\\nb\" } ]\n",
         "has more than one line"},
        {"entry that is no table", "entries = [ \"C000\" ]\n",
         "line 2: an entry of \"entries\" must be a table"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case parses into a full sample project, so the check at the end proves that a
        // refusal applies none of the file.
        Project p = sampleProject();
        const std::string before = projectText(p);
        std::vector<std::string> problems;
        EXPECT_FALSE(parseProjectText(std::string(kGameLine) + c.body, p, problems));
        ASSERT_FALSE(problems.empty());
        bool found = false;
        for (const std::string &line : problems)
            found = found || line.find(c.expected) != std::string::npos;
        EXPECT_TRUE(found) << problems[0];
        EXPECT_EQ(projectText(p), before); // nothing applied
    }
    // A project that names no game is refused too.
    Project p;
    std::vector<std::string> problems;
    EXPECT_FALSE(parseProjectText("format = 1\n", p, problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "line 1: the project does not name its game (\"game\")");
}

TEST(ProjectFile, ReportsFieldFaultsBeforeCrossChecks) {
    Project p;
    std::vector<std::string> problems;
    EXPECT_FALSE(parseProjectText(std::string(kGameLine) +
                                      "labels = [\n { at = \"C000\", name = \"1a\" },\n"
                                      " { at = \"XYZ\", name = \"b\" },\n]\n",
                                  p, problems));
    ASSERT_EQ(problems.size(), 1u); // the address fault stops the file before the name check
    EXPECT_EQ(problems[0], "line 4: \"XYZ\" is not an address ([bank:]address in hex)");
    problems.clear();
    // With both faults being name faults, each is reported, so name checks go on past the first
    // problem.
    EXPECT_FALSE(parseProjectText(std::string(kGameLine) +
                                      "labels = [\n { at = \"C000\", name = \"1a\" },\n"
                                      " { at = \"C001\", name = \"b c\" },\n]\n",
                                  p, problems));
    EXPECT_EQ(problems.size(), 2u);
}

TEST(ProjectFile, GameIdentityTellsAnotherGameFromAHeaderChange) {
    TempDir tmp;
    // 2 PRG units of 16 KB and 1 CHR unit of 8 KB, the sizes checked below.
    const std::string a = RomBuilder(2, 1).at(0x8000, {0xA9, 0x01}).write(tmp.path("a.nes"));
    GameIdentity id;
    std::string error;
    ASSERT_TRUE(readGameIdentity(a, id, error)) << error;
    EXPECT_EQ(id.file, "a.nes");
    EXPECT_EQ(id.prgSize, 32768);
    EXPECT_EQ(id.chrSize, 8192);
    // The CRC covers the whole 32 KB of PRG, including the zero fill around the two bytes written.
    std::vector<std::uint8_t> prg(32768, 0);
    prg[0] = 0xA9;
    prg[1] = 0x01;
    EXPECT_EQ(id.prgCrc, crc32(prg.data(), prg.size()));
    // The header is kept as hex text; bytes 4 and 5 read 02 and 01, the PRG and CHR unit counts.
    EXPECT_EQ(id.header.substr(0, 12), "4E45531A0201");

    std::string note;
    EXPECT_EQ(matchGame(id, id, note), GameMatch::Same);
    EXPECT_EQ(note, "");

    GameIdentity junkHeader;
    ASSERT_TRUE(readGameIdentity(
        RomBuilder(2, 1).at(0x8000, {0xA9, 0x01}).headerByte(12, 'D').write(tmp.path("b.nes")),
        junkHeader, error));
    // Only header byte 12 differs while PRG and CHR are the same, which counts as a header change
    // rather than another game.
    EXPECT_EQ(matchGame(id, junkHeader, note), GameMatch::HeaderChanged);
    EXPECT_NE(note.find("header changed"), std::string::npos);

    GameIdentity other;
    ASSERT_TRUE(readGameIdentity(RomBuilder(2, 1).at(0x8000, {0xA9, 0x02}).write(tmp.path("c.nes")),
                                 other, error));
    // A single PRG byte changed (01 to 02) makes it another game, and the note begins by naming
    // the project's file.
    EXPECT_EQ(matchGame(id, other, note), GameMatch::Other);
    EXPECT_EQ(note.rfind("The project belongs to another game: a.nes (PRG CRC-32 ", 0), 0u) << note;

    GameIdentity otherChr;
    ASSERT_TRUE(readGameIdentity(
        RomBuilder(2, 1).at(0x8000, {0xA9, 0x01}).chr(0, 5, {1}).write(tmp.path("d.nes")), otherChr,
        error));
    // Identical PRG but different CHR is also another game.
    EXPECT_EQ(matchGame(id, otherChr, note), GameMatch::Other);

    EXPECT_FALSE(readGameIdentity(tmp.path("missing.nes"), other, error));
    writeNewFile(tmp.path("text.nes"), "hello, this is no game");
    EXPECT_FALSE(readGameIdentity(tmp.path("text.nes"), other, error));
    EXPECT_EQ(error, "the file is not an iNES game");
}

TEST(ProjectFile, SavesAndLoadsThroughTheDisk) {
    TempDir tmp;
    const std::string path = tmp.path("g.orvane");
    const Project p = sampleProject();
    ASSERT_TRUE(saveProjectFile(path, p));
    // Only the project file is left in the folder after saving.
    EXPECT_EQ(filesIn(tmp.dir()), std::set<std::string>{"g.orvane"}); // no temporary left
    Project back;
    std::vector<std::string> problems;
    ASSERT_TRUE(loadProjectFile(path, back, problems));
    EXPECT_EQ(projectText(back), projectText(p));
    EXPECT_FALSE(loadProjectFile(tmp.path("none.orvane"), back, problems));
    // The extension is replaced; a dot in the folder name is not taken for one, and a name that is
    // only ".nes" gets ".orvane" appended.
    EXPECT_EQ(defaultProjectPath("/x/y/game.nes"), "/x/y/game.orvane");
    EXPECT_EQ(defaultProjectPath("/x/y.d/game"), "/x/y.d/game.orvane");
    EXPECT_EQ(defaultProjectPath("/x/.nes"), "/x/.nes.orvane");
}

TEST(ProjectFile, MergeIsAllOrNothing) {
    Project p = sampleProject();
    const std::string before = projectText(p);
    Project more;
    ProjectRange clash;
    clash.start = 0x8008;
    clash.end = 0x8009;
    clash.type = RangeType::Words;
    clash.line = 7;
    ProjectLabel fresh;
    fresh.at = {-1, 0xC200};
    fresh.name = "Fresh";
    more.ranges.push_back(clash);
    more.labels.push_back(fresh);
    std::vector<std::string> problems;
    EXPECT_FALSE(mergeProject(p, more, 4, problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0], "line 7: range 8008-8009 overlaps range 8000-800F");
    // The label beside the clash is valid, yet nothing is applied, since one problem refuses the
    // whole merge.
    EXPECT_EQ(projectText(p), before);

    // Without the clash the label goes in; entries already there are not doubled.
    more.ranges.clear();
    // A copy of a label the project already has, which must not be added a second time.
    more.labels.push_back(p.labels[0]);
    problems.clear();
    EXPECT_TRUE(mergeProject(p, more, 4, problems)) << problems[0];
    // Only "Fresh" is added: the labels grow by one, not two.
    EXPECT_EQ(p.labels.size(), sampleProject().labels.size() + 1);
}
