// An exported source absorbs an edit: code grows into the padding after it or shrinks, and
// what must stay put (the next area, the vectors) does; growth past the padding is the
// linker's error, not a shifted game.
#include "tests/export/ExportRig.h"

#include "core/FileIo.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace orvane;
using namespace orvane::test;

namespace {

// A 32 KB game padded with $FF: the reset routine calls a subroutine and reads a table of 40
// zeros at $9000 by its raw address; the wait loop takes the interrupts.
RomBuilder paddedGame() {
    return RomBuilder(2, 1)
        .fillPrg(0xFF)
        .at(0x8000, {0x20, 0x10, 0x80, 0xBD, 0x00, 0x90, 0x4C, 0x06, 0x80})
        .at(0x8010, {0xA9, 0x01, 0x60})
        .at(0x9000, std::vector<std::uint8_t>(40, 0x00))
        .at(0x9028, {0x01, 0x02, 0x03})
        .vectors(0x8006, 0x8000, 0x8006);
}

// The file offset of a CPU address of the game above.
std::size_t off(std::uint32_t cpu) {
    return 16 + (cpu - 0x8000);
}

// Replaces the first `from` in the file with `to`.
bool edit(const std::string &path, const std::string &from, const std::string &to) {
    std::string text = readText(path);
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return true;
}

// make's and the linker's messages from a build of everything (the edits may share a clock
// tick with the last build), and whether it succeeded.
std::pair<bool, std::string> makeOutput(const std::string &dir) {
    std::string out;
    FILE *p = ::popen(("make -s -B -C '" + dir + "' 2>&1").c_str(), "r");
    if (!p) return {false, out};
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    return {::pclose(p) == 0, out};
}

} // namespace

TEST(ExportLayout, PaddingIsTheLinkersFillAndTheVectorsAnAreaOfTheirOwn) {
    ExportRig r;
    r.req.verify = haveBuildTools();
    ASSERT_EQ(r.run(paddedGame()), 0) << r.ws.status.line(0);
    // The $FF after the subroutine ends the first area; the table, read by number, starts the
    // next at its own place. The $FF after the table may be its tail as far as an index from
    // $9000 reaches: the padding up to the vectors starts at $9100.
    EXPECT_NE(r.file("game.cfg")
                  .find("    PRG00:   start = $8000, size = $1000, type = ro, file = %O, fill = "
                        "yes, fillval = $FF;\n"
                        "    PRG00_9000: start = $9000, size = $6FFA, type = ro, file = %O, "
                        "fill = yes, fillval = $FF;\n"
                        "    PRG00_VECTORS: start = $FFFA, size = $0006, type = ro, file = %O, "
                        "fill = yes, fillval = $FF;\n"),
              std::string::npos)
        << r.file("game.cfg");
    const std::string src = r.source();
    for (const char *s :
         {"LBL_8010:\n\tLDA #$01\n\tRTS\n\n.segment \"PRG00_9000\"\n\t.org $9000\n"
          "LBL_9000:\n\t.res 40, $00\t; $9000\n\t.byte $01,$02,$03\n\t.res 213, $FF\n\n"
          ".segment \"PRG00_VECTORS\"\n"
          "\t.org $FFFA\n\t.addr LBL_8006",
          // Seven bytes of padding between routines are too few to be a run.
          "\t.byte $FF,$FF,$FF,$FF,$FF,$FF,$FF\t; $8009\n"})
        EXPECT_NE(src.find(s), std::string::npos) << "missing:\n" << s << "\nin:\n" << src;
    if (!r.req.verify) GTEST_SKIP() << "cc65 not installed";
    EXPECT_EQ(r.ws.status.line(0), "Verified: 40976 bytes identical.");
}

TEST(ExportLayout, AnEditMovesOnlyWhatFollowsItInItsArea) {
    if (!haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    const std::vector<std::uint8_t> game = paddedGame().bytes();
    struct Edit {
        const char *what, *from, *to;
        std::vector<std::uint8_t> routine; // the bytes at $8010 after the edit
    } const edits[] = {
        {"three NOPs at the subroutine's start",
         "LBL_8010:\n",
         "LBL_8010:\n\tNOP\n\tNOP\n\tNOP\n",
         {0xEA, 0xEA, 0xEA, 0xA9, 0x01, 0x60, 0xFF}},
        {"the subroutine's load removed",
         "LBL_8010:\n\tLDA #$01\n",
         "LBL_8010:\n",
         {0x60, 0xFF, 0xFF, 0xFF}},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.what);
        ExportRig r;
        ASSERT_EQ(r.run(paddedGame()), 0) << r.ws.status.line(0);
        ASSERT_TRUE(edit(r.req.outDir + "game.s", e.from, e.to));
        const std::vector<std::uint8_t> built = makeBuild(r.req.outDir, "game");
        ASSERT_EQ(built.size(), game.size());
        const std::vector<std::uint8_t> routine(built.begin() + off(0x8010),
                                                built.begin() + off(0x8010) + e.routine.size());
        EXPECT_EQ(routine, e.routine);
        // Before the edit, and from the next area on (the table, the vectors), nothing moved.
        EXPECT_TRUE(std::equal(game.begin(), game.begin() + off(0x8010), built.begin()));
        EXPECT_TRUE(
            std::equal(game.begin() + off(0x9000), game.end(), built.begin() + off(0x9000)));
        // The padding that took the change is the game's own byte to the end of its area.
        EXPECT_EQ(built[off(0x8FFF)], 0xFF);
    }
}

TEST(ExportLayout, GrowthPastThePaddingIsTheLinkersError) {
    if (!haveBuildTools()) GTEST_SKIP() << "cc65 not installed";
    ExportRig r;
    ASSERT_EQ(r.run(paddedGame()), 0) << r.ws.status.line(0);
    // $8013-$8FFF is 4077 bytes of padding: 4077 more fit, 4078 do not.
    ASSERT_TRUE(edit(r.req.outDir + "game.s", "LBL_8010:\n", "LBL_8010:\n\t.res 4077, $EA\n"));
    const auto [fits, fitOut] = makeOutput(r.req.outDir);
    EXPECT_TRUE(fits) << fitOut;
    ASSERT_TRUE(edit(r.req.outDir + "game.s", "\t.res 4077, $EA\n", "\t.res 4078, $EA\n"));
    const auto [built, out] = makeOutput(r.req.outDir);
    EXPECT_FALSE(built);
    EXPECT_NE(out.find("Segment 'PRG00' overflows memory area 'PRG00' by 1 byte"),
              std::string::npos)
        << out;
}

// JMP ($FFFC) names the reset vector's word: the vectors stay addresses written from their
// targets' names, the name a line among them.
TEST(ExportLayout, AVectorReadByNameStaysAnAddress) {
    ExportRig r;
    r.req.verify = haveBuildTools();
    const RomBuilder game = RomBuilder(2, 1)
                                .fillPrg(0xFF)
                                .at(0x8000, {0x78, 0x6C, 0xFC, 0xFF}) // SEI / JMP ($FFFC)
                                .at(0x8004, {0x40})                   // RTI
                                .vectors(0x8004, 0x8000, 0x8004);
    ASSERT_EQ(r.run(game), 0) << r.ws.status.line(0);
    const std::string src = r.source();
    const std::size_t at = src.find(".segment \"PRG00_VECTORS\"\n\t.org $FFFA\n\t.addr ");
    ASSERT_NE(at, std::string::npos) << src;
    EXPECT_NE(src.find("JMP (LBL_FFFC)"), std::string::npos) << src;
    EXPECT_NE(src.find("\nLBL_FFFC:\n\t.addr ", at), std::string::npos) << src.substr(at);
    if (!r.req.verify) GTEST_SKIP() << "cc65 not installed";
    EXPECT_EQ(r.ws.status.line(0), "Verified: 40976 bytes identical.");
}
