#include "maintenance/HeaderAnalysis.h"
#include "core/FileIo.h"
#include "tests/support/GameFixture.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"
#include "tests/support/Unwritable.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace orvane;
using orvane::test::RomBuilder;
using orvane::test::TempDir;

namespace {

const std::vector<std::uint8_t> kTollbeck = {0x54, 0x6F, 0x6C, 0x6C, 0x62, 0x65, 0x63, 0x6B, 0x21};

// A 32 KB game with one CHR page, recognisable PRG and CHR bytes, and header bytes 6-15 as given.
RomBuilder game(std::uint8_t b6, std::initializer_list<std::pair<int, std::uint8_t>> bytes = {}) {
    RomBuilder b =
        RomBuilder(2, 1).fillPrg(0xA5).vectors(0xC000, 0xC004, 0x0000).chr(0, 0, {1, 2, 3});
    b.headerByte(6, b6);
    for (const auto &p : bytes)
        b.headerByte(p.first, p.second);
    return b;
}

// Header bytes 7-15 set to nine characters of text.
RomBuilder junkText(const char (&text)[10]) {
    RomBuilder b = game(0x00);
    for (int i = 0; i < 9; ++i)
        b.headerByte(7 + i, static_cast<std::uint8_t>(text[i]));
    return b;
}

RomBuilder tollbeck(std::uint8_t b6) {
    RomBuilder b = game(b6);
    for (std::size_t i = 0; i < kTollbeck.size(); ++i)
        b.headerByte(7 + static_cast<int>(i), kTollbeck[i]);
    return b;
}

using Fixture = orvane::test::GameFixture;

// The file as it should be after a cleaning: the original with bytes 6-15 replaced.
std::vector<std::uint8_t> withHeader(std::vector<std::uint8_t> file, std::uint8_t b6,
                                     std::uint8_t b7) {
    file[6] = b6;
    file[7] = b7;
    for (int i = 8; i <= 15; ++i)
        file[static_cast<std::size_t>(i)] = 0;
    return file;
}

} // namespace

TEST(Analyse, FillsThePageFromTheHeader) {
    struct Case {
        const char *name;
        RomBuilder rom;
        const char *mapper, *supported, *prg, *chr, *embedded, *dirty;
    } cases[] = {
        {"signature junk", tollbeck(0x10), "81", "(Not Supported)", "32k", "8k", "", "Y"},
        {"byte 12 only", game(0x00, {{12, 0xFF}}), "0", "(Supported)", "32k", "8k", "", "Y"},
        {"mapper 64 is no junk", game(0x00, {{7, 0x40}}), "64", "(Not Supported)", "32k", "8k", "",
         "N"},
        {"low bits of byte 7", game(0x00, {{7, 0x41}}), "64", "(Not Supported)", "32k", "8k", "",
         "Y"},
        {"mapper 3, one page each", RomBuilder(1, 1).mapper(3).vectors(0xC000, 0xC000, 0xC000), "3",
         "(Supported)", "16k", "8k", "", "N"},
        {"mapper 2 is not listed as supported", RomBuilder(8, 0).mapper(2).vectors(0, 0, 0), "2",
         "(Not Supported)", "128k", "0k", "(Embedded)", "N"},
        // NES 2.0: submapper, PRG-RAM size, timing are real data.
        {"NES 2.0", game(0x10, {{7, 0x08}, {8, 0x10}, {10, 0x07}, {12, 0x01}}), "1",
         "(Not Supported)", "32k", "8k", "", "N"},
        // Byte 7 AND $0C = $08 alone is not NES 2.0: the sizes it states with byte 9 must fit
        // the file. Text left by dumping tools has these bits in about a quarter of its bytes.
        {"text \"Hacked by\"", junkText("Hacked by"), "64", "(Not Supported)", "32k", "8k", "",
         "Y"},
        {"text \"XYZ_DUMP!\"", junkText("XYZ_DUMP!"), "80", "(Not Supported)", "32k", "8k", "",
         "Y"},
        {"NES 2.0 sizes one byte beyond the file",
         game(0x10, {{7, 0x08}, {8, 0x10}}).truncateTo(16 + 32768 + 8192 - 1), "1",
         "(Not Supported)", "32k", "8k", "", "Y"},
        {"NES 2.0 PRG size beyond the file through byte 9", game(0x10, {{7, 0x08}, {9, 0x01}}), "1",
         "(Not Supported)", "32k", "8k", "", "Y"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.load(c.rom);
        AnalysisView v;
        ASSERT_EQ(analyse(f.ws, v), 0);
        EXPECT_TRUE(v.shown);
        EXPECT_EQ(v.lblDispMapper, c.mapper);
        EXPECT_EQ(v.lblDispMapperSupported, c.supported);
        EXPECT_EQ(v.lblDispPRG, c.prg);
        EXPECT_EQ(v.lblDispCHR, c.chr);
        EXPECT_EQ(v.lblDispEmbedded, c.embedded);
        EXPECT_EQ(v.lblDispDirty, c.dirty);
        EXPECT_EQ(v.cmdCleanEnabled, std::string(c.dirty) == "Y");
        EXPECT_EQ(f.ws.status.posted(), 0);
    }
}

TEST(Analyse, VectorsAreFourDigitHex) {
    Fixture f;
    f.load(RomBuilder(2, 0).vectors(0xC000, 0x8004, 0x0012));
    AnalysisView v;
    ASSERT_EQ(analyse(f.ws, v), 0);
    EXPECT_EQ(v.lblDispNMIVector, "$C000");
    EXPECT_EQ(v.lblDispResetVector, "$8004");
    EXPECT_EQ(v.lblDispIRQVector, "$0012");
}

TEST(Analyse, SmallMissingOrEmptyFilesLeaveThePageAlone) {
    Fixture f;
    AnalysisView v;
    v.lblDispMapper = "before";

    f.load(RomBuilder(2, 0).truncateTo(15));
    EXPECT_EQ(analyse(f.ws, v), 1);
    EXPECT_EQ(f.ws.status.line(0), "Analysis failed: File too small.");
    f.load(RomBuilder(2, 0).truncateTo(16 + 16384)); // announces more PRG than it holds
    EXPECT_EQ(analyse(f.ws, v), 1);

    const long before = f.ws.status.posted();
    f.load(RomBuilder(2, 0).truncateTo(0));
    EXPECT_EQ(analyse(f.ws, v), 0);
    EXPECT_EQ(fileLength(f.ws.txtInPathAndFln), 0) << "an existing empty file is left alone";
    f.ws.txtInPathAndFln = f.tmp.path("missing.nes");
    EXPECT_EQ(analyse(f.ws, v), 0);
    EXPECT_EQ(fileLength(f.ws.txtInPathAndFln), -1);
    f.ws.txtInPathAndFln = "C:\\";
    EXPECT_EQ(analyse(f.ws, v), 0);

    EXPECT_EQ(f.ws.status.posted(), before);
    EXPECT_FALSE(v.shown);
    EXPECT_EQ(v.lblDispMapper, "before");
}

TEST(Clean, RewritesOnlyBytes6To15) {
    struct Case {
        const char *name;
        RomBuilder rom;
        CleanChoice choice;
        std::uint8_t b6, b7;
        const char *line;
    } cases[] = {
        {"signature: no dialog, mapper 81 -> 1",
         tollbeck(0x10),
         {},
         0x10,
         0x00,
         "Cleaning complete. Mapper changed to 1."},
        {"signature keeps the flag bits",
         tollbeck(0x1B),
         {},
         0x1B,
         0x00,
         "Cleaning complete. Mapper changed to 1."},
        {"signature ignores a choice",
         tollbeck(0x10),
         {2, 66},
         0x10,
         0x00,
         "Cleaning complete. Mapper changed to 1."},
        {"byte 12 only: mapper stays",
         game(0x31, {{12, 0xFF}}),
         {},
         0x31,
         0x00,
         "Cleaning complete."},
        {"mapper 64 with junk after it",
         game(0x00, {{7, 0x40}, {15, 0x01}}),
         {},
         0x00,
         0x40,
         "Cleaning complete."},
        {"strip the second half of byte 7",
         game(0x21, {{7, 0x41}}),
         {1, 0},
         0x21,
         0x00,
         "Cleaning complete. Mapper changed to 2."},
        {"set to mapper 66",
         game(0x01, {{7, 0x41}}),
         {2, 66},
         0x21,
         0x40,
         "Cleaning complete. Mapper changed to 66."},
        {"set to the same mapper",
         game(0x31, {{7, 0x41}, {9, 0x55}}),
         {2, 0x43},
         0x31,
         0x40,
         "Cleaning complete."},
        {"set to mapper 255",
         game(0x00, {{7, 0x0F}}),
         {2, 255},
         0xF0,
         0xF0,
         "Cleaning complete. Mapper changed to 255."},
        {"trainer flag and trainer bytes stay",
         tollbeck(0x14).trainer(),
         {},
         0x14,
         0x00,
         "Cleaning complete. Mapper changed to 1."},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const std::string path = f.load(c.rom);
        const std::vector<std::uint8_t> before = test::readAll(path);
        EXPECT_EQ(cmdClean_Click(f.ws, c.choice), CleanStatus::Cleaned);
        EXPECT_EQ(test::readAll(path), withHeader(before, c.b6, c.b7));
        EXPECT_EQ(f.ws.status.line(0), c.line);
        EXPECT_EQ(f.ws.game.NesHeader[6], c.b6);
        EXPECT_EQ(f.ws.game.NesHeader[7], c.b7);

        AnalysisView v;
        ASSERT_EQ(analyse(f.ws, v), 0);
        EXPECT_EQ(v.lblDispDirty, "N");
        EXPECT_FALSE(v.cmdCleanEnabled);
        EXPECT_EQ(v.lblDispMapper, std::to_string((c.b6 >> 4) + (c.b7 & 0xF0)));
    }
}

TEST(Clean, ChangesNothingUntilTheDialogIsAnswered) {
    struct Case {
        const char *name;
        RomBuilder rom;
        CleanChoice choice;
        CleanStatus status;
        const char *line; // "" = nothing posted
    } cases[] = {
        {"unknown junk in byte 7 asks", game(0x01, {{7, 0x41}}), {}, CleanStatus::NeedsChoice, ""},
        {"cancel", game(0x01, {{7, 0x41}}), {0, 0}, CleanStatus::Cancelled, ""},
        {"manual mapper above 255",
         game(0x01, {{7, 0x41}}),
         {2, 256},
         CleanStatus::Refused,
         "Attempt failed: The mapper must be a number from 0 to 255."},
        {"negative manual mapper",
         game(0x01, {{7, 0x41}}),
         {2, -1},
         CleanStatus::Refused,
         "Attempt failed: The mapper must be a number from 0 to 255."},
        {"NES 2.0 is not junk",
         game(0x10, {{7, 0x08}, {8, 0x10}, {10, 0x07}}),
         {1, 0},
         CleanStatus::Refused,
         "Header does not need cleaning. No actions taken."},
        {"clean header",
         game(0x10, {{7, 0x40}}),
         {},
         CleanStatus::Refused,
         "Header does not need cleaning. No actions taken."},
        {"truncated PRG",
         game(0x00, {{12, 0xFF}}).truncateTo(100),
         {},
         CleanStatus::Refused,
         ".Nes file too small. No actions taken."},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const std::string path = f.load(c.rom);
        const std::vector<std::uint8_t> before = test::readAll(path);
        EXPECT_EQ(cmdClean_Click(f.ws, c.choice), c.status);
        EXPECT_EQ(test::readAll(path), before);
        EXPECT_EQ(f.ws.status.posted(), std::string(c.line).empty() ? 0 : 1);
        EXPECT_EQ(f.ws.status.line(0), c.line);
    }
}

TEST(Clean, UnwritableOrVanishedGameIsRefused) {
    Fixture f;
    const std::string path = f.load(tollbeck(0x10));
    const std::vector<std::uint8_t> before = test::readAll(path);
    {
        test::Unwritable ro(path);
        if (ro.writable()) GTEST_SKIP() << "cannot make a file read-only here";
        EXPECT_EQ(cmdClean_Click(f.ws), CleanStatus::Refused);
        EXPECT_EQ(f.ws.status.line(0), "Attempt failed: Cannot write to the game file.");
    }
    EXPECT_EQ(test::readAll(path), before);
    EXPECT_EQ(f.ws.game.mapper, 81) << "a refused cleaning keeps the mapper it read";

    ASSERT_TRUE(removeFile(path));
    EXPECT_EQ(cmdClean_Click(f.ws), CleanStatus::Refused);
    EXPECT_EQ(f.ws.status.line(0), "Attempt failed: NES game not found.");
    EXPECT_EQ(fileLength(path), -1);
}

TEST(CleanDialog, OpensWithStripSelectedAndTheLowNibble) {
    CleanDialogModel d;
    d.cleanType = 0;
    d.txtUserDefinedMapper = "9";
    d.Form_Load(0x51);
    EXPECT_EQ(d.cleanType, 1);
    EXPECT_EQ(d.txtUserDefinedMapper, "0");
    EXPECT_EQ(d.lblWillBecome, "Will become mapper 1");
    d.Form_Load(0x4F);
    EXPECT_EQ(d.lblWillBecome, "Will become mapper 15");
    EXPECT_TRUE(d.cmdContinue_Click());
    EXPECT_EQ(d.choice().cleanType, 1);
    d.cmdCancel_Click();
    EXPECT_EQ(d.choice().cleanType, 0);
}

TEST(CleanDialog, MapperBoxKeepsOnlyItsLeadingNumber) {
    const std::pair<const char *, const char *> cases[] = {
        {"66", "66"}, {"12abc", "12"}, {"abc", "0"}, {"", "0"},
        {" 7", "7"},  {"007", "7"},    {"-3", "-3"}, {"2.50", "2.5"},
        {"-", "0"},   {".5x", "0.5"},  {"-0", "0"},  {"-0.0001", "-0.0001"}};
    for (const auto &c : cases) {
        CleanDialogModel d;
        d.txtUserDefinedMapper_Change(c.first);
        EXPECT_EQ(d.txtUserDefinedMapper, c.second) << "typed '" << c.first << "'";
    }
}

TEST(CleanDialog, ContinueRoundsAndRefusesMappersOutsideTheByte) {
    const struct {
        const char *box;
        bool accepted;
        int mapper;
    } cases[] = {{"66", true, 66},
                 {"0", true, 0},
                 {"255", true, 255},
                 {"2.5", true, 2},
                 {"3.5", true, 4},
                 {"254.6", true, 255},
                 {"-0.4", true, 0},
                 {"256", false, 0},
                 {"255.5", false, 0},
                 {"-1", false, 0},
                 {"99999999999999999999", false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        CleanDialogModel d;
        d.Form_Load(0x41);
        d.optSetManual_Click();
        d.txtUserDefinedMapper_Change(c.box);
        EXPECT_EQ(d.cmdContinue_Click(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(d.refusal, "");
            EXPECT_EQ(d.choice().cleanType, 2);
            EXPECT_EQ(d.choice().mapper, c.mapper);
        } else {
            EXPECT_EQ(d.refusal, kMapperOutOfRange);
        }
    }
    CleanDialogModel d;
    d.Form_Load(0x41);
    d.optSetManual_Click();
    d.txtUserDefinedMapper_Change("300");
    d.optStripByte7_Click(); // the box only counts for "Set to mapper..."
    EXPECT_TRUE(d.cmdContinue_Click());
}
