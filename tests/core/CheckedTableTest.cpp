#include "core/CheckedTable.h"

#include <gtest/gtest.h>

using orvane::CheckedTable;

TEST(CheckedTable, IndexesOutsideNeverReachMemory) {
    CheckedTable<std::int32_t> t(0x8000, 0x8003, -1);
    t.set(0x7FFF, 5); // below: dropped
    t.set(0x8004, 5); // above: dropped
    t.set(0x8000, 7);
    t.set(0x8003, 9);
    EXPECT_EQ(t[0x7FFF], -1);
    EXPECT_EQ(t[0x8004], -1);
    EXPECT_EQ(t[-2147483647 - 1], -1);
    EXPECT_EQ(t[0x8000], 7);
    EXPECT_EQ(t[0x8001], 0);
    EXPECT_EQ(t[0x8003], 9);

    // Spans and copies straddling either end: a span only wholly inside, a copy padded.
    EXPECT_EQ(t.span(0x7FFF, 2), nullptr);
    EXPECT_EQ(t.span(0x8002, 3), nullptr);
    ASSERT_NE(t.span(0x8000, 4), nullptr);
    EXPECT_EQ(t.span(0x8000, 4)[3], 9);
    std::int32_t out[7];
    t.copyOut(0x7FFE, 7, out);
    const std::int32_t want[7] = {-1, -1, 7, 0, 0, 9, -1};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(out[k], want[k]) << k;
    t.copyOut(0x9000, 2, out);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], -1);
}

TEST(CheckedTable, ClearAndCopies) {
    CheckedTable<std::uint8_t> t(10, 20);
    t.set(12, 1);
    t.set(18, 2);
    CheckedTable<std::uint8_t> copy(t);
    t.clear();
    EXPECT_EQ(t[12], 0);
    EXPECT_EQ(t[18], 0);
    EXPECT_EQ(copy[12], 1) << "a copy keeps its own entries";
    EXPECT_EQ(copy[18], 2);
    copy.clear();
    EXPECT_EQ(copy[18], 0);
    copy.set(15, 3);
    t = copy;
    EXPECT_EQ(t[15], 3);
    CheckedTable<std::uint8_t> moved(std::move(copy));
    EXPECT_EQ(moved[15], 3);
    const CheckedTable<std::uint8_t> again(copy); // a copy of an emptied table is empty too
    EXPECT_EQ(again[15], 0);
}
