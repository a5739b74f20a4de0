// Checks the committed demo game: a well-formed 32 KB mapper-0 image whose vectors, reset
// loop and CHR picture are what the program's own screens and tests rely on.
#include "core/FileIo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeader = 16;
constexpr std::size_t kPrgSize = 32768;
constexpr std::size_t kChrSize = 8192;

class DemoGame : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(orvane::readFile(std::string(ORVANE_SOURCE_DIR) + "/demo/demo.nes", nes))
            << "demo/demo.nes is missing; run demo/build.sh";
        ASSERT_EQ(nes.size(), kHeader + kPrgSize + kChrSize);
    }

    // Byte at a CPU address in $8000-$FFFF.
    std::uint8_t cpu(std::uint32_t addr) const { return nes[kHeader + (addr - 0x8000)]; }
    std::uint32_t word(std::uint32_t addr) const { return cpu(addr) | (cpu(addr + 1) << 8); }

    std::vector<std::uint8_t> nes;
};

TEST_F(DemoGame, HeaderIsPlainMapperZero) {
    const std::uint8_t expected[16] = {'N', 'E', 'S', 0x1A, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i) {
        if (i == 6) {
            EXPECT_EQ(nes[6] & ~0x01, 0) << "only the mirroring bit may be set";
        } else {
            EXPECT_EQ(nes[i], expected[i]) << "header byte " << i;
        }
    }
}

TEST_F(DemoGame, VectorsPointIntoProgramCode) {
    for (std::uint32_t v : {0xFFFAu, 0xFFFCu, 0xFFFEu}) {
        const std::uint32_t target = word(v);
        EXPECT_GE(target, 0x8000u) << std::hex << "vector at $" << v;
        EXPECT_LT(target, 0xFFFAu) << std::hex << "vector at $" << v;
        // Erased PRG ($FF) is not code.
        if (target >= 0x8000 && target < 0xFFFA) {
            EXPECT_NE(cpu(target), 0xFF);
        }
    }
    EXPECT_NE(word(0xFFFA), word(0xFFFC)) << "NMI and Reset are separate routines";
    EXPECT_EQ(cpu(word(0xFFFE)), 0x40) << "IRQ/BRK returns with RTI";
}

TEST_F(DemoGame, ResetEndsInJumpToItself) {
    const std::uint32_t reset = word(0xFFFC);
    ASSERT_GE(reset, 0x8000u);
    // The reset routine is short; its wait loop is JMP abs ($4C) whose operand is its own address.
    bool found = false;
    for (std::uint32_t a = reset; a < reset + 256 && a + 2 < 0xFFFA && !found; ++a)
        found = cpu(a) == 0x4C && word(a + 1) == a;
    EXPECT_TRUE(found);
}

TEST_F(DemoGame, NmiWritesPpuAndSoundRegisters) {
    // STA/STX/STY absolute ($8D/$8E/$8C) to $2000-$2007 and $4000-$4017 within the NMI handler.
    const std::uint32_t nmi = word(0xFFFA);
    ASSERT_GE(nmi, 0x8000u);
    bool ppu = false, sound = false;
    for (std::uint32_t a = nmi; a < nmi + 256 && a + 2 < 0xFFFA; ++a) {
        if (cpu(a) == 0x40) break; // RTI ends the handler
        const std::uint8_t op = cpu(a);
        if (op != 0x8D && op != 0x8E && op != 0x8C) continue;
        const std::uint32_t target = word(a + 1);
        ppu |= target >= 0x2000 && target <= 0x2007;
        sound |= target >= 0x4000 && target <= 0x4017;
    }
    EXPECT_TRUE(ppu);
    EXPECT_TRUE(sound);
}

TEST_F(DemoGame, BothPatternTablesHoldAPicture) {
    const std::size_t chr = kHeader + kPrgSize;
    for (std::size_t table = 0; table < 2; ++table) {
        int blankTiles = 0;
        for (std::size_t tile = 0; tile < 256; ++tile) {
            bool blank = true;
            for (std::size_t b = 0; b < 16; ++b)
                blank &= nes[chr + 4096 * table + 16 * tile + b] == 0;
            blankTiles += blank;
        }
        EXPECT_LT(blankTiles, 224) << "pattern table " << table << " is (nearly) blank";
    }
    // Tile 0 is what the cleared name table shows around the title, so it must be blank.
    for (std::size_t b = 0; b < 16; ++b)
        EXPECT_EQ(nes[chr + b], 0) << "tile 0 byte " << b;
}

} // namespace
