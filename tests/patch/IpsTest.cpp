// IPS: patches worked out by hand from the format's published description.
#include "patch/Ips.h"
#include "tests/patch/PatchBytes.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Byte i holds i modulo 256; the cast drops the high bits once n passes 256.
Bytes counting(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i);
    return b;
}

// EXPECT rather than ASSERT: on failure the test carries on with whatever out holds.
Bytes applied(const Bytes &patch, const Bytes &game) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(applyIps(patch, game, out, error)) << error;
    return out;
}

Bytes created(const Bytes &original, const Bytes &modified) {
    Bytes patch;
    std::string error;
    EXPECT_TRUE(createIps(original, modified, patch, error)) << error;
    return patch;
}

} // namespace

// A record is a 3-byte big-endian offset and a 2-byte length, then the data. Length 0 marks RLE: a
// 2-byte count and one value.
TEST(IpsApply, PlainRleGrowthAndTruncationRecords) {
    const Bytes game = counting(8); // 00 01 02 .. 07
    struct Case {
        const char *what;
        Bytes patch, expected;
    } cases[] = {
        {"plain record: offset 2, two bytes",
         cat({text("PATCH"), {0, 0, 2, 0, 2, 0xAA, 0xBB}, text("EOF")}),
         {0, 1, 0xAA, 0xBB, 4, 5, 6, 7}},
        {"RLE record: length 0, then count 4 of $FF from offset 1",
         cat({text("PATCH"), {0, 0, 1, 0, 0, 0, 4, 0xFF}, text("EOF")}),
         {0, 0xFF, 0xFF, 0xFF, 0xFF, 5, 6, 7}},
        {"a record past the end grows the file, the gap zero-filled",
         cat({text("PATCH"), {0, 0, 10, 0, 1, 0x77}, text("EOF")}),
         {0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0x77}},
        {"truncation extension: three bytes after EOF cut the file to 3",
         cat({text("PATCH"), text("EOF"), {0, 0, 3}}),
         {0, 1, 2}},
        {"a truncation size past the end leaves the file as it is",
         cat({text("PATCH"), text("EOF"), {0, 0, 20}}), game},
        {"records are applied in order, the later one winning",
         cat({text("PATCH"), {0, 0, 0, 0, 2, 9, 9}, {0, 0, 1, 0, 1, 5}, text("EOF")}),
         {9, 5, 2, 3, 4, 5, 6, 7}},
        {"a record offset of $454F46 reads as the end: nothing after it counts",
         cat({text("PATCH"), {0x45, 0x4F, 0x46}}), game},
    };
    // Every case patches the same 8-byte game, so each expected result can be checked against
    // 00..07.
    for (const Case &c : cases)
        EXPECT_EQ(applied(c.patch, game), c.expected) << c.what;
}

// out starts as one byte, so finding it empty afterwards proves a refusal clears the result.
TEST(IpsApply, RefusesDamagedPatchesAndLeavesNoResult) {
    const Bytes game = counting(8);
    struct Case {
        const char *what;
        Bytes patch;
        const char *error;
    } cases[] = {
        {"not an IPS patch", text("PATCX"), "Attempt failed: Not an IPS patch."},
        {"no EOF marker", cat({text("PATCH"), {0, 0, 2, 0, 1, 0xAA}}),
         "Attempt failed: The IPS patch is damaged: it has no EOF marker."},
        {"cut inside the data", cat({text("PATCH"), {0, 0, 2, 0, 4, 0xAA}}),
         "Attempt failed: The IPS patch is damaged: it ends inside a record."},
        {"cut inside a record's length", cat({text("PATCH"), {0, 0, 2, 0}}),
         "Attempt failed: The IPS patch is damaged: it ends inside a record."},
        {"cut inside an RLE record", cat({text("PATCH"), {0, 0, 2, 0, 0, 0, 4}}),
         "Attempt failed: The IPS patch is damaged: it ends inside a record."},
        {"RLE record of count 0", cat({text("PATCH"), {0, 0, 2, 0, 0, 0, 0, 0xAA}, text("EOF")}),
         "Attempt failed: The IPS patch is damaged: an RLE record at $000002 repeats nothing."},
        {"stray bytes after EOF", cat({text("PATCH"), text("EOF"), {1, 2}}),
         "Attempt failed: The IPS patch is damaged: 2 bytes follow its EOF marker."},
        {"a record that reaches past 16 MB",
         cat({text("PATCH"), {0xFF, 0xFF, 0xFF, 0, 2, 1, 2}, text("EOF")}),
         "Attempt failed: The IPS patch writes past 16 MB (record at $FFFFFF)."},
        {"an RLE record that reaches past 16 MB",
         cat({text("PATCH"), {0xFF, 0x00, 0x02, 0, 0, 0xFF, 0xFF, 1}, text("EOF")}),
         "Attempt failed: The IPS patch writes past 16 MB (record at $FF0002)."},
    };
    // Each case must fail with its exact message and an empty result.
    for (const Case &c : cases) {
        Bytes out{1};
        std::string error;
        EXPECT_FALSE(applyIps(c.patch, game, out, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

// One byte at $FFFFFF grows the 4-byte game to $1000000 bytes, exactly kIpsLimit, with the gap
// zero-filled.
TEST(IpsApply, TheLastByteBelow16MbCanBeWritten) {
    const Bytes patch = cat({text("PATCH"), {0xFF, 0xFF, 0xFF, 0, 1, 0x42}, text("EOF")});
    const Bytes out = applied(patch, counting(4));
    ASSERT_EQ(out.size(), kIpsLimit);
    EXPECT_EQ(out.back(), 0x42);
}

// Records cost 5 header bytes. Changes at 1 and 7 give one 7-byte record (12 bytes) or two 1-byte
// ones (6+6 = 12), and the tie goes to one record. At 1 and 8, one record costs 13 against 12, so
// two are written.
TEST(IpsCreate, WritesTheRecordsByHand) {
    const Bytes zeros(64, 0);
    Bytes twoBytes = zeros;
    twoBytes[3] = 1;
    twoBytes[4] = 2;
    Bytes run = zeros;
    std::fill(run.begin() + 10, run.begin() + 30, 0x55);
    Bytes nearby = zeros; // two changes 5 equal bytes apart share one record
    nearby[1] = 7;
    nearby[7] = 8;
    Bytes apart = zeros; // 6 apart: two records are no larger than one
    apart[1] = 7;
    apart[8] = 8;
    Bytes grown = zeros;
    grown.insert(grown.end(), {0, 0});
    struct Case {
        const char *what;
        Bytes modified, patch;
    } cases[] = {
        {"identical files", zeros, cat({text("PATCH"), text("EOF")})},
        {"two changed bytes", twoBytes, cat({text("PATCH"), {0, 0, 3, 0, 2, 1, 2}, text("EOF")})},
        {"a run of 20 equal bytes as one RLE record", run,
         cat({text("PATCH"), {0, 0, 10, 0, 0, 0, 20, 0x55}, text("EOF")})},
        {"a gap of 5 equal bytes inside one record", nearby,
         cat({text("PATCH"), {0, 0, 1, 0, 7, 7, 0, 0, 0, 0, 0, 8}, text("EOF")})},
        {"a gap of 6 equal bytes as two records", apart,
         cat({text("PATCH"), {0, 0, 1, 0, 1, 7}, {0, 0, 8, 0, 1, 8}, text("EOF")})},
        {"growth: the new bytes are written even when zero", grown,
         cat({text("PATCH"), {0, 0, 64, 0, 2, 0, 0}, text("EOF")})},
        {"truncation: the new size after EOF", Bytes(zeros.begin(), zeros.begin() + 10),
         cat({text("PATCH"), text("EOF"), {0, 0, 10}})},
    };
    // Each modified file is diffed against the same 64 zero bytes.
    for (const Case &c : cases)
        EXPECT_EQ(created(zeros, c.modified), c.patch) << c.what;
}

// The three offset bytes 45 4F 46 would read as the EOF marker and end the patch early.
TEST(IpsCreate, NeverStartsARecordAtTheEofOffset) {
    // A change at $454F46 would need a record whose offset reads "EOF": the record starts one
    // byte earlier and carries the unchanged byte before.
    Bytes original(kIpsEofOffset + 16, 0x11);
    Bytes modified = original;
    // The record starts at $454F45 with length 2, carrying the unchanged $11 before the changed
    // byte.
    modified[kIpsEofOffset] = 0x22;
    EXPECT_EQ(created(original, modified),
              cat({text("PATCH"), {0x45, 0x4F, 0x45, 0, 2, 0x11, 0x22}, text("EOF")}));

    // The same for an RLE record that starts there: its first byte moves to the short record.
    std::fill(modified.begin() + kIpsEofOffset, modified.begin() + kIpsEofOffset + 15, 0x33);
    EXPECT_EQ(created(original, modified), cat({text("PATCH"),
                                                {0x45, 0x4F, 0x45, 0, 2, 0x11, 0x33},
                                                {0x45, 0x4F, 0x47, 0, 0, 0, 14, 0x33},
                                                text("EOF")}));
    // Applying the created patch must rebuild the modified file, which checks that the split
    // records still cover every change.
    EXPECT_EQ(applied(created(original, modified), original), modified);
}

TEST(IpsCreate, RefusesFilesPast16Mb) {
    const Bytes small(16, 0);
    const Bytes big(kIpsLimit + 1, 0);
    // Pre-filled so the check below shows a refusal empties the patch.
    Bytes patch{1};
    std::string error;
    EXPECT_FALSE(createIps(small, big, patch, error));
    EXPECT_EQ(error, "Attempt failed: IPS reaches only the first 16 MB of a file; use BPS.");
    EXPECT_TRUE(patch.empty());
    // A source past the limit is refused too, not only a target past it.
    EXPECT_FALSE(createIps(big, small, patch, error));
    // Exactly 16 MB still fits: the last offset is $FFFFFF.
    Bytes full(kIpsLimit, 0);
    Bytes changed = full;
    changed.back() = 1;
    EXPECT_EQ(applied(created(full, changed), full), changed);
}
