// The yardstick walk that measures the analysis: its opcode sizes agree with the decoder's
// table, and it follows exactly the routes a 6502 can take.
#include "tests/support/ReachWalk.h"
#include "engine/OpcodeTable.h"
#include "tests/support/RomBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(ReachWalk, SizesAgreeWithTheDecodersTable) {
    // Two tables written apart: a slip in either shows here.
    for (int o = 0; o < 256; ++o)
        EXPECT_EQ(documentedSize(static_cast<std::uint8_t>(o)), sizeOfMode(kOpcodes[o].mode)) << o;
}

TEST(ReachWalk, FollowsCallsBranchesAndJumpsAndStopsWhereTheRouteEnds) {
    TempDir t;
    // $8000: JSR $8010; BNE $8008; JMP ($0000) | $8008: RTS
    // $8010: LDA #$01; JMP $8020 | $8020: JSR $0300; RTS  ($8015 after JMP is never reached)
    // NMI $8030: RTI; IRQ $8040: an undocumented opcode.
    const std::string path = t.path("g.nes");
    RomBuilder(2, 0)
        .at(0x8000, {0x20, 0x10, 0x80, 0xD0, 0x03, 0x6C, 0x00, 0x00, 0x60})
        .at(0x8010, {0xA9, 0x01, 0x4C, 0x20, 0x80, 0xEA})
        .at(0x8020, {0x20, 0x00, 0x03, 0x60})
        .at(0x8030, {0x40})
        .at(0x8040, {0x02})
        .vectors(0x8030, 0x8000, 0x8040)
        .write(path);
    CpuWindow w;
    ASSERT_TRUE(readCpuWindow(path, w));
    const std::vector<std::uint8_t> r = reachWalk(w);
    auto roles = [&](std::int32_t from, int n) {
        return std::vector<std::uint8_t>(r.begin() + (from - 0x8000),
                                         r.begin() + (from - 0x8000 + n));
    };
    EXPECT_EQ(roles(0x8000, 10), (std::vector<std::uint8_t>{4, 5, 5, 4, 5, 4, 5, 5, 4, 0}));
    EXPECT_EQ(roles(0x8010, 6), (std::vector<std::uint8_t>{4, 5, 4, 5, 5, 0}));
    EXPECT_EQ(roles(0x8020, 5), (std::vector<std::uint8_t>{4, 5, 5, 4, 0}));
    EXPECT_EQ(roles(0x8030, 2), (std::vector<std::uint8_t>{4, 0}));
    EXPECT_EQ(r[0x40], 0);

    // Further starts are walked after the vectors by the same rules: the unreached NOP at
    // $8015, and $8000 again, which changes nothing already walked.
    const std::vector<std::uint8_t> more = reachWalk(w, true, {0x8015, 0x8000});
    EXPECT_EQ(more[0x15], 4);
    EXPECT_EQ(more[0x16], 0);
    for (std::size_t k = 0; k < r.size(); ++k) {
        if (k != 0x15) {
            EXPECT_EQ(more[k], r[k]) << k;
        }
    }
}

TEST(ReachWalk, OnePageGamesAreMirroredAndUxromShowsItsLastPage) {
    TempDir t;
    RomBuilder one(1, 0);
    one.prg(0, {0x11});
    one.write(t.path("one.nes"));
    RomBuilder ux(4, 0);
    ux.mapper(2).prg(0, {0x22}).prg(3 * 16384, {0x33});
    ux.write(t.path("ux.nes"));
    CpuWindow a, b;
    ASSERT_TRUE(readCpuWindow(t.path("one.nes"), a));
    ASSERT_TRUE(readCpuWindow(t.path("ux.nes"), b));
    EXPECT_EQ(a.at(0x8000), 0x11);
    EXPECT_EQ(a.at(0xC000), 0x11);
    EXPECT_EQ(b.at(0x8000), 0x22);
    EXPECT_EQ(b.at(0xC000), 0x33);
    EXPECT_FALSE(readCpuWindow(t.path("missing.nes"), a));
}
