#include "core/BankLayout.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <set>

using namespace orvane;

namespace {

using Banks = std::vector<std::int32_t>;

Banks range(std::int32_t from, std::int32_t to) {
    Banks b;
    for (std::int32_t i = from; i <= to; ++i)
        b.push_back(i);
    return b;
}

struct Header {
    std::uint8_t b[16] = {'N', 'E', 'S', 0x1A};
    Header(int prgPages, int mapper) {
        b[4] = static_cast<std::uint8_t>(prgPages);
        b[6] = static_cast<std::uint8_t>((mapper & 0x0F) << 4);
        b[7] = static_cast<std::uint8_t>(mapper & 0xF0);
    }
    Header &set(int i, std::uint8_t v) {
        b[i] = v;
        return *this;
    }
};

BankLayout mmc1(int banks, int mode = 0) {
    BankLayout l = BankLayout::forMapper(1, std::int64_t{banks} * 16384);
    l.setMode(mode);
    return l;
}

} // namespace

TEST(BankLayout, TableCoversTheNamedMappersAndEveryModeTilesTheWindow) {
    std::set<int> mappers;
    for (const MapperBanks &row : bankTable()) {
        mappers.insert(row.mapper);
        ASSERT_GE(row.modeCount, 1) << row.name;
        for (int m = 0; m < row.modeCount; ++m) {
            const BankMode &mode = row.modes[static_cast<std::size_t>(m)];
            EXPECT_EQ(mode.slotCount * row.bankSize, 0x8000) << row.name << " " << mode.name;
            for (int s = 0; s < mode.slotCount; ++s) {
                const BankSlot &sl = mode.slotTable[static_cast<std::size_t>(s)];
                EXPECT_EQ(sl.start, 0x8000 + s * row.bankSize) << row.name << " " << mode.name;
                if (sl.fixed != kSwitchable) {
                    EXPECT_EQ(sl.powerOn, sl.fixed) << row.name;
                }
            }
        }
    }
    EXPECT_EQ(mappers, (std::set<int>{0, 1, 2, 3, 4, 7, 11, 30, 34, 66, 71}));
    EXPECT_EQ(mapperBanks(5).mapper, -1);
}

TEST(BankLayout, HeaderSizesInesAndNes20) {
    struct Case {
        const char *what;
        Header h;
        std::int64_t fileSize;
        bool nes20;
        std::int64_t prgBytes, prgOffset;
        int mapper;
        std::int32_t banks;
    } cases[] = {
        {"iNES 1.0, byte 4 only", Header(8, 2), 16 + 8 * 16384, false, 131072, 16, 2, 8},
        {"iNES 1.0 ignores byte 9 junk", Header(32, 30).set(9, 0x01), 16 + 32 * 16384, false,
         524288, 16, 30, 32},
        {"trainer moves the PRG", Header(2, 0).set(6, 0x04), 16 + 512 + 32768, false, 32768, 528, 0,
         2},
        {"NES 2.0 MSB nibble", Header(0, 4).set(7, 0x08).set(9, 0x01), 16 + 256 * 16384, true,
         256 * 16384, 16, 4, 512},
        {"NES 2.0 larger than the file falls back to byte 4",
         Header(2, 4).set(7, 0x08).set(9, 0x01), 16 + 2 * 16384, false, 32768, 16, 4, 4},
        {"NES 2.0 CHR counts in the fit", Header(2, 0).set(7, 0x08).set(5, 1).set(9, 0x10),
         16 + 32768 + 8192, false, 32768, 16, 0, 2},
        {"NES 2.0 exponent form 2^15 x 3",
         Header(0, 4).set(4, 15 << 2 | 1).set(7, 0x08).set(9, 0x0F), 16 + 98304, true, 98304, 16, 4,
         12},
        {"NES 2.0 exponent beyond belief: byte 4 read as pages",
         Header(0, 4).set(4, 63 << 2 | 3).set(7, 0x08).set(9, 0x0F), std::int64_t{1} << 50, false,
         255 * 16384, 16, 4, 510},
        {"NES 2.0 size over 64 MB: byte 4 read as pages",
         Header(0, 4).set(4, 40 << 2).set(7, 0x08).set(9, 0x0F), std::int64_t{1} << 50, false,
         160 * 16384, 16, 4, 320},
        {"NES 2.0 mapper bits 8-11 from byte 8", Header(2, 1).set(7, 0x08).set(8, 0x01), 16 + 32768,
         true, 32768, 16, 257, 2},
        {"byte 7 bits 2-3 = 11 is not NES 2.0", Header(2, 1).set(7, 0x0C).set(8, 0x01), 16 + 32768,
         false, 32768, 16, 1, 2},
    };
    for (const Case &c : cases) {
        const BankLayout l = BankLayout::fromHeader(c.h.b, c.fileSize);
        EXPECT_EQ(l.isNes20(), c.nes20) << c.what;
        EXPECT_EQ(l.prgBytes(), c.prgBytes) << c.what;
        EXPECT_EQ(l.prgFileOffset(), c.prgOffset) << c.what;
        EXPECT_EQ(l.mapper(), c.mapper) << c.what;
        EXPECT_EQ(l.bankCount(), c.banks) << c.what;
    }
}

TEST(BankLayout, SimpleBoards) {
    struct Case {
        int mapper, pages;
        std::int32_t addr;
        Banks there;
        std::int32_t vectors;
        bool certain;
    } cases[] = {
        {0, 1, 0x8000, {0}, 0, true}, // NROM-128 shows its bank twice
        {0, 1, 0xFFFA, {0}, 0, true},
        {0, 2, 0xC000, {1}, 1, true},
        {3, 2, 0x8000, {0}, 1, true},
        {0, 3, 0x8000, {0}, 2, true},         // an oversized NROM: bank 1 is never shown
        {2, 8, 0x8000, range(0, 7), 7, true}, // UxROM: last bank fixed at $C000
        {2, 8, 0xC000, {7}, 7, true},
        {30, 32, 0xBFFF, range(0, 31), 31, true},
        {71, 16, 0xC000, {15}, 15, true},
        {7, 8, 0xFFFA, range(0, 3), 3, false}, // 32 KB boards: the power-on bank is open
        {11, 4, 0x8000, range(0, 1), 1, false},
        {34, 4, 0xC000, range(0, 1), 1, false},
        {66, 8, 0x9000, range(0, 3), 3, false},
        {85, 4, 0x8000, range(0, 3), 3, true}, // fallback: 16 KB, last fixed at $C000
        {85, 4, 0xC000, {3}, 3, true},
        {2, 8, 0x7FFF, {}, 7, true},
    };
    for (const Case &c : cases) {
        const BankLayout l = BankLayout::forMapper(c.mapper, std::int64_t{c.pages} * 16384);
        EXPECT_EQ(l.banksAt(c.addr), c.there) << c.mapper << " " << c.pages << " " << c.addr;
        EXPECT_EQ(l.vectorsBank(), c.vectors) << c.mapper << " " << c.pages;
        EXPECT_EQ(l.vectorsBankCertain(), c.certain) << c.mapper << " " << c.pages;
        EXPECT_EQ(l.isFallback(), c.mapper == 85);
    }
    const BankLayout nrom3 = BankLayout::forMapper(0, 3 * 16384);
    EXPECT_TRUE(nrom3.windowsOf(1).empty());
    EXPECT_EQ(nrom3.homeWindow(1), (BankWindow{0x8000, 0xBFFF, true}));
    EXPECT_EQ(nrom3.fileOffset(1, 0x8000), -1);
}

TEST(BankLayout, Mmc3BothPrgModes) {
    BankLayout l = BankLayout::forMapper(4, 256 * 1024);
    ASSERT_EQ(l.bankCount(), 32);
    ASSERT_EQ(l.bankSize(), 8192);
    ASSERT_EQ(l.modeCount(), 2);
    EXPECT_EQ(l.banksAt(0x8000), range(0, 31));
    EXPECT_EQ(l.banksAt(0xA000), range(0, 31));
    EXPECT_EQ(l.banksAt(0xC000), Banks{30});
    EXPECT_EQ(l.banksAt(0xFFFF), Banks{31});
    EXPECT_EQ(l.vectorsBank(), 31);
    EXPECT_TRUE(l.vectorsBankCertain());
    EXPECT_EQ(l.windowsOf(5),
              (std::vector<BankWindow>{{0x8000, 0x9FFF, false}, {0xA000, 0xBFFF, false}}));
    EXPECT_EQ(l.homeWindow(30), (BankWindow{0xC000, 0xDFFF, true}));
    EXPECT_EQ(l.fileOffset(5, 0xA123), 16 + 5 * 8192 + 0x123);
    EXPECT_EQ(l.fileOffset(5, 0xC000), -1);
    EXPECT_EQ(l.fileOffset(31, 0xFFFC), 16 + 256 * 1024 - 4);

    ASSERT_TRUE(l.setMode(1)); // second-last bank at $8000, R6 at $C000
    EXPECT_EQ(l.banksAt(0x8000), Banks{30});
    EXPECT_EQ(l.banksAt(0xC000), range(0, 31));
    EXPECT_EQ(l.banksAt(0xE000), Banks{31});
    EXPECT_EQ(l.fileOffset(5, 0xC001), 16 + 5 * 8192 + 1);
    EXPECT_EQ(l.fileOffset(30, 0x8002), 16 + 30 * 8192 + 2);
    EXPECT_EQ(l.vectorsBank(), 31);
    EXPECT_FALSE(l.setMode(2));
    EXPECT_EQ(l.mode(), 1);
}

TEST(BankLayout, Mmc1ModesAndTheOuterBank) {
    BankLayout snrom = mmc1(16);
    EXPECT_EQ(snrom.banksAt(0x8000), range(0, 15));
    EXPECT_EQ(snrom.banksAt(0xC000), Banks{15});
    EXPECT_EQ(snrom.vectorsBank(), 15);
    EXPECT_TRUE(snrom.vectorsBankCertain());
    snrom.setMode(1); // first bank fixed at $8000
    EXPECT_EQ(snrom.banksAt(0x8000), Banks{0});
    EXPECT_EQ(snrom.banksAt(0xC000), range(0, 15));
    snrom.setMode(2); // 32 KB: an even bank at $8000 with the next one at $C000
    EXPECT_EQ(snrom.banksAt(0x8000), (Banks{0, 2, 4, 6, 8, 10, 12, 14}));
    EXPECT_EQ(snrom.banksAt(0xC000), (Banks{1, 3, 5, 7, 9, 11, 13, 15}));
    EXPECT_EQ(snrom.fileOffset(5, 0xC010), 16 + 5 * 16384 + 0x10);
    EXPECT_EQ(snrom.fileOffset(5, 0x8010), -1);

    // 512 KB: the fixed bank is the last of whichever 256 KB half is selected.
    BankLayout surom = mmc1(32);
    EXPECT_EQ(surom.banksAt(0xC000), (Banks{15, 31}));
    EXPECT_EQ(surom.vectorsBank(), 31);
    EXPECT_FALSE(surom.vectorsBankCertain());
    EXPECT_EQ(surom.labelName("LBL_", 31, 0xFFFA), "LBL_1F_FFFA");
    surom.setMode(1);
    EXPECT_EQ(surom.banksAt(0x8000), (Banks{0, 16}));
}

TEST(BankLayout, SelectingBanksIntoSlots) {
    const BankLayout mmc3 = BankLayout::forMapper(4, 128 * 1024);
    BankState st = mmc3.powerOnState();
    EXPECT_EQ(st.bank, (std::array<std::int32_t, 4>{-1, -1, 14, 15}));
    EXPECT_TRUE(mmc3.select(st, 0, 5));
    EXPECT_TRUE(mmc3.select(st, 1, 9));
    EXPECT_EQ(st.bank, (std::array<std::int32_t, 4>{5, 9, 14, 15}));
    EXPECT_FALSE(mmc3.select(st, 2, 5));  // fixed
    EXPECT_FALSE(mmc3.select(st, 0, 16)); // no such bank
    EXPECT_FALSE(mmc3.select(st, 4, 1));
    EXPECT_EQ(st.bank, (std::array<std::int32_t, 4>{5, 9, 14, 15}));

    BankLayout m1 = mmc1(16, 2);
    st = m1.powerOnState();
    EXPECT_TRUE(m1.select(st, 0, 5)); // the low bit is ignored in 32 KB mode
    EXPECT_EQ(st.bank[0], 4);
    EXPECT_EQ(st.bank[1], 5);
    EXPECT_TRUE(m1.select(st, 1, 8));
    EXPECT_EQ(st.bank[0], 8);
    EXPECT_EQ(st.bank[1], 9);
    m1.setMode(0);
    EXPECT_FALSE(m1.select(st, 0, 3)); // a state of another mode

    const BankLayout surom = mmc1(32);
    st = surom.powerOnState();
    EXPECT_EQ(st.bank[1], 31);
    EXPECT_TRUE(surom.select(st, 0, 3)); // the lower half: its last bank comes in at $C000
    EXPECT_EQ(st.bank[0], 3);
    EXPECT_EQ(st.bank[1], 15);
    EXPECT_TRUE(surom.select(st, 0, 20));
    EXPECT_EQ(st.bank[1], 31);
    EXPECT_EQ(st.outer, 1);
}

TEST(BankLayout, ShortBanksRepeatAndOffsetsStayInTheFile) {
    const BankLayout axrom16 = BankLayout::forMapper(7, 16384); // 16 KB in a 32 KB window
    ASSERT_EQ(axrom16.bankCount(), 1);
    EXPECT_EQ(axrom16.fileOffset(0, 0xC000), 16);
    EXPECT_EQ(axrom16.fileOffset(0, 0xFFFC), 16 + 0x3FFC);

    Header h(8, 2); // says 128 KB, the file holds 100 KB
    const BankLayout cut = BankLayout::fromHeader(h.b, 16 + 100 * 1024);
    EXPECT_FALSE(cut.prgInFile());
    EXPECT_EQ(cut.bankCount(), 8);
    EXPECT_EQ(cut.fileOffset(6, 0x8000), 16 + 6 * 16384);
    EXPECT_EQ(cut.fileOffset(6, 0xBFFF), -1);
    EXPECT_EQ(cut.fileOffset(7, 0xFFFA), -1);

    const BankLayout none = BankLayout::fromHeader(Header(0, 4).b, 16); // no PRG at all
    const BankLayout bare;
    for (const BankLayout *l : {&none, &bare}) {
        EXPECT_EQ(l->bankCount(), 0);
        EXPECT_EQ(l->vectorsBank(), -1);
        EXPECT_TRUE(l->banksAt(0xFFFA).empty());
        EXPECT_EQ(l->fileOffset(0, 0x8000), -1);
    }
}

TEST(BankLayout, AddressesAndLabelsCarryTheBankWhereAmbiguous) {
    const BankLayout mmc3 = BankLayout::forMapper(4, 256 * 1024);
    EXPECT_EQ(mmc3.bankAddress(3, 0xA000), "03:A000");
    EXPECT_EQ(mmc3.labelName("LBL_", 3, 0xA000), "LBL_03_A000");
    EXPECT_EQ(mmc3.labelName("LBL_", 31, 0xE000), "LBL_E000");
    EXPECT_EQ(mmc3.bankAddress(30, 0xC010), "C010");
    EXPECT_EQ(mmc3.labelName("L", 30, 0x8000), "L1E_8000"); // 30 can be switched in at $8000

    const BankLayout nrom = BankLayout::forMapper(0, 16384);
    EXPECT_EQ(nrom.labelName("LBL_", 0, 0xC005), "LBL_C005");
    EXPECT_EQ(nrom.labelName("LBL_", 0, 0x8005), "LBL_8005");

    const BankLayout oneBankUxrom = BankLayout::forMapper(2, 16384);
    EXPECT_EQ(oneBankUxrom.bankAddress(0, 0x8000), "8000"); // nothing else can be there

    const BankLayout big = BankLayout::forMapper(4, 4 << 20); // 512 banks: three digits
    EXPECT_EQ(big.bankDigits(), 3);
    EXPECT_EQ(big.labelName("LBL_", 0x1FF, 0xE000), "LBL_E000");
    EXPECT_EQ(big.labelName("LBL_", 0x10, 0x8000), "LBL_010_8000");
}

TEST(BankLayout, StatusLines) {
    EXPECT_EQ(BankLayout::forMapper(2, 8 * 16384).statusLine(),
              "Bank layout: mapper 2 (UxROM), 8 banks of 16 KB; $8000 switchable, $C000 fixed.");
    EXPECT_EQ(BankLayout::forMapper(4, 256 * 1024).statusLine(),
              "Bank layout: mapper 4 (MMC3), 32 banks of 8 KB; $8000 switchable, $A000 "
              "switchable, $C000 fixed, $E000 fixed.");
    EXPECT_EQ(BankLayout::forMapper(85, 16384).statusLine(),
              "Bank layout: mapper 85 is not in the bank table; read as 1 bank of 16 KB; $8000 "
              "switchable, $C000 fixed.");
}

// Facts from the corpus README (header bytes and the Reset vector of each file).
TEST(BankLayout, CorpusGamesVectorsBank) {
    const std::string dir = orvane::test::romsDir();
    if (dir.empty()) GTEST_SKIP() << "no corpus";
    struct Case {
        const char *file;
        int mapper;
        std::int32_t banks, bankSize, vectors;
        std::uint16_t reset;
    } cases[] = {
        {"kubo.nes", 30, 32, 16384, 31, 0xC000},
        {"snrom-template.nes", 1, 16, 16384, 15, 0xFFF0},
        {"uorom-template.nes", 2, 16, 16384, 15, 0xFFF0},
        {"super-homebrew-war.nes", 34, 2, 32768, 1, 0x8000},
        {"nesert-golfing.nes", 2, 2, 16384, 1, 0xFFED},
        {"db_mmc5.nes", 5, 1, 16384, 0, 0xE241},
        {"croom.nes", 0, 1, 16384, 0, 0xC004},
    };
    for (const Case &c : cases) {
        const std::vector<std::uint8_t> bytes = orvane::test::readAll(dir + "/" + c.file);
        ASSERT_GE(bytes.size(), 16u) << c.file;
        const BankLayout l =
            BankLayout::fromHeader(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(l.mapper(), c.mapper) << c.file;
        EXPECT_EQ(l.bankCount(), c.banks) << c.file;
        EXPECT_EQ(l.bankSize(), c.bankSize) << c.file;
        EXPECT_TRUE(l.prgInFile()) << c.file;
        ASSERT_EQ(l.vectorsBank(), c.vectors) << c.file;
        const std::int64_t lo = l.fileOffset(c.vectors, 0xFFFC);
        const std::int64_t hi = l.fileOffset(c.vectors, 0xFFFD);
        ASSERT_GE(lo, 0) << c.file;
        ASSERT_LT(hi, static_cast<std::int64_t>(bytes.size())) << c.file;
        EXPECT_EQ(bytes[static_cast<std::size_t>(lo)] | bytes[static_cast<std::size_t>(hi)] << 8,
                  c.reset)
            << c.file;
    }
}
