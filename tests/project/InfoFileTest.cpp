/*
 * Checks that a project's ranges and labels go out as a da65 info file and read back unchanged,
 * that a file written by hand for da65 is read with its types mapped and what has no counterpart
 * reported in notes, that a bad file is refused with the line at fault and the project left as it
 * was, and that da65 itself takes a written file and lists the bytes as the ranges say. The
 * helpers cut a project down to one bank's ranges and labels and render it as project text, so
 * each round trip is a comparison of two strings. The da65 test is skipped when the corpus game or
 * the tool is absent.
 */
#include "project/InfoFile.h"

#include "core/FileIo.h"
#include "project/ProjectFile.h"
#include "tests/project/ProjectSample.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

using namespace orvane;
using namespace orvane::test;

namespace {

// Labels below $8000 name RAM or registers, which belong to no bank, so they are kept whatever
// bank is asked for; sort() puts the result in the project's own order so it compares with what a
// parse gives.
Project onlyRangesAndLabels(const Project &p, std::int32_t bank) {
    Project q;
    for (const ProjectRange &r : p.ranges)
        if (r.bank == bank) q.ranges.push_back(r);
    for (const ProjectLabel &l : p.labels)
        if (l.at.bank == bank || l.at.addr < 0x8000) q.labels.push_back(l);
    q.sort();
    return q;
}

// Taken by value, so clearing everything but ranges and labels leaves the caller's project alone
// and two texts differ only where those differ.
std::string rangesAndLabelsText(Project p) {
    p.game = GameIdentity{};
    p.lineComments.clear();
    p.blockComments.clear();
    p.entries.clear();
    p.banks.clear();
    p.settings.clear();
    return projectText(p);
}

} // namespace

TEST(InfoFile, ProjectToInfoToProjectIsIdentical) {
    const Project p = sampleProject();
    std::vector<std::string> notes;
    // The default target describes the whole PRG, as the GLOBAL line expected below shows: input
    // offset 16, past the header, 32768 bytes from $8000.
    const std::string info = infoText(p, InfoTarget{}, notes);
    // Written by hand from the sample: da65's own words, our detail in the trailing comment.
    EXPECT_NE(info.find("GLOBAL { INPUTOFFS 16; INPUTSIZE 32768; STARTADDR $8000; CPU \"6502\"; "
                        "};\n"),
              std::string::npos);
    // A split table goes out as two ByteTable ranges; the low half's trailing comment names the
    // split type and where the high half starts (8014), and the high half is marked split-high, so
    // the reader can join them again.
    EXPECT_NE(info.find("RANGE { START $8010; END $8013; TYPE ByteTable; };  # orvane "
                        "type=split high=8014 from=user\n"
                        "RANGE { START $8014; END $8017; TYPE ByteTable; };  # orvane "
                        "type=split-high from=user\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("RANGE { START $FFFA; END $FFFF; TYPE WordTable; };  # orvane "
                        "type=words from=da65\n"),
              std::string::npos);
    // An analysis range has no da65 range type, so it is written only as a comment line.
    EXPECT_NE(info.find("# orvane range=C100-C10F type=analysis from=user\n"), std::string::npos);
    EXPECT_NE(info.find("LABEL { NAME \"ReadPad\"; ADDR $C123; COMMENT \"takes X, returns 'A'\"; "
                        "};  # orvane from=user\n"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("LABEL { NAME \"pad_state\"; ADDR $0010; SIZE 2; COMMENT \"both pads\"; "),
              std::string::npos);
    // The bank-3 entries are not in the bytes this file describes, and the quote was changed.
    EXPECT_EQ(notes.size(), 3u);

    // Only bank -1 comes back from a default target, and ReadPad's comment is expected as it was
    // written, with the quote changed.
    Project back;
    std::vector<std::string> problems, readNotes;
    ASSERT_TRUE(parseInfoText(info, InfoTarget{}, back, problems, readNotes)) << problems[0];
    Project expected = onlyRangesAndLabels(p, -1);
    for (ProjectLabel &l : expected.labels)
        if (l.name == "ReadPad") l.comment = "takes X, returns 'A'";
    EXPECT_EQ(rangesAndLabelsText(back), rangesAndLabelsText(expected));

    // A bank's own file, read back into that bank.
    InfoTarget bank3{16 + 3 * 8192, 8192, 0xA000, 3};
    notes.clear();
    // Bank 3's file starts at offset 16 + 3 * 8192 = 24592, holds 8192 bytes and is read at $A000,
    // so parsing it back must give exactly bank 3's ranges and labels.
    const std::string info3 = infoText(p, bank3, notes);
    Project back3;
    ASSERT_TRUE(parseInfoText(info3, bank3, back3, problems, readNotes)) << problems[0];
    EXPECT_EQ(rangesAndLabelsText(back3), rangesAndLabelsText(onlyRangesAndLabels(p, 3)));
}

TEST(InfoFile, ReadsAFileWrittenForDa65) {
    // Keywords are taken in any case and numbers in four notations: 0x8020, 32815 (= $802F) and
    // %1000000001010000 (= $8050) are all read below.
    const std::string text = "# a comment { with braces }\n"
                             "global { inputoffs 16; STARTADDR $8000; };\n"
                             "RANGE {\tSTART $8000;\tEND $800F; TYPE ByteTable; };\n"
                             "RANGE { START $8010; END $801F; TYPE DByteTable; NAME \"Pairs\"; "
                             "COMMENT \"two at a time\"; };\n"
                             "RANGE { START 0x8020; END 32815; TYPE Skip; };\n"
                             "range { start $8030; end $8031; type rtstable; };\n"
                             "LABEL { NAME \"fnadr\"; ADDR $90; SIZE 3; };\t# zero page\n"
                             "LABEL { NAME \"\"; ADDR $8040; };\n"
                             "LABEL { ADDR %1000000001010000; NAME \"Main\"; };\n"
                             "SEGMENT { START $8000; END $80FF; NAME \"CODE\"; };\n";
    Project p;
    std::vector<std::string> problems, notes;
    ASSERT_TRUE(parseInfoText(text, InfoTarget{}, p, problems, notes)) << problems[0];
    // Four ranges: SEGMENT is not one, and Skip becomes plain data.
    ASSERT_EQ(p.ranges.size(), 4u);
    EXPECT_EQ(p.ranges[0].type, RangeType::Bytes);
    EXPECT_EQ(p.ranges[1].type, RangeType::Bytes); // no double-byte type of our own
    EXPECT_EQ(p.ranges[2].start, 0x8020);
    EXPECT_EQ(p.ranges[2].end, 0x802F);
    EXPECT_EQ(p.ranges[2].type, RangeType::Data);
    EXPECT_EQ(p.ranges[3].type, RangeType::RtsTable);
    EXPECT_EQ(p.ranges[3].source, EntrySource::Info);
    // Lines count from 1, so the lower-case range on the sixth line records 6.
    EXPECT_EQ(p.ranges[3].line, 6);
    // The unnamed label is dropped, and the NAME given inside the DByteTable range becomes the
    // label Pairs at its start.
    ASSERT_EQ(p.labels.size(), 3u);
    EXPECT_EQ(p.labels[0].name, "fnadr");
    EXPECT_EQ(p.labels[0].size, 3);
    EXPECT_EQ(p.labels[0].at, (Place{-1, 0x90}));
    EXPECT_EQ(p.labels[1].name, "Pairs");
    EXPECT_EQ(p.labels[1].comment, "two at a time");
    EXPECT_EQ(p.labels[2].name, "Main");
    EXPECT_EQ(p.labels[2].at.addr, 0x8050);
    // DByteTable, Skip, the unnamed label and SEGMENT are reported.
    EXPECT_EQ(notes.size(), 4u);

    // Into a bank: the game's addresses carry it, RAM does not.
    Project banked;
    // With a bank target, addresses in the game's window take bank 2, while zero-page $90 stays at
    // bank -1.
    ASSERT_TRUE(parseInfoText(text, InfoTarget{16, 16384, 0x8000, 2}, banked, problems, notes));
    EXPECT_EQ(banked.ranges[0].bank, 2);
    EXPECT_EQ(banked.labels[0].at.bank, -1);
    EXPECT_EQ(banked.labels[2].at, (Place{2, 0x8050}));
}

TEST(InfoFile, RefusesBadFilesWithTheirLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"RANGE { START $8000; END $8010; TYPE Floats; };\n", "line 1: unknown range type Floats"},
        {"\nRANGE { START $8000; TYPE Code; };\n", "line 2: RANGE without END"},
        {"RANGE { START $8010; END $8000; TYPE Code; };\n", "line 1: END is below START"},
        {"RANGE { START $8000; END $10000; TYPE Code; };\n", "line 1: END $10000 is outside"},
        {"RANGE { START $8000; END $8010; TYPE Code; };\n"
         "RANGE { START $8010; END $8020; TYPE ByteTable; };\n",
         "line 2: range 8010-8020 overlaps range 8000-8010 (line 1)"},
        {"LABEL { NAME \"x y\"; ADDR $8000; };\n", "line 1: label name \"x y\" is not"},
        {"LABEL { NAME \"Lbl\"; ADDR $8000; };\nLABEL { NAME \"Lbl\"; ADDR $8001; };\n",
         "line 2: label name Lbl is already used at 8000"},
        {"LABEL { NAME \"V\"; ADDR $FFFF; SIZE 2; };\n", "line 1: SIZE 2 does not fit"},
        {"LABEL { NAME \"V\"; ADDR \"8000\"; };\n", "line 1: ADDR must be a number"},
        {"LABEL { NAME \"V\"; ADDR $8000 };\n", "line 1: \";\" expected after the value of ADDR"},
        {"LABEL { NAME \"V; ADDR $8000; };\n", "line 1: a string is not closed on its line"},
        {"LABEL { NAME \"V\"; ADDR $8000; COLOUR 3; };\n", "line 1: unknown attribute COLOUR"},
        {"\n\nMACRO { };\n", "line 3: unknown group MACRO"},
        {"LABEL { NAME \"V\"; ADDR $8000; ADDR $8001; };\n", "line 1: ADDR given twice"},
        {"LABEL { NAME \"V\"; ADDR $; };\n", "line 1: a number has no digits"},
        {"LABEL { NAME \"V\"; ADDR $8000; } @\n", "line 1: unexpected character '@'"},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        Project p = sampleProject();
        const std::string before = projectText(p);
        std::vector<std::string> problems, notes;
        EXPECT_FALSE(parseInfoText(text, InfoTarget{}, p, problems, notes));
        ASSERT_FALSE(problems.empty());
        EXPECT_NE(problems[0].find(expected), std::string::npos) << problems[0];
        // A failed parse leaves the project exactly as it was, even where an earlier line of the
        // same text was good.
        EXPECT_EQ(projectText(p), before);
    }
}

namespace {

// What da65 made of each address: the directive or mnemonic of the line that holds it, taken
// from the "; ADDR bytes" comments --comments 4 writes.
std::map<std::int32_t, std::string> da65Lines(const std::string &listing) {
    std::map<std::int32_t, std::string> out;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        const auto semi = line.find("; ");
        // A "; " found before column 8 is not the address comment of a code line, so the line is
        // skipped.
        if (semi == std::string::npos || semi < 8) continue;
        std::istringstream code(line.substr(0, semi)), comment(line.substr(semi + 2));
        std::string word, addr;
        code >> word;
        // A label comes first and may be glued to the directive, as in "L8000:.byte"; the text up
        // to the colon is dropped, and if nothing is left the next word is the directive.
        const auto colon = word.find(':'); // a label first, perhaps glued to the directive
        if (colon != std::string::npos) {
            word.erase(0, colon + 1);
            if (word.empty()) code >> word;
        }
        comment >> addr;
        // The address must be four hex digits, such as FFFA.
        if (addr.size() != 4) continue;
        const std::int32_t at = static_cast<std::int32_t>(std::strtol(addr.c_str(), nullptr, 16));
        std::string byte;
        int n = 0;
        // Each following two-digit hex token is one byte of the line: "; FFFA 00 C0" maps $FFFA
        // and $FFFB to that line's directive. Reading stops at the first token that isn't one.
        while (comment >> byte && byte.size() == 2 &&
               byte.find_first_not_of("0123456789ABCDEF") == std::string::npos)
            out[at + n++] = word;
    }
    return out;
}

bool haveDa65() {
    // da65 counts as installed when "da65 --version" exits with status 0; its output is discarded.
    return std::system("da65 --version >/dev/null 2>&1") == 0;
}

} // namespace

TEST(InfoFile, Da65TakesTheFileWeWriteAndListsOurRanges) {
    const std::string game = romsDir().empty() ? "" : romsDir() + "megamountain.nes";
    if (game.empty() || fileLength(game) <= 0) GTEST_SKIP() << "corpus game not present";
    if (!haveDa65()) GTEST_SKIP() << "da65 is not installed";
    GameIdentity id;
    std::string error;
    ASSERT_TRUE(readGameIdentity(game, id, error)) << error;
    // The target written below, 32768 bytes from offset 16 at $8000, fits only a PRG of this size.
    ASSERT_EQ(id.prgSize, 32768);

    Project p;
    p.game = id;
    auto mark = [&](std::int32_t s, std::int32_t e, RangeType t, std::int32_t high = -1) {
        ProjectRange r;
        r.start = s;
        r.end = e;
        r.type = t;
        r.high = high;
        p.ranges.push_back(r);
    };
    mark(0xFFFA, 0xFFFF, RangeType::Words);
    mark(0xFFE0, 0xFFE5, RangeType::AddrTable);
    mark(0xFF00, 0xFF0F, RangeType::Bytes);
    // The low half is $FF10-$FF13 and the high half starts at $FF14, so the bytes through $FF17
    // are expected as .byte below.
    mark(0xFF10, 0xFF13, RangeType::Split, 0xFF14);
    ProjectLabel vectors;
    vectors.at = {-1, 0xFFFA};
    vectors.name = "Vectors";
    vectors.size = 6;
    vectors.comment = "NMI, Reset, IRQ";
    p.labels.push_back(vectors);

    TempDir tmp;
    std::vector<std::string> notes;
    const std::string info = tmp.path("game.info"), out = tmp.path("game.s");
    ASSERT_TRUE(writeNewFile(info, infoText(p, InfoTarget{16, 32768, 0x8000, -1}, notes)));
    // No notes means every range and label fitted the bytes the file describes.
    EXPECT_TRUE(notes.empty());
    // --comments 4 makes da65 write the address and byte comments that da65Lines reads; its errors
    // go to a file so a failure can show them.
    const std::string cmd = "da65 --comments 4 -i '" + info + "' -o '" + out + "' '" + game +
                            "' 2>'" + tmp.path("err") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readText(tmp.path("err"));
    const std::string listing = readText(out);
    const auto lines = da65Lines(listing);
    for (std::int32_t a = 0xFFFA; a <= 0xFFFF; ++a)
        EXPECT_EQ(lines.at(a), ".word") << std::hex << a;
    for (std::int32_t a = 0xFFE0; a <= 0xFFE5; ++a)
        EXPECT_EQ(lines.at(a), ".addr") << std::hex << a;
    for (std::int32_t a = 0xFF00; a <= 0xFF17; ++a)
        EXPECT_EQ(lines.at(a), ".byte") << std::hex << a;
    // da65 writes a label's comment as a comment line just above the label.
    EXPECT_NE(listing.find("; NMI, Reset, IRQ\nVectors:"), std::string::npos);

    // da65's view read back is the project we wrote.
    Project back;
    std::vector<std::string> problems;
    // The file given to da65 is the one parsed back, so what da65 read and what we read are the
    // same text.
    ASSERT_TRUE(parseInfoText(readText(info), InfoTarget{}, back, problems, notes));
    EXPECT_EQ(rangesAndLabelsText(back), rangesAndLabelsText(onlyRangesAndLabels(p, -1)));
}
