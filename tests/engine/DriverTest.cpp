// The Go action: checks, refusals, fallbacks, display offsets and games of every page count.
#include "core/FileIo.h"
#include "tests/engine/EngineRig.h"

#include <random>

using namespace orvane;
using namespace orvane::test;

namespace {

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Listing lines without the header block.
std::vector<std::string> body(EngineRig &r, const RomBuilder &b) {
    // The header block is switched off so that index 0 is the first program line, and the run
    // itself must succeed.
    r.ws.options.valIncludeHeader = 0;
    EXPECT_EQ(r.run(b), 0);
    return splitCrLf(r.listing());
}

} // namespace

// Both missing directories are reported together in one status line, and the run returns 1.
TEST(Driver, MissingDirectoriesAndGame) {
    {
        EngineRig r;
        r.ws.txtOutPath = r.tmp.path("nowhere/");
        r.ws.txtInPathAndFln = r.tmp.path("absent/game.nes");
        EXPECT_EQ(GoClickDisassemble(r.ws, r.eng), 1);
        EXPECT_EQ(r.ws.status.line(0),
                  "Attempt failed: Input directory not found. Output directory not found.");
    }
    {
        EngineRig r;
        r.ws.txtInPathAndFln = r.tmp.path("absent.nes");
        EXPECT_EQ(GoClickDisassemble(r.ws, r.eng), 1);
        EXPECT_EQ(r.ws.status.line(0), "Attempt failed: NES game not found.");
        EXPECT_EQ(fileLength(r.ws.txtInPathAndFln), -1); // the check created nothing
    }
    {
        EngineRig r;
        r.ws.txtInPathAndFln = r.tmp.path("empty.nes");
        // An empty game file counts as not found; the check neither alters it nor creates a
        // listing.
        ASSERT_TRUE(writeNewFile(r.ws.txtInPathAndFln, ""));
        EXPECT_EQ(GoClickDisassemble(r.ws, r.eng), 1);
        EXPECT_EQ(r.ws.status.line(0), "Attempt failed: NES game not found.");
        EXPECT_EQ(fileLength(r.ws.txtInPathAndFln), 0); // left alone
        EXPECT_EQ(fileLength(r.listingPath()), -1);
    }
}

TEST(Driver, LoaderRefusalWritesNothing) {
    EngineRig r;
    // Nine PRG pages are more than the loader takes, so the run stops before any listing is
    // written.
    EXPECT_EQ(r.run(RomBuilder(9, 0)), 1);
    EXPECT_EQ(r.ws.status.line(0), "Gamesize too large: 9pages. No actions taken.");
    EXPECT_EQ(fileLength(r.listingPath()), -1);
}

TEST(Driver, AbandonedTraceStopsOrFallsBack) {
    // The Reset routine runs off into the vector table: NOP; BNE back.
    RomBuilder b(2, 0);
    // vectors takes NMI, Reset and IRQ in that order. The BNE at $FFF8 goes back to $FFFA - 3 =
    // $FFF7, and its fall-through at $FFFA lies in the vector table.
    b.at(0xFFF7, {0xEA, 0xD0, 0xFD}).vectors(0xFFF7, 0xFFF7, 0);
    {
        EngineRig r;
        // With the fallback off, the failed trace ends the run with result 1, no listing file, and
        // no invalid flags left at the checked addresses.
        r.ws.options.valLinearOnTraceFail = 0;
        EXPECT_EQ(r.run(b), 1);
        EXPECT_EQ(r.ws.status.line(0), "Error during trace: End of file reached. Disassembly "
                                       "stopped. No output file created.");
        EXPECT_EQ(fileLength(r.listingPath()), -1);
        for (std::int32_t a : {0x8000, 0xFFF9, 0xFFFA})
            EXPECT_EQ(r.eng.invalidAt(a), 0) << a;
    }
    {
        EngineRig r;
        // With the default fallback the run succeeds. status() is oldest first, so the trace error
        // is fifth from last, and the final line counts one label and reports the error.
        EXPECT_EQ(r.run(b), 0);
        const auto st = r.status();
        ASSERT_GE(st.size(), 5u);
        EXPECT_EQ(
            st[st.size() - 5],
            "Error during trace: End of file reached. Trace aborted, reverting to linear scan...");
        EXPECT_EQ(st[st.size() - 4], "Alternate attempt: Running linear scan...");
        EXPECT_EQ(st.back(), "Complete. 1 labels referenced. At least 1 error encountered.");
    }
}

TEST(Driver, LinearScanWhenTraceIsOff) {
    // RTS before an instruction that would run into the vector table: that one is data.
    RomBuilder b(2, 0);
    // The PRG is filled with NOPs. At $FFF7 an RTS is followed by $AD, whose three-byte
    // instruction would reach $FFFA, so those two bytes are listed as data.
    b.fillPrg(0xEA).at(0xFFF7, {0x60, 0xAD, 0xEA}).vectors(0x8000, 0x8000, 0x8000);
    EngineRig r;
    r.ws.options.RunTrace = 0;
    const auto lines = body(r, b);
    // The fourth status line names the linear scan where a traced run would show the trace step.
    EXPECT_EQ(r.status().at(3), "Running linear scan...");
    EXPECT_EQ(lines.at(0), "8000: LBL_vRST:\tNOP");
    const std::vector<std::string> tail(lines.end() - 10, lines.end());
    // A blank line follows the RTS, and each vector byte gets its own line, with the low byte
    // carrying the vector comment.
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "FFF6: \tNOP", "FFF7: \tRTS", "", "FFF8: \t.db $AD,$EA",
                        "FFFA: \t.db $00\t; NMI / VBLANK vector: $8000", "FFFB: \t.db $80",
                        "FFFC: \t.db $00\t; Reset vector: $8000", "FFFD: \t.db $80",
                        "FFFE: \t.db $00\t; IRQ / BRK vector: $8000", "FFFF: \t.db $80"}));
}

TEST(Driver, DisplayOffsetOfOnePageGames) {
    const struct {
        int pages;
        std::uint16_t reset;
        int mode;
        const char *first;
    } cases[] = {
        {1, 0xC005, 0, "C000: "}, {1, 0xC005, 1, "8000: "}, {1, 0x8005, 2, "C000: "},
        {1, 0x8005, 0, "8000: "}, {2, 0xC005, 2, "8000: "},
    };
    for (const auto &c : cases) {
        EngineRig r;
        // valAddrStart16k picks where a one-page game is shown. Mode 0 follows the Reset vector
        // ($C005 gives C000, $8005 gives 8000), 1 forces $8000 and 2 forces $C000. A two-page game
        // starts at 8000 even under mode 2.
        r.ws.options.valAddrStart16k = static_cast<std::int16_t>(c.mode);
        RomBuilder b(c.pages, 0);
        // Reset holds a JMP to itself, its operand the address split into the low byte and then
        // the high byte.
        b.at(c.reset, {0x4C, static_cast<std::uint8_t>(c.reset & 0xFF),
                       static_cast<std::uint8_t>(c.reset >> 8)})
            .vectors(c.reset, c.reset, c.reset);
        const auto lines = body(r, b);
        EXPECT_EQ(lines.at(0).substr(0, 6), c.first) << c.pages << " " << c.reset << " " << c.mode;
    }
}

TEST(Driver, VectorCommentsAndGrouping) {
    RomBuilder b(2, 0);
    // An IRQ vector of zero is marked (Not Used) in its comment.
    b.at(0xC005, {0x4C, 0x05, 0xC0}).vectors(0xC005, 0xC005, 0x0000);
    {
        EngineRig r;
        const auto lines = body(r, b);
        const std::vector<std::string> tail(lines.end() - 7, lines.end());
        EXPECT_EQ(
            tail,
            (std::vector<std::string>{
                "FFF8: \t.db $00,$00", "FFFA: \t.db $05\t; NMI / VBLANK vector: $C005",
                "FFFB: \t.db $C0", "FFFC: \t.db $05\t; Reset vector: $C005", "FFFD: \t.db $C0",
                "FFFE: \t.db $00\t; IRQ / BRK vector: $0000 (Not Used)", "FFFF: \t.db $00"}));
    }
    {
        // Without comments the vector bytes join the data run, eight to a line.
        EngineRig r;
        r.ws.options.valCommentCode = 0;
        const auto lines = body(r, b);
        EXPECT_EQ(lines.back(), "FFF8: \t.db $00,$00,$05,$C0,$05,$C0,$00,$00");
    }
    {
        EngineRig r;
        // With GroupDB off, each data byte gets its own line, so $FFF8 and $FFF9 are listed apart.
        r.ws.options.GroupDB = 0;
        const auto lines = body(r, b);
        EXPECT_EQ(lines.at(lines.size() - 8), "FFF8: \t.db $00");
        EXPECT_EQ(lines.at(lines.size() - 7), "FFF9: \t.db $00");
    }
}

TEST(Driver, RamVectorsAreSkippedButNamed) {
    RomBuilder b(2, 0);
    // The NMI vector points at $0300 in RAM. The status reports no error, and the vector's line
    // still names that address.
    b.at(0xC000, {0x4C, 0x00, 0xC0}).at(0x8000, {0xA9, 0x00, 0x60}).vectors(0x0300, 0xC000, 0x8001);
    EngineRig r;
    const auto lines = body(r, b);
    EXPECT_EQ(r.ws.status.line(0), "Complete. 1 labels referenced. ");
    EXPECT_EQ(lines.at(lines.size() - 6), "FFFA: \t.db $00\t; NMI / VBLANK vector: $0300");
}

TEST(Driver, MapperTwoGameWithCodeInTheFixedBank) {
    // Eight pages; $C000-$FFFF shows the last one. The first bank holds a stray NOP.
    RomBuilder b(8, 0);
    // Reset at $C000 calls $C010 and then jumps to itself at $C004. The NMI routine's BPL at $C013
    // goes back to $C015 - 5 = $C010, printed as -03 from the branch.
    b.mapper(2)
        .at(0x8000, {0xEA})
        .at(0xC000, {0x78, 0x20, 0x10, 0xC0, 0x4C, 0x04, 0xC0})
        .at(0xC010, {0xAD, 0x02, 0x20, 0x10, 0xFB, 0x60})
        .vectors(0xC010, 0xC000, 0xC000);
    EngineRig r;
    const auto lines = body(r, b);
    const std::vector<std::string> st = r.status();
    for (const std::string &s : st)
        EXPECT_FALSE(contains(s, "End of file")) << s;
    EXPECT_EQ(st.back(), "Complete. 2 labels referenced. ");
    // Nothing reaches the first bank's NOP, so $8000 opens as an eight-byte data run.
    EXPECT_EQ(lines.at(0), "8000: \t.db $EA,$00,$00,$00,$00,$00,$00,$00");
    const auto at = std::find(lines.begin(), lines.end(), "C000: LBL_vRST:\tSEI");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(std::vector<std::string>(at, at + 10),
              (std::vector<std::string>{
                  "C000: LBL_vRST:\tSEI", "C001: \tJSR LBL_C010", "",
                  "C004: LBL_C004: JMP LBL_C004\t; Wait for interrupt", "",
                  "C007: \t.db $00,$00,$00,$00,$00,$00,$00,$00", "C00F: \t.db $00", "",
                  "C010: LBL_C010: LDA $2002\t; PPU Status", "C013: \tBPL LBL_C010\t; $C010 -03"}));
}

TEST(Driver, AnyBytesStayInBounds) {
    // Random programs of every page count the loader takes; the sanitizer build checks the indexes.
    std::mt19937 rng(12345);
    const struct {
        int pages;
        int mapper;
    } shapes[] = {{1, 0}, {1, 2}, {1, 7}, {2, 0}, {2, 2}, {3, 2}, {5, 2}, {8, 2}, {8, 0}, {4, 1}};
    for (const auto &s : shapes) {
        for (int round = 0; round < 2; ++round) {
            RomBuilder b(s.pages, 0);
            b.mapper(s.mapper);
            std::vector<std::uint8_t> prg(static_cast<std::size_t>(s.pages) * 16384);
            for (auto &v : prg)
                v = static_cast<std::uint8_t>(rng());
            b.prg(0, prg);
            EngineRig r;
            // Round 0 traces and round 1 scans linearly, so both paths see each shape's random
            // bytes.
            r.ws.options.RunTrace = static_cast<Flag>(round == 0);
            EXPECT_EQ(r.run(b), 0) << s.pages << " " << s.mapper;
            // rfind from position 0 checks that the newest status line starts with Complete.
            EXPECT_EQ(r.ws.status.line(0).rfind("Complete. ", 0), 0u);
        }
    }
}

TEST(Driver, ListingReplacesAnOldFile) {
    EngineRig r;
    // The old file is far longer than the new listing. The absence of any leftover 'x' shows it
    // was replaced rather than overwritten in place, and the text must end with CR LF.
    ASSERT_TRUE(writeNewFile(r.listingPath(), std::string(300000, 'x')));
    RomBuilder b(1, 0);
    b.at(0xC000, {0x4C, 0x00, 0xC0}).vectors(0xC000, 0xC000, 0xC000);
    ASSERT_EQ(r.run(b), 0);
    const std::string text = r.listing();
    EXPECT_EQ(text.find('x'), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(Driver, OpcodeBytePrefix) {
    // JSR to a routine that pulls its return address: the NOP after the JSR was traced as code
    // but is listed as data, with the padded prefix of its own size.
    RomBuilder b(2, 0);
    b.at(0xC000, {0x20, 0x10, 0xC0, 0xEA, 0x4C, 0x04, 0xC0})
        .at(0xC010, {0x68, 0x60})
        .vectors(0xC010, 0xC000, 0);
    const struct {
        int dataWithOp;
        std::vector<std::string> expected;
    } cases[] = {
        {1,
         {"C000: LBL_vRST:\t20 10 C0: JSR LBL_C010", "C003: \tEA      : .db $EA", "",
          "C004: LBL_C004: 4C 04 C0: JMP LBL_C004\t; Wait for interrupt", "",
          "C007: \t00: .db $00,$00,$00,$00,$00,$00,$00,$00", "C00F: \t00: .db $00", "",
          "C010: LBL_C010: 68      : PLA", "C011: \t60      : RTS", "",
          "C012: \t00: .db $00,$00,$00,$00,$00,$00,$00,$00"}},
        {0,
         {"C000: LBL_vRST:\t20: JSR LBL_C010", "C003: \tEA: .db $EA", "",
          "C004: LBL_C004: 4C: JMP LBL_C004\t; Wait for interrupt", "",
          "C007: \t00: .db $00,$00,$00,$00,$00,$00,$00,$00", "C00F: \t00: .db $00", "",
          "C010: LBL_C010: 68: PLA", "C011: \t60: RTS", "",
          "C012: \t00: .db $00,$00,$00,$00,$00,$00,$00,$00"}},
    };
    for (const auto &c : cases) {
        EngineRig r;
        // IncludeOpVal prefixes each line with opcode bytes. With DataWithOp 1, instructions show
        // all their bytes padded to three-byte width; with 0, only the opcode byte. Grouped .db
        // runs show one byte either way.
        r.ws.options.IncludeOpVal = 1;
        r.ws.options.DataWithOp = static_cast<Flag>(c.dataWithOp);
        // This turns the NOP at $C003 into data, because the routine at $C010 starts with PLA.
        r.ws.options.ByteAfterStackTrickJSRInv = 1;
        const auto lines = body(r, b);
        const auto at = std::find(lines.begin(), lines.end(), c.expected.front());
        ASSERT_NE(at, lines.end());
        // At least twelve lines must follow the match so that the slice below stays in range.
        ASSERT_GE(lines.end() - at, 12);
        EXPECT_EQ(std::vector<std::string>(at, at + 12), c.expected);
    }
}
