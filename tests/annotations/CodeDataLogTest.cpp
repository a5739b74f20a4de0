#include "annotations/CodeDataLog.h"

#include "core/Game.h"
#include "core/StatusLog.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace orvane;
using namespace orvane::cdl;

namespace {

constexpr std::int32_t k16K = 16384, k8K = 8192;

RomShape shape(std::int32_t prg, std::int32_t chr, std::uint32_t crc = 0xDEADBEEF) {
    RomShape s;
    s.prgSize = prg;
    s.chrSize = chr;
    s.prgCrc32 = crc;
    return s;
}

// A headed log: magic, the CRC little-endian, then the flag bytes.
std::vector<std::uint8_t> headed(std::uint32_t crc, const std::vector<std::uint8_t> &flags) {
    std::vector<std::uint8_t> out(9 + flags.size(), 0);
    const char magic[] = "CDLv2";
    for (std::size_t i = 0; i < 5; ++i)
        out[i] = static_cast<std::uint8_t>(magic[i]);
    for (std::size_t i = 0; i < 4; ++i)
        out[5 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    std::copy(flags.begin(), flags.end(), out.begin() + 9);
    return out;
}

struct Bit {
    std::int32_t offset;
    std::uint8_t logged;
    std::uint8_t attribute; // without the window bits
    std::int32_t cpu;       // -1: not placed
};

void expectBits(const CodeDataLog &log, const std::vector<Bit> &bits) {
    for (const Bit &b : bits) {
        SCOPED_TRACE("offset " + std::to_string(b.offset));
        EXPECT_EQ(log.prg[static_cast<std::size_t>(b.offset)] & ~kWindowMask, b.attribute);
        EXPECT_EQ(log.cpuAddress(b.offset), b.cpu);
    }
}

} // namespace

TEST(CodeDataLog, Crc32KnownAnswers) {
    const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc32(digits, sizeof digits), 0xCBF43926u);
    EXPECT_EQ(crc32(nullptr, 0), 0u);
    const std::vector<std::uint8_t> zeros(k16K, 0);
    EXPECT_EQ(crc32(zeros.data(), zeros.size()), 0xAB54D286u);
}

TEST(CodeDataLog, ShapeOfALoadedGame) {
    Game g;
    g.NesHeader[6] = 0x06; // battery and trainer
    g.prgPages = 1;
    g.chrPages = 2;
    const RomShape s = romShape(g, std::vector<std::uint8_t>(k16K, 0));
    EXPECT_EQ(s.prgSize, k16K);
    EXPECT_EQ(s.chrSize, 2 * k8K);
    EXPECT_EQ(s.prgFileOffset, 16 + 512);
    EXPECT_TRUE(s.battery);
    EXPECT_EQ(s.prgCrc32, 0xAB54D286u);
    EXPECT_EQ(s.prgBanks(), 1);
}

// FCEUX: bit 0 code, 1 data, 2-3 window, 4 indirect code, 5 indirect data, 6 PCM.
TEST(CodeDataLog, PlainLogOfFceuxEveryBit) {
    const std::vector<Bit> bits = {
        {0x0000, 0x00, 0, -1},                         // never seen
        {0x0001, 0x01, kCode, 0x8001},                 // code, window $8000
        {0x0002, 0x02, kData, 0x8002},                 // data
        {0x0003, 0x03, kCode | kData, 0x8003},         // both
        {0x0010, 0x05, kCode, 0xA010},                 // window $A000
        {0x0011, 0x09, kCode, 0xC011},                 // window $C000
        {0x0012, 0x0E, kData, 0xE012},                 // window $E000
        {0x0013, 0x0C, 0, -1},                         // a window but never seen
        {0x0020, 0x11, kCode | kIndirectCode, 0x8020}, // JMP (ind) destination
        {0x0021, 0x10, kCode | kIndirectCode, 0x8021}, // indirect code alone is code
        {0x0022, 0x22, kData | kIndirectData, 0x8022}, // LDA (zp),Y source
        {0x0023, 0x20, kData | kIndirectData, 0x8023}, // indirect data alone is data
        {0x0024, 0x42, kData | kPcm, 0x8024},          // sample
        {0x0025, 0x40, kData | kPcm, 0x8025},          // a sample byte is data
        {0x0026, 0x73, kCode | kData | kIndirectCode | kIndirectData | kPcm, 0x8026},
        {0x3FFF, 0x0D, kCode, 0xFFFF}, // last byte, window $E000
    };
    std::vector<std::uint8_t> bytes(k16K + k8K, 0);
    for (const Bit &b : bits)
        bytes[static_cast<std::size_t>(b.offset)] = b.logged;
    bytes[k16K + 0] = 0x01;
    bytes[k16K + 1] = 0x02;
    bytes[k16K + 2] = 0x03;
    bytes[k16K + 3] = 0xFC; // unused CHR bits
    CodeDataLog log;
    StatusLog status;
    ASSERT_EQ(parseCodeDataLog(bytes, shape(k16K, k8K), log, status), 0);
    EXPECT_EQ(log.form, CodeDataLog::Form::Plain);
    EXPECT_TRUE(log.windowsKnown);
    expectBits(log, bits);
    // 8 KB bank 0 was seen in every window, bank 1 (offset $2000-$3FFF) only at $E000.
    EXPECT_EQ(log.bankWindows, (std::vector<std::uint8_t>{0x0F, 0x08}));
    ASSERT_EQ(log.chr.size(), static_cast<std::size_t>(k8K));
    EXPECT_EQ(log.chr[0], kChrDrawn);
    EXPECT_EQ(log.chr[1], kChrRead);
    EXPECT_EQ(log.chr[2], kChrDrawn | kChrRead);
    EXPECT_EQ(log.chr[3], 0);
    EXPECT_EQ(status.posted(), 0);
}

// Mesen 1 writes the same layout without windows and marks subroutine entries with bit 7.
TEST(CodeDataLog, PlainLogOfMesen1AndMixedLogs) {
    std::vector<std::uint8_t> bytes(k16K, 0);
    bytes[0x10] = 0x81;
    bytes[0x11] = 0x01;
    bytes[0x12] = 0x80;
    bytes[0x13] = 0x11;
    CodeDataLog log;
    StatusLog status;
    ASSERT_EQ(parseCodeDataLog(bytes, shape(k16K, k8K), log, status), 0); // PRG part only
    EXPECT_FALSE(log.windowsKnown);
    EXPECT_TRUE(log.chr.empty());
    expectBits(log, {{0x10, 0x81, kCode | kCodeStart, -1},
                     {0x11, 0x01, kCode, -1},
                     {0x12, 0x80, kCode | kCodeStart, -1},
                     {0x13, 0x11, kCode | kIndirectCode, -1}});
    EXPECT_EQ(log.bankWindows, (std::vector<std::uint8_t>{0, 0}));

    // Both emulators' marks in one log (merged logs): neither the windows nor bit 7 are trusted.
    bytes[0x14] = 0x0D;
    ASSERT_EQ(parseCodeDataLog(bytes, shape(k16K, k8K), log, status), 0);
    EXPECT_FALSE(log.windowsKnown);
    expectBits(log, {{0x10, 0x81, kCode, -1}, {0x12, 0x80, 0, -1}, {0x14, 0x0D, kCode, -1}});
}

// Mesen 2: "CDLv2", CRC-32, then bits 0 code, 1 data, 2 jump target, 3 subroutine entry, 7 PCM.
TEST(CodeDataLog, HeadedLogOfMesen2EveryBit) {
    std::vector<std::uint8_t> flags(2 * k16K + k8K, 0);
    const std::vector<Bit> bits = {
        {0, 0x01, kCode, -1},
        {1, 0x02, kData, -1},
        {2, 0x05, kCode | kCodeStart, -1},
        {3, 0x09, kCode | kCodeStart, -1},
        {4, 0x04, kCode | kCodeStart, -1}, // a target is code even without bit 0
        {5, 0x82, kData | kPcm, -1},
        {6, 0x30, 0, -1}, // bits of other consoles
        {2 * k16K - 1, 0x01, kCode, -1},
    };
    for (const Bit &b : bits)
        flags[static_cast<std::size_t>(b.offset)] = b.logged;
    flags[2 * k16K] = 0x01;
    flags[2 * k16K + k8K - 1] = 0x02;
    CodeDataLog log;
    StatusLog status;
    ASSERT_EQ(parseCodeDataLog(headed(0xDEADBEEF, flags), shape(2 * k16K, k8K), log, status), 0);
    EXPECT_EQ(log.form, CodeDataLog::Form::Headed);
    EXPECT_FALSE(log.windowsKnown);
    expectBits(log, bits);
    ASSERT_EQ(log.chr.size(), static_cast<std::size_t>(k8K));
    EXPECT_EQ(log.chr.front(), kChrDrawn);
    EXPECT_EQ(log.chr.back(), kChrRead);
}

// The magic alone does not make a headed log: a plain log may start with those five bytes.
TEST(CodeDataLog, PlainLogThatBeginsLikeTheMagic) {
    std::vector<std::uint8_t> bytes(k16K, 0);
    const char magic[] = "CDLv2";
    for (int i = 0; i < 5; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(magic[i]);
    CodeDataLog log;
    StatusLog status;
    ASSERT_EQ(parseCodeDataLog(bytes, shape(k16K, 0), log, status), 0);
    EXPECT_EQ(log.form, CodeDataLog::Form::Plain);
    EXPECT_EQ(log.prg[0], kCode | kData | kPcm); // 'C' = $43: code, data and a sample
}

TEST(CodeDataLog, RefusalsLeaveTheLogAsItWas) {
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
        RomShape rom;
        std::string text;
    } cases[] = {
        {"empty", {}, shape(k16K, k8K), "Attempt failed: The code/data log is empty."},
        {"short plain", std::vector<std::uint8_t>(100, 0), shape(k16K, k8K),
         "Attempt failed: The code/data log has 100 bytes; this game needs 24576 (16384 PRG + "
         "8192 CHR)."},
        {"one byte over, no CHR", std::vector<std::uint8_t>(k16K + 1, 0), shape(k16K, 0),
         "Attempt failed: The code/data log has 16385 bytes; this game needs 16384 (16384 "
         "PRG)."},
        {"headed without its CHR part", headed(0xDEADBEEF, std::vector<std::uint8_t>(k16K, 0)),
         shape(k16K, k8K),
         "Attempt failed: The code/data log has 16393 bytes; this game needs 24585 (9 header + "
         "16384 PRG + 8192 CHR)."},
        {"another game's log", headed(0x12345678, std::vector<std::uint8_t>(k16K + k8K, 0)),
         shape(k16K, k8K),
         "Attempt failed: The code/data log was recorded for another game (PRG checksum "
         "$12345678, this game $DEADBEEF)."},
        {"no PRG", std::vector<std::uint8_t>(16, 0), shape(0, 0),
         "Attempt failed: The game has no PRG pages for a code/data log."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CodeDataLog log;
        log.prg = {kCode};
        log.windowsKnown = true;
        StatusLog status;
        EXPECT_EQ(parseCodeDataLog(c.bytes, c.rom, log, status), 1);
        EXPECT_EQ(status.line(0), c.text);
        EXPECT_EQ(log.prg, std::vector<std::uint8_t>{kCode});
        EXPECT_TRUE(log.windowsKnown);
        EXPECT_TRUE(log.chr.empty());
    }
}

TEST(CodeDataLog, ReadFromFile) {
    orvane::test::TempDir tmp;
    StatusLog status;
    CodeDataLog log;
    EXPECT_EQ(readCodeDataLog(tmp.path("missing.cdl"), shape(k16K, 0), log, status), 1);
    EXPECT_EQ(status.line(0), "Attempt failed: Cannot read the code/data log.");

    std::vector<std::uint8_t> flags(k16K, 0);
    flags[7] = 0x08;
    {
        std::ofstream f(tmp.path("game.cdl"), std::ios::binary);
        const std::vector<std::uint8_t> bytes = headed(0xDEADBEEF, flags);
        f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));
        std::ofstream big(tmp.path("big.cdl"), std::ios::binary);
        const std::vector<char> many(3 * k16K, 0);
        big.write(many.data(), static_cast<long>(many.size()));
    }
    ASSERT_EQ(readCodeDataLog(tmp.path("game.cdl"), shape(k16K, 0), log, status), 0);
    EXPECT_EQ(log.prg[7], kCode | kCodeStart);
    EXPECT_EQ(readCodeDataLog(tmp.path("big.cdl"), shape(k16K, 0), log, status), 1);
    EXPECT_EQ(status.line(0), "Attempt failed: The code/data log has 49152 bytes; this game needs "
                              "16384 (16384 PRG).");
    EXPECT_EQ(log.prg[7], kCode | kCodeStart);
}
