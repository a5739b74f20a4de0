// Code/data logs into a project: runs of logged code and data become ranges from the log, unseen
// bytes none, a bank's end ends a run, and the project's merge rules decide what an import may
// add to ranges already there.
#include "core/FileIo.h"
#include "project/LabelImport.h"
#include "project/ProjectFile.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

ProjectBank placed(std::int32_t bank, std::int32_t window) {
    ProjectBank b;
    b.bank = bank;
    b.window = window;
    return b;
}

struct Want {
    std::int32_t bank, start, end;
    RangeType type;
};

void expectRanges(const std::vector<ProjectRange> &got, const std::vector<Want> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(got[k].bank, want[k].bank);
        EXPECT_EQ(got[k].start, want[k].start);
        EXPECT_EQ(got[k].end, want[k].end);
        EXPECT_EQ(got[k].type, want[k].type);
        EXPECT_EQ(got[k].source, EntrySource::CodeDataLog);
    }
}

// A plain-form log (one attribute byte per PRG byte) with `marks` at their PRG offsets.
std::string writeLog(const TempDir &tmp, std::size_t prgSize,
                     const std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> &marks) {
    std::string log(prgSize, '\0');
    for (const auto &[at, bytes] : marks)
        for (std::size_t k = 0; k < bytes.size(); ++k)
            log[at + k] = static_cast<char>(bytes[k]);
    const std::string path = tmp.path("game.cdl");
    EXPECT_TRUE(writeNewFile(path, log));
    return path;
}

} // namespace

TEST(CodeDataImport, RunsOfOneKindAreOneRangeAtTheAddressesDa65Reads) {
    TempDir tmp;
    // One 16 KB page: the ranges sit at $C000-$FFFF, as the info file shows the PRG.
    const std::string game = RomBuilder(1, 1).write(tmp.path("game.nes"));
    const std::string log =
        writeLog(tmp, 0x4000,
                 {{0x0000, {0x01, 0x05, 0x01, 0x01, 0x05}}, // executed (some a jump's target)
                  {0x0005, {0x02, 0x02, 0x02, 0x02}},       // read
                  {0x0009, {0x03}},                         // run and read: code
                  {0x000B, {0x01}}, // after an unseen byte: a run of its own
                  {0x3FFA, {0x02, 0x02, 0x02, 0x02, 0x02, 0x02}}});
    Project p;
    std::vector<std::string> problems, notes;
    ASSERT_TRUE(importCodeDataLog(game, log, {}, p, problems, notes));
    expectRanges(p.ranges, {{-1, 0xC000, 0xC004, RangeType::Code},
                            {-1, 0xC005, 0xC008, RangeType::Data},
                            {-1, 0xC009, 0xC009, RangeType::Code},
                            {-1, 0xC00B, 0xC00B, RangeType::Code},
                            {-1, 0xFFFA, 0xFFFF, RangeType::Data}});
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Code/data log: 7 code bytes and 10 data bytes in 5 ranges; 16367 unseen "
                        "bytes left alone.");
}

TEST(CodeDataImport, ABanksEndEndsARunAndEachBankSitsInItsWindow) {
    TempDir tmp;
    // UxROM, four 16 KB banks: banks 0-2 switch at $8000, bank 3 is fixed at $C000.
    const std::string game = RomBuilder(4, 0).mapper(2).write(tmp.path("game.nes"));
    const std::string log = writeLog(tmp, 0x10000,
                                     {{0x3FFE, {0x01, 0x01, 0x01, 0x01}}, // banks 0 and 1
                                      {0x8000, {0x02, 0x02}},             // bank 2
                                      {0xFFFF, {0x02}}});                 // bank 3
    struct Case {
        std::vector<ProjectBank> placements;
        std::int32_t bank1At;
    };
    const Case cases[] = {{{}, 0x8000}, {{placed(1, 0xA000)}, 0xA000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bank1At);
        Project p;
        std::vector<std::string> problems, notes;
        ASSERT_TRUE(importCodeDataLog(game, log, c.placements, p, problems, notes));
        expectRanges(p.ranges, {{0, 0xBFFE, 0xBFFF, RangeType::Code},
                                {1, c.bank1At, c.bank1At + 1, RangeType::Code},
                                {2, 0x8000, 0x8001, RangeType::Data},
                                {3, 0xFFFF, 0xFFFF, RangeType::Data}});
    }
    // A bank placed where it would run past $FFFF is refused, nothing read.
    Project p;
    std::vector<std::string> problems, notes;
    EXPECT_FALSE(importCodeDataLog(game, log, {placed(0, 0xE000)}, p, problems, notes));
    EXPECT_TRUE(p.ranges.empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], "bank 0 placed at E000 runs past $FFFF");
}

TEST(CodeDataImport, TheCommandAddsTheLogAllOrNothing) {
    TempDir tmp;
    const std::string game = RomBuilder(2, 1).write(tmp.path("game.nes"));
    const std::string project = tmp.path("game.orvane");
    const std::string log = writeLog(tmp, 0x8000, {{0x4000, {0x01, 0x01, 0x01, 0x02}}});
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"project", game});
        return runCli(args);
    };

    CliRun r = run({"import", log});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.out.find("Imported 2 ranges and 0 labels.\n"), std::string::npos);
    Project p;
    std::vector<std::string> problems;
    ASSERT_TRUE(loadProjectFile(project, p, problems));
    expectRanges(p.ranges,
                 {{-1, 0xC000, 0xC002, RangeType::Code}, {-1, 0xC003, 0xC003, RangeType::Data}});

    // The same log again adds nothing new.
    r = run({"import", log});
    ASSERT_EQ(r.rc, 0) << r.err;
    ASSERT_TRUE(loadProjectFile(project, p, problems));
    EXPECT_EQ(p.ranges.size(), 2u);

    // A user's range that shares a byte with the log's: nothing is imported, the file is kept.
    ASSERT_EQ(run({"unmark", "C000-C003"}).rc, 0);
    ASSERT_EQ(run({"mark", "C002-C005", "words"}).rc, 0);
    const std::string before = readText(project);
    r = run({"import", log});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("Error: nothing was imported; " + log + " is refused\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("overlaps"), std::string::npos);
    EXPECT_EQ(readText(project), before);

    // A log of another size is refused with the reader's reason.
    const std::string shortLog = tmp.path("short.cdl");
    ASSERT_TRUE(writeNewFile(shortLog, std::string(0x4000, '\x01')));
    r = run({"import", shortLog});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("The code/data log has 16384 bytes"), std::string::npos);
    EXPECT_EQ(readText(project), before);
}
