#include "app/Cli.h"
#include "tests/support/CliRun.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using orvane::test::CliRun;
using orvane::test::RomBuilder;
using orvane::test::runCli;
using orvane::test::TempDir;

namespace {

RomBuilder tollbeck() {
    RomBuilder b = RomBuilder(2, 0).fillPrg(0xEA).headerByte(6, 0x10);
    const std::uint8_t sig[] = {0x54, 0x6F, 0x6C, 0x6C, 0x62, 0x65, 0x63, 0x6B, 0x21};
    for (int i = 0; i < 9; ++i)
        b.headerByte(7 + i, sig[i]);
    return b.vectors(0xC000, 0xC004, 0x0000);
}

const char kWarning[] =
    "Warning: The second half of byte 7 was greater than 0 (and the type of header pollution "
    "was not recognized). This could be because the mapper is actually greater than 16 or it "
    "could be because of garbage data. Since most common games use mapper 1-16, the latter is "
    "more likely. If you want to be sure, check the Bigass NES Mapper List (by Fennick).";

} // namespace

TEST(CliAnalyse, PrintsTheAnalysisPage) {
    TempDir tmp;
    const std::string game = tollbeck().write(tmp.path("t.nes"));
    const CliRun r = runCli({"analyse", game});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "Mapper: 81 (Not Supported)\nPRG Size: 32k\nCHR Size: 0k (Embedded)\n"
                     "Needs Cleaning: Y\nNMI: $C000\nReset: $C004\nBRK/IRQ: $0000\n");

    const std::string clean =
        RomBuilder(1, 2).mapper(3).vectors(0x8123, 0xC000, 0xFFF0).write(tmp.path("c.nes"));
    EXPECT_EQ(runCli({"analyse", clean}).out,
              "Mapper: 3 (Supported)\nPRG Size: 16k\nCHR Size: 16k\n"
              "Needs Cleaning: N\nNMI: $8123\nReset: $C000\nBRK/IRQ: $FFF0\n");
}

TEST(CliAnalyse, RefusalsPrintTheStatusLine) {
    TempDir tmp;
    const std::string small = RomBuilder(2, 0).truncateTo(15).write(tmp.path("s.nes"));
    CliRun r = runCli({"analyse", small});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "Analysis failed: File too small.\n");
    r = runCli({"analyse", tmp.path("missing.nes")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "Attempt failed: NES game not found.\n");
}

TEST(CliClean, CleansTheSignatureWithoutAsking) {
    TempDir tmp;
    const std::string game = tollbeck().write(tmp.path("t.nes"));
    std::vector<std::uint8_t> expected = orvane::test::readAll(game);
    for (int i = 7; i <= 15; ++i)
        expected[static_cast<std::size_t>(i)] = 0;
    const CliRun r = runCli({"clean", game});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "Cleaning complete. Mapper changed to 1.\n");
    EXPECT_EQ(orvane::test::readAll(game), expected);
    const std::string page = runCli({"analyse", game}).out;
    EXPECT_EQ(page.rfind("Mapper: 1 (Not Supported)\n", 0), 0u) << page;
    EXPECT_NE(page.find("Needs Cleaning: N\n"), std::string::npos) << page;
}

TEST(CliClean, UnknownJunkNeedsAChoice) {
    TempDir tmp;
    const RomBuilder rom =
        RomBuilder(2, 1).headerByte(6, 0x01).headerByte(7, 0x41).vectors(0x8000, 0x8000, 0x8000);
    const std::string game = rom.write(tmp.path("j.nes"));
    const std::vector<std::uint8_t> before = orvane::test::readAll(game);

    CliRun r = runCli({"clean", game});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, std::string(kWarning) + "\nWill become mapper 0\n");
    EXPECT_EQ(orvane::test::readAll(game), before);

    for (const char *bad : {"256", "-1"}) {
        r = runCli({"clean", game, "--mapper", bad});
        EXPECT_EQ(r.rc, 2) << bad;
        EXPECT_EQ(r.err, "Error: The mapper must be a number from 0 to 255.\n") << bad;
        EXPECT_EQ(orvane::test::readAll(game), before);
    }

    r = runCli({"clean", game, "--mapper", "66"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "Cleaning complete. Mapper changed to 66.\n");
    std::vector<std::uint8_t> expected = before;
    expected[6] = 0x21;
    expected[7] = 0x40;
    EXPECT_EQ(orvane::test::readAll(game), expected);

    rom.write(game);
    r = runCli({"clean", game, "--strip-byte7"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "Cleaning complete. Mapper changed to 0.\n");
    expected[6] = 0x01;
    expected[7] = 0x00;
    EXPECT_EQ(orvane::test::readAll(game), expected);
}

TEST(CliClean, LeavesAnNes20HeaderAlone) {
    TempDir tmp;
    const std::string game = RomBuilder(2, 1)
                                 .headerByte(7, 0x08)
                                 .headerByte(8, 0x10)
                                 .headerByte(10, 0x07)
                                 .vectors(0x8000, 0x8000, 0x8000)
                                 .write(tmp.path("n.nes"));
    const std::vector<std::uint8_t> before = orvane::test::readAll(game);
    const CliRun r = runCli({"clean", game, "--strip-byte7"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, "Header does not need cleaning. No actions taken.\n");
    EXPECT_EQ(orvane::test::readAll(game), before);
}

TEST(CliClean, JunkTextThatLooksLikeNes20IsCleaned) {
    // "Kazzo!!!!": byte 7 'K' ($4B) has bits 2-3 = binary 10, but byte 9 'z' states a PRG
    // far larger than the file, so this is an iNES 1.0 header full of junk.
    TempDir tmp;
    RomBuilder rom = RomBuilder(2, 1).headerByte(6, 0x11).vectors(0x8000, 0x8000, 0x8000);
    const char text[] = "Kazzo!!!!";
    for (int i = 0; i < 9; ++i)
        rom.headerByte(7 + i, static_cast<std::uint8_t>(text[i]));
    const std::string game = rom.write(tmp.path("k.nes"));
    EXPECT_NE(runCli({"analyse", game}).out.find("Needs Cleaning: Y\n"), std::string::npos);

    std::vector<std::uint8_t> expected = orvane::test::readAll(game);
    for (int i = 7; i <= 15; ++i)
        expected[static_cast<std::size_t>(i)] = 0;
    const CliRun r = runCli({"clean", game, "--strip-byte7"});
    EXPECT_EQ(r.rc, 0);
    // Mapper $41 (low nibble 1 from byte 6, high nibble 4 from 'K') loses its junk high nibble.
    EXPECT_EQ(r.out, "Cleaning complete. Mapper changed to 1.\n");
    EXPECT_EQ(orvane::test::readAll(game), expected);
}

namespace {
RomBuilder editorGame() {
    return RomBuilder(2, 1)
        .at(0x8000, {0xA9, 0x1F, 0x20, 0x00, 0x80, 0xEA, 0xFF, 0x4C, 0x00, 0x80, 0x60, 0x02, 0x03})
        .vectors(0x8000, 0x8000, 0x8000);
}
} // namespace

TEST(CliPeek, PrintsTheEditorView) {
    TempDir tmp;
    const std::string game = editorGame().write(tmp.path("e.nes"));
    CliRun r = runCli({"peek", game});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out,
              "8000: A9\n8001: 1F\n8002: 20\n8003: 00\n8004: 80\n8005: EA\n8006: FF\n8007: 4C\n"
              "8008: 00\n8009: 80\n800A: 60\n800B: 02\nInstruction: LDA #$1F\n");
    r = runCli({"peek", game, "8006"});
    EXPECT_EQ(r.out.substr(0, 9), "8006: FF\n");
    EXPECT_EQ(r.out.substr(r.out.size() - 21), "Instruction: Invalid\n");
    r = runCli({"peek", game, "fff9"});
    EXPECT_NE(r.out.find("FFFF: 80\n10000: --\n"), std::string::npos) << r.out;

    r = runCli({"peek", game, ""});
    EXPECT_EQ(r.rc, 2) << "an empty ADDRESS is a usage error, as for poke";
    EXPECT_EQ(r.out, "");

    r = runCli({"peek", game, "7FFF"});
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Error: ADDRESS must be 1 to 4 hex digits from 8000 to FFF9", 0), 0u)
        << r.err;

    const std::string mmc3 = RomBuilder(1, 0)
                                 .mapper(4)
                                 .at(0xC004, {0x20, 0x10, 0xC0})
                                 .at(0xC010, {0x60})
                                 .at(0xC003, {0xEA})
                                 .vectors(0xC000, 0xC004, 0xC000)
                                 .write(tmp.path("m.nes"));
    r = runCli({"peek", mmc3});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out.rfind("Warning: Unsupported mapper (4)\nC004: 20\nC005: 10\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Instruction: JSR LBL_C010\n"), std::string::npos) << r.out;
    EXPECT_EQ(runCli({"peek", mmc3, "BFFF"}).rc, 2);

    EXPECT_EQ(runCli({"peek", tmp.path("missing.nes")}).rc, 1);
}

TEST(CliPoke, WritesTheBytesAndNothingElse) {
    TempDir tmp;
    const std::string game = editorGame().write(tmp.path("e.nes"));
    std::vector<std::uint8_t> expected = orvane::test::readAll(game);

    CliRun r = runCli({"poke", game, "8003", "ea"});
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "");
    expected[16 + 3] = 0xEA;
    EXPECT_EQ(orvane::test::readAll(game), expected);

    // Fourteen bytes from $FFF0 run over two views and up to the Reset vector.
    std::vector<std::string> args = {"poke", game, "FFF0"};
    for (int k = 0; k < 14; ++k) {
        char b[3];
        std::snprintf(b, sizeof b, "%02X", 0xB0 + k);
        args.push_back(b);
        expected[16 + 0x7FF0 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(0xB0 + k);
    }
    EXPECT_EQ(runCli(args).rc, 0);
    EXPECT_EQ(orvane::test::readAll(game), expected);
    EXPECT_NE(runCli({"analyse", game}).out.find("Reset: $BDBC\n"), std::string::npos);

    for (const std::vector<std::string> &bad :
         {std::vector<std::string>{"poke", game, "8000", "GG"},
          {"poke", game, "8000", "123"},
          {"poke", game, "7FFF", "00"},
          {"poke", game, "FFF9", "00", "00", "00", "00", "00", "00", "00", "00"}}) {
        r = runCli(bad);
        EXPECT_EQ(r.rc, 2) << bad[2] << " " << bad[3];
        EXPECT_EQ(r.err.rfind("Error: ", 0), 0u);
    }
    EXPECT_EQ(orvane::test::readAll(game), expected);
}
