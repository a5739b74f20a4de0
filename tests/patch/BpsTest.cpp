// BPS: numbers and patches worked out by hand from the format's published description.
#include "patch/Bps.h"
#include "core/Crc32.h"
#include "tests/patch/PatchBytes.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

// Closes a hand-written patch: the source and target CRC-32s, then the patch's own.
Bytes sealed(Bytes body, const Bytes &source, const Bytes &target) {
    putLe32(body, crc32Of(source));
    putLe32(body, crc32Of(target));
    putLe32(body, crc32Of(body));
    return body;
}

// Recomputes the patch's own checksum after a deliberate change inside it.
Bytes resealed(Bytes patch) {
    patch.resize(patch.size() - 4);
    putLe32(patch, crc32Of(patch));
    return patch;
}

const Bytes kSource = text("ABCDEFGH");
const Bytes kTarget = text("ABxyzFGHxyzFAB");

// The four actions, each once (SourceCopy twice, forward and back):
//   SourceRead 2      -> "AB"              (the source at the same place)
//   TargetRead "xyz"  -> "ABxyz"
//   SourceCopy +5, 3  -> "ABxyzFGH"        (source reading pointer 0 -> 5, then 8)
//   TargetCopy +2, 4  -> "ABxyzFGHxyzF"    (target reading pointer 0 -> 2)
//   SourceCopy -8, 2  -> "ABxyzFGHxyzFAB"  (source reading pointer 8 -> 0)
Bytes fourActions() {
    return sealed(cat({text("BPS1"),
                       {0x88, 0x8E, 0x80}, // sizes 8 and 14, no metadata
                       {0x84},             // (2-1)<<2 | 0
                       {0x89},
                       text("xyz"),    // (3-1)<<2 | 1
                       {0x8A, 0x8A},   // (3-1)<<2 | 2, +5 as 5<<1
                       {0x8F, 0x84},   // (4-1)<<2 | 3, +2 as 2<<1
                       {0x86, 0x91}}), // (2-1)<<2 | 2, -8 as 8<<1 | 1
                  kSource, kTarget);
}

Bytes applied(const Bytes &patch, const Bytes &game) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(applyBps(patch, game, out, error)) << error;
    return out;
}

} // namespace

TEST(BpsNumber, EncodesAsTheDescriptionSays) {
    // Seven bits a byte, the top bit ending the number, one subtracted after each byte.
    struct Case {
        std::uint64_t n;
        Bytes coded;
    } cases[] = {
        {0, {0x80}},
        {1, {0x81}},
        {127, {0xFF}},
        {128, {0x00, 0x80}},
        {129, {0x01, 0x80}},
        {16511, {0x7F, 0xFF}},
        {16512, {0x00, 0x00, 0x80}},
    };
    for (const Case &c : cases) {
        Bytes out;
        putBpsNumber(out, c.n);
        EXPECT_EQ(out, c.coded) << c.n;
    }
}

TEST(BpsApply, EachOfTheFourActions) {
    EXPECT_EQ(applied(fourActions(), kSource), kTarget);
}

TEST(BpsApply, TargetCopyOverlappingItselfRepeatsAPattern) {
    // TargetRead "ab", then TargetCopy of 5 from target offset 0: "ab" + "ababa".
    const Bytes target = text("abababa");
    const Bytes patch = sealed(
        cat({text("BPS1"), {0x80, 0x87, 0x80}, {0x85}, text("ab"), {0x93, 0x80}}), {}, target);
    EXPECT_EQ(applied(patch, {}), target);
}

TEST(BpsApply, MetadataIsSkipped) {
    const Bytes patch = sealed(cat({text("BPS1"), {0x82, 0x82, 0x83}, text("x=1"), {0x84}}),
                               text("ok"), text("ok"));
    EXPECT_EQ(applied(patch, text("ok")), text("ok"));
}

TEST(BpsApply, RefusesAndLeavesNoResult) {
    const Bytes good = fourActions();
    Bytes badCrc = good;
    badCrc[9] ^= 0x01; // a TargetRead byte: the patch's own checksum no longer matches
    Bytes badTarget = good;
    badTarget[9] ^= 0x01;
    badTarget = resealed(badTarget); // only the result's checksum catches it now
    Bytes wrongSize = good;
    wrongSize[5] = 0x8F; // announces 15 target bytes, makes 14
    wrongSize = resealed(wrongSize);
    Bytes pastSource = good;
    pastSource[13] = 0x8C; // SourceCopy +6: "GH" and then past the end of the source
    pastSource = resealed(pastSource);
    Bytes aheadOfTarget = good;
    aheadOfTarget[15] = 0x9C; // TargetCopy +14: bytes not yet written
    aheadOfTarget = resealed(aheadOfTarget);
    Bytes cutAction = cat({text("BPS1"), {0x88, 0x8E, 0x80, 0x89, 'x'}});
    cutAction = sealed(cutAction, kSource, kTarget);
    const Bytes shortGame = text("ABCDEFG");
    const Bytes otherGame = text("aBCDEFGH");

    struct Case {
        const char *what;
        Bytes patch, game;
        std::string error;
    } cases[] = {
        {"not a BPS patch", text("BPS2xxxxxxxxxxxxxxx"), kSource,
         "Attempt failed: Not a BPS patch."},
        {"shorter than any patch", text("BPS1xxx"), kSource,
         "Attempt failed: The BPS patch is damaged: it is too short."},
        {"a damaged byte", badCrc, kSource,
         "Attempt failed: The BPS patch is damaged: its checksum does not match."},
        {"a patch cut short", Bytes(good.begin(), good.end() - 1), kSource,
         "Attempt failed: The BPS patch is damaged: its checksum does not match."},
        {"another game of the same size", good, otherGame,
         "Attempt failed: The patch is for another game (it expects 8 bytes, CRC-32 68DCB61C; "
         "this game has 8 bytes, CRC-32 91AAD44A)."},
        {"the game cut short", good, shortGame,
         "Attempt failed: The patch is for another game (it expects 8 bytes, CRC-32 68DCB61C; "
         "this game has 7 bytes, CRC-32 0E6F94BC)."},
        {"a result whose checksum does not match", badTarget, kSource,
         "Attempt failed: The BPS patch is damaged: the result's checksum does not match."},
        {"fewer bytes than announced", wrongSize, kSource,
         "Attempt failed: The BPS patch is damaged: it makes 14 bytes, not the 15 it announces."},
        {"a SourceCopy past the end of the game", pastSource, kSource,
         "Attempt failed: The BPS patch is damaged: an action reads past the end of the game."},
        {"a TargetCopy of bytes not yet written", aheadOfTarget, kSource,
         "Attempt failed: The BPS patch is damaged: an action copies target bytes not yet "
         "written."},
        {"an action cut short", cutAction, kSource,
         "Attempt failed: The BPS patch is damaged: an action is cut short."},
    };
    for (const Case &c : cases) {
        Bytes out{1};
        std::string error;
        EXPECT_FALSE(applyBps(c.patch, c.game, out, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(BpsCreate, IdenticalFilesAreOneSourceRead) {
    const Bytes game = text(std::string("NES\x1a") + "twelve bytes");
    const Bytes expected = sealed(cat({text("BPS1"), {0x90, 0x90, 0x80}, {0xBC}}), game, game);
    EXPECT_EQ(createBps(game, game), expected); // (16-1)<<2 | 0 = $3C
}

TEST(BpsCreate, AChangedByteIsATargetReadBetweenSourceReads) {
    const Bytes original = text("0123456789");
    const Bytes modified = text("01234X6789");
    const Bytes expected =
        sealed(cat({text("BPS1"), {0x8A, 0x8A, 0x80}, {0x90}, {0x81, 'X'}, {0x8C}}), original,
               modified); // SourceRead 5, TargetRead 1, SourceRead 4
    EXPECT_EQ(createBps(original, modified), expected);
}
