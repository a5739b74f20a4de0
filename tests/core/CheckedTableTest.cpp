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
