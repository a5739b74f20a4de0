// The header block in its directive and summary forms.
#include "tests/engine/EngineRig.h"

using namespace orvane;
using namespace orvane::test;

namespace {

using Lines = std::vector<std::string>;

// Loads the game, writes only the header block into a string and splits it into lines at CR LF.
Lines header(EngineRig &r, const RomBuilder &b) {
    r.load(b);
    std::string out;
    procWriteHeader(r.ws, out);
    return splitCrLf(out);
}

// Gives n identical zero-byte directives, used for runs of empty header bytes.
Lines zeroDirectives(int n) {
    return Lines(static_cast<std::size_t>(n), ".db $00");
}

Lines concat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(HeaderListing, DirectivesWithComments) {
    // These are the first eight header bytes with their comments. In the default case bytes 8-15
    // follow as zero directives and a blank line closes the block.
    const Lines top = {"\t; Begin header",
                       ".db $4E",
                       ".db $45",
                       ".db $53",
                       ".db $1A",
                       ".db $02\t; 2 * 16 kb PRG pages = 32 kb",
                       ".db $01\t; 1 *  8 kb CHR pages = 8 kb",
                       ".db $00\t; No specialized chip in cart",
                       ".db $00"};
    {
        EngineRig r;
        EXPECT_EQ(header(r, RomBuilder(2, 1)), concat({top, zeroDirectives(8), {""}}));
    }
    {
        // Junk in byte 12 only.
        EngineRig r;
        // Byte 12 sits after the eight top lines and four zero lines, so only its line carries the
        // junk warning.
        EXPECT_EQ(header(r, RomBuilder(2, 1).headerByte(12, 0x05)),
                  concat({top,
                          zeroDirectives(4),
                          {".db $05\t; Warning! ROM has junk in the header & should be cleaned"},
                          zeroDirectives(3),
                          {""}}));
    }
    {
        // NES 2.0 keeps real data in bytes 8-15.
        EngineRig r;
        Lines expected = top;
        expected.back() = ".db $08";
        // With byte 7 set to $08 the later bytes are kept without warnings, so byte 12 is listed
        // plainly.
        EXPECT_EQ(header(r, RomBuilder(2, 1).headerByte(7, 0x08).headerByte(12, 0x05)),
                  concat({expected, zeroDirectives(4), {".db $05"}, zeroDirectives(3), {""}}));
    }
    {
        // Byte 7 $08 with byte 9 $01 states 258 PRG pages, more than the file holds: an iNES
        // 1.0 header, so its bytes 8-15 are junk.
        EngineRig r;
        Lines expected = top;
        expected.back() = ".db $08";
        const std::string warn = "\t; Warning! ROM has junk in the header & should be cleaned";
        // Here the warning lands on byte 9's line, after one zero directive for byte 8.
        EXPECT_EQ(
            header(r, RomBuilder(2, 1).headerByte(7, 0x08).headerByte(9, 0x01)),
            concat({expected, zeroDirectives(1), {".db $01" + warn}, zeroDirectives(6), {""}}));
    }
}

TEST(HeaderListing, DirectivesWithoutCommentsAndTabs) {
    EngineRig r;
    r.ws.options.valCommentHeader = 0;
    r.ws.options.valTabSpaceCode = 1;
    r.ws.options.textDB = ".byte";
    // Mapper 3 appears in byte 6 as $30, its low nibble in the upper half. Without comments and
    // with tab spacing, each line is .byte, a tab and the value.
    const Lines got = header(r, RomBuilder(1, 2).mapper(3));
    EXPECT_EQ(got, concat({{".byte\t$4E", ".byte\t$45", ".byte\t$53", ".byte\t$1A", ".byte\t$01",
                            ".byte\t$02", ".byte\t$30"},
                           Lines(9, ".byte\t$00"),
                           {""}}));
}

TEST(HeaderListing, SummaryForm) {
    EngineRig r;
    r.ws.options.HeaderAsDB = 0;
    // The summary form gives mapper, page counts and flags as starred lines, then the three
    // vectors, and opens the program with **MAIN.
    const Lines got = header(r, RomBuilder(2, 1).mapper(66).trainer().vectors(0xC014, 0xC000, 0));
    EXPECT_EQ(got,
              (Lines{"**HEADER", "*Mapper 66\t;\t;Unknown", "*PRG 2\t; 2 * 16 kb PRG pages = 32 kb",
                     "*CHR 1\t; 1 *  8 kb CHR pages = 8 kb", "*Mirroring V", "*Battery N",
                     "*Trainer Y", "*4_Screen N", "", "\t; NMI_Vector $C014",
                     "\t; Reset_Vector $C000", "\t; IRQ/BRK_Vector $0000", "", "**MAIN"}));
}

TEST(HeaderListing, SummaryWithoutCommentsKeepsVectorLines) {
    EngineRig r;
    r.ws.options.HeaderAsDB = 0;
    r.ws.options.valCommentHeader = 0;
    // Byte 6 set to $0B yields the flag values below. With header comments off, the vector lines
    // remain while the explanatory comments are dropped.
    const Lines got =
        header(r, RomBuilder(1, 0).headerByte(6, 0x0B).vectors(0xC014, 0xC000, 0xC020));
    EXPECT_EQ(got, (Lines{"**HEADER", "*Mapper 0", "*PRG 1", "*CHR 0", "*Mirroring H", "*Battery Y",
                          "*Trainer N", "*4_Screen Y", "", "\t; NMI_Vector $C014",
                          "\t; Reset_Vector $C000", "\t; IRQ/BRK_Vector $C020", "", "**MAIN"}));
}
