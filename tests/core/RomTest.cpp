#include "core/BankLayout.h"
#include "core/FileIo.h"
#include "core/Workspace.h"
#include "tests/support/GameFixture.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace orvane;
using orvane::test::RomBuilder;
using orvane::test::TempDir;

namespace {
using Fixture = orvane::test::GameFixture;
} // namespace

TEST(Rom, HeaderValuesOfOneAndTwoPageGames) {
    struct Case {
        int pages;
        std::uint16_t reset;
        std::int32_t prgBase, prgEnd, gameEnd;
    } cases[] = {{1, 0xC123, 0xC000, 16383, 0xBFF9},
                 {1, 0x8010, 0x8000, 16383, 0xBFF9},
                 {2, 0xC123, 0x8000, 32767, 0xFFF9},
                 {8, 0xC000, 0x8000, 32767, 0xFFF9}};
    for (const Case &c : cases) {
        Fixture f;
        f.load(
            RomBuilder(c.pages, 0).mapper(c.pages == 8 ? 2 : 0).vectors(0x1234, c.reset, 0x5678));
        ASSERT_EQ(procReadHeader(f.ws, 0), 0);
        EXPECT_EQ(f.ws.game.prgBase, c.prgBase);
        EXPECT_EQ(f.ws.game.prgEnd, c.prgEnd);
        EXPECT_EQ(f.ws.game.gameEnd, c.gameEnd);
        EXPECT_EQ(f.ws.game.nmiVector, 0x1234);
        EXPECT_EQ(f.ws.game.resetVector, c.reset);
        EXPECT_EQ(f.ws.game.irqVector, 0x5678);
        EXPECT_EQ(f.ws.options.NoIrqVector, 0);
    }
}

TEST(Rom, MapperFromBothNibbles) {
    Fixture f;
    f.load(RomBuilder(2, 0).headerByte(6, 0x31).headerByte(7, 0x00));
    ASSERT_EQ(procReadHeader(f.ws, 0), 0);
    EXPECT_EQ(f.ws.game.mapper, 3);
    f.load(RomBuilder(2, 0).headerByte(6, 0x10).headerByte(7, 0x40));
    ASSERT_EQ(procReadHeader(f.ws, 0), 0);
    EXPECT_EQ(f.ws.game.mapper, 65);
}

TEST(Rom, ZeroIrqVectorTurnsNoIrqVectorOnForGood) {
    Fixture f;
    f.load(RomBuilder(2, 0).vectors(0x8000, 0x8000, 0));
    ASSERT_EQ(procReadHeader(f.ws, 0), 0);
    EXPECT_EQ(f.ws.options.NoIrqVector, 1);
    f.load(RomBuilder(2, 0).vectors(0x8000, 0x8000, 0x9000));
    ASSERT_EQ(procReadHeader(f.ws, 0), 0);
    EXPECT_EQ(f.ws.options.NoIrqVector, 1);
}

TEST(Rom, LoaderRefusals) {
    struct Case {
        RomBuilder rom;
        int allow;
        const char *line;
    } cases[] = {
        {RomBuilder(2, 0).truncateTo(15), 1, ".Nes file too small. No actions taken."},
        {RomBuilder(2, 0).truncateTo(16 + 16384), 1, ".Nes file too small. No actions taken."},
        {RomBuilder(0, 1), 1, ".Nes file too small. No actions taken."},
        {RomBuilder(2, 0).headerByte(6, 0x10).headerByte(7, 0x40), 0,
         "Unsupported mapper (65). No actions taken."},
        {RomBuilder(9, 0), 1, "Gamesize too large: 9pages. No actions taken."},
        {RomBuilder(16, 0), 1, "Gamesize too large: 16pages. No actions taken."},
    };
    for (Case &c : cases) {
        Fixture f;
        f.ws.options.AllowAttempt = static_cast<Flag>(c.allow);
        f.load(c.rom);
        EXPECT_EQ(procLoadRom(f.ws), 1);
        EXPECT_EQ(f.ws.status.line(0), c.line);
    }
}

TEST(Rom, UnsupportedMapperWarnsAndLoadsWhenAllowed) {
    Fixture f;
    f.load(RomBuilder(2, 0).mapper(4).at(0x8000, {0xA9, 0x01}));
    EXPECT_EQ(procLoadRom(f.ws), 0);
    EXPECT_EQ(f.ws.status.line(0), "Warning: Unsupported mapper (4)");
    EXPECT_EQ(f.ws.game.rom(0x8000), 0xA9);
}

TEST(Rom, ZeroPrgPagesHasZeroVectorsAndLeavesNoIrqVectorAlone) {
    Fixture f;
    f.load(
        RomBuilder(0, 1).headerByte(10, 0x00).headerByte(11, 0x00).headerByte(14, 0x12).headerByte(
            15, 0x34));
    ASSERT_EQ(procReadHeader(f.ws, 0), 0);
    EXPECT_EQ(f.ws.game.nmiVector, 0);
    EXPECT_EQ(f.ws.game.irqVector, 0);
    EXPECT_EQ(f.ws.options.NoIrqVector, 0);
}

TEST(Rom, RetRomIndexWorkedValues) {
    Game g;
    g.prgPages = 1;
    EXPECT_EQ(g.retRomIndex(0xC000), 0x8000);
    EXPECT_EQ(g.retRomIndex(0xFFFF), 0xBFFF);
    EXPECT_EQ(g.retRomIndex(0xBFFF), 0xBFFF);
    g.mapper = 4; // a one-page game of any mapper mirrors at $C000
    EXPECT_EQ(g.retRomIndex(0xC000), 0x8000);
    g.prgPages = 8;
    g.mapper = 2;
    EXPECT_EQ(g.retRomIndex(0xC000), 0x24000);
    EXPECT_EQ(g.retRomIndex(0x8000), 0x8000);
    g.prgPages = 2;
    g.mapper = 0;
    EXPECT_EQ(g.retRomIndex(0xFFFF), 0xFFFF);
    EXPECT_EQ(g.rom(0x0300), 0) << "an index below the image reads as 0";
    EXPECT_EQ(g.rom(Game::kRomHigh + 1), 0);
}

TEST(Rom, TrainerIsSkippedByThePrgReaders) {
    Fixture f;
    f.load(RomBuilder(1, 1).trainer().at(0xC000, {0xA9, 0x42}).vectors(0xC000, 0xC000, 0xC000));
    ASSERT_EQ(procLoadRom(f.ws), 0);
    EXPECT_EQ(f.ws.game.rom(0x8000), 0xA9);
    EXPECT_EQ(f.ws.game.resetVector, 0xC000);
    EXPECT_EQ(f.ws.game.prgFileOffset(), 16 + 512);
    EXPECT_EQ(f.ws.game.chrFileOffset(), 16 + 512 + 16384);
}

TEST(Rom, SaveWritesTheWholePrgAndNothingElse) {
    Fixture f;
    RomBuilder b = RomBuilder(1, 1).vectors(0xC000, 0xC000, 0xC000).chr(0, 0, {1, 2, 3});
    const std::string path = f.load(b);
    ASSERT_EQ(procLoadRom(f.ws), 0);
    f.ws.game.setRom(0x8010, 0xEA);
    f.ws.game.setRom(0xBFFB, 0x12); // high byte of the NMI vector
    f.ws.game.setRom(0xBFFF, 0x77); // last PRG byte
    f.ws.game.setRom(0xC000, 0x55); // beyond the PRG: not part of the file
    ASSERT_EQ(procSaveRom(f.ws), 0);
    std::vector<std::uint8_t> expected = b.bytes();
    expected[16 + 0x10] = 0xEA;
    expected[16 + 0x3FFB] = 0x12;
    expected[16 + 0x3FFF] = 0x77;
    EXPECT_EQ(test::readAll(path), expected);
}

TEST(Rom, SaveRefusesAShrunkenFileAndLeavesItAlone) {
    Fixture f;
    const std::string path = f.load(RomBuilder(1, 0).vectors(0xC000, 0xC000, 0xC000));
    ASSERT_EQ(procLoadRom(f.ws), 0);
    RomBuilder(1, 0).truncateTo(100).write(path);
    EXPECT_EQ(procSaveRom(f.ws), 1);
    EXPECT_EQ(fileLength(path), 100);
}

TEST(Rom, MissingFileLeavesNothingBehind) {
    Fixture f;
    f.ws.txtInPathAndFln = f.tmp.path("missing.nes");
    EXPECT_EQ(procReadHeader(f.ws, 1), 1);
    EXPECT_EQ(f.ws.status.line(0), ".Nes file too small. No actions taken.");
    EXPECT_EQ(fileLength(f.ws.txtInPathAndFln), -1);
    f.ws.txtInPathAndFln = f.tmp.dir();
    EXPECT_EQ(procReadHeader(f.ws, 0), 1) << "a directory is a missing file";
}

// The one NES 2.0 size reader the game image and the bank table share, worked by hand.
TEST(Rom, Nes20SizesPlainAndExponentForm) {
    const struct {
        std::uint8_t lsb, nibble;
        std::int64_t unit, bytes;
    } cases[] = {
        {2, 0, 16384, 32768},
        {0x00, 1, 16384, 256 * 16384},
        {0xFF, 0x0E, 8192, 0xEFF * 8192},
        {(15 << 2) | 1, 0x0F, 16384, 32768 * 3}, // 2^15 x (2 x 1 + 1), unit unused
        {(0 << 2) | 0, 0x0F, 16384, 1},
        {(40 << 2) | 3, 0x0F, 16384, (std::int64_t{1} << 40) * 7}, // the largest believed
        {(41 << 2) | 0, 0x0F, 16384, -1},                          // past any file
        {0xFF, 0x0F, 8192, -1},                                    // 2^63 x 7 would overflow
    };
    for (const auto &c : cases)
        EXPECT_EQ(nes20RomSize(c.lsb, c.nibble, c.unit), c.bytes)
            << int(c.lsb) << " " << int(c.nibble);

    // A header stating an exponent past belief is not taken for NES 2.0, by either reader.
    Game g;
    std::uint8_t h[16] = {'N', 'E', 'S', 0x1A, 41 << 2, 0, 0, 0x08, 0, 0x0F};
    g.takeHeader(h, std::int64_t{1} << 40);
    EXPECT_FALSE(g.isNes20());
    EXPECT_FALSE(BankLayout::fromHeader(h, std::int64_t{1} << 40).isNes20());
    h[4] = (2 << 2) | 0; // 4 bytes of PRG: fits
    g.takeHeader(h, 64);
    EXPECT_TRUE(g.isNes20());
}

// The one rule of which games the one-window listing takes, at its edges.
TEST(Rom, OneWindowTakesKnownMappersUpToEightPages) {
    const struct {
        int mapper, pages;
        bool allow, takes;
    } cases[] = {
        {0, 1, false, true},  {2, 8, false, true},  {3, 2, false, true},
        {2, 9, false, false}, {2, 9, true, false},  {1, 2, false, false},
        {1, 2, true, true},   {4, 16, true, false}, {0, 0, false, true},
    };
    for (const auto &c : cases) {
        Game g;
        g.mapper = static_cast<std::uint8_t>(c.mapper);
        g.prgPages = c.pages;
        EXPECT_EQ(g.oneWindowTakes(c.allow), c.takes)
            << c.mapper << " " << c.pages << " " << c.allow;
    }
}
