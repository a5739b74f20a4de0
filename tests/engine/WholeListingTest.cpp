// Whole runs checked line by line: the header block and a window around the code are worked
// out by hand from the layout rules; the long runs of zero bytes around them are checked by
// the data-line rule (eight bytes a line, addresses stepping by eight).
#include "tests/engine/EngineRig.h"

#include <cstdio>
#include <functional>

using namespace orvane;
using namespace orvane::test;

namespace {

using Lines = std::vector<std::string>;

std::string hex(std::int32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
    return buf;
}

// The data lines of `count` zero bytes from `from`: up to eight to a line, each line opened by
// lead(address) and the first byte, the others joined as ",$00".
Lines zeroRun(std::int32_t from, std::int32_t count,
              const std::function<std::string(std::int32_t)> &lead) {
    Lines out;
    for (std::int32_t a = from; a < from + count; a += 8) {
        std::string line = lead(a) + "$00";
        for (std::int32_t k = a + 1; k < a + 8 && k < from + count; ++k)
            line += ",$00";
        out.push_back(line);
    }
    return out;
}

Lines concat(std::initializer_list<Lines> parts) {
    Lines out;
    for (const Lines &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Reset waits in a jump to itself after calling a subroutine with a backward branch and a
// forward branch to its RTS; a data table sits between Reset and the NMI routine, which writes
// PPU and sound registers; the IRQ routine calls the RTS and runs into an undefined opcode.
RomBuilder demoGame() {
    RomBuilder b(2, 1);
    b.at(0xC000, {0x78, 0xD8, 0xA2, 0xFF, 0x9A, 0x20, 0x20, 0xC0, 0x4C, 0x08, 0xC0})
        .at(0xC00B, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09})
        .at(0xC014, {0x48, 0xA9, 0x00, 0x8D, 0x06, 0x20, 0x8D, 0x15, 0x40, 0x68, 0x40})
        .at(0xC020, {0xA0, 0x03, 0x88, 0xD0, 0xFD, 0xF0, 0x02, 0xA9, 0x01, 0x60})
        .at(0xC030, {0xA9, 0x01, 0x20, 0x29, 0xC0, 0x02})
        .vectors(0xC014, 0xC000, 0xC030);
    return b;
}

// The header block with the defaults: directives with their comments.
Lines defaultHeader(int prgPages) {
    const std::string p = std::to_string(prgPages);
    return {"\t; Begin header",
            ".db $4E",
            ".db $45",
            ".db $53",
            ".db $1A",
            ".db $0" + p + "\t; " + p + " * 16 kb PRG pages = " + std::to_string(16 * prgPages) +
                " kb",
            ".db $01\t; 1 *  8 kb CHR pages = 8 kb",
            ".db $00\t; No specialized chip in cart",
            ".db $00",
            ".db $00",
            ".db $00",
            ".db $00",
            ".db $00",
            ".db $00",
            ".db $00",
            ".db $00",
            ".db $00",
            ""};
}

// Default data lines: four address digits, ": ", one tab up to the labelled column.
std::string defaultLead(std::int32_t a) {
    return hex(a, 4) + ": \t.db ";
}

} // namespace

TEST(WholeListing, DefaultSettings) {
    EngineRig r;
    ASSERT_EQ(r.run(demoGame()), 0);
    const Lines code = {
        // A vector label stands on the code line; the blank line before it is written after
        // the label is known, as a labelled line follows a data line.
        "",
        "C000: LBL_vRST:\tSEI",
        "C001: \tCLD",
        "C002: \tLDX #$FF",
        "C004: \tTXS",
        "C005: \tJSR LBL_C020",
        "",
        "C008: LBL_C008: JMP LBL_C008\t; Wait for interrupt",
        "",
        "C00B: \t.db $01,$02,$03,$04,$05,$06,$07,$08",
        "C013: \t.db $09",
        "",
        "C014: LBL_vNMI:\tPHA",
        "C015: \tLDA #$00",
        "C017: \tSTA $2006\t; VRAM Address Register #2",
        "C01A: \tSTA $4015\t; Sound/Vertical Clock Signal Register",
        "C01D: \tPLA",
        "C01E: \tRTI",
        "",
        "C01F: \t.db $00",
        "",
        "C020: LBL_C020: LDY #$03",
        "C022: LBL_C022: DEY", // a branch-only label gets no blank line
        "C023: \tBNE LBL_C022\t; $C022 -01",
        "C025: \tBEQ LBL_C029\t; $C029 +04 (Return)",
        "C027: \tLDA #$01",
        "",
        "C029: LBL_C029: RTS",
        "",
        "C02A: \t.db $00,$00,$00,$00,$00,$00",
        "",
        "C030: LBL_vIRQ:\tLDA #$01",
        "C032: \tJSR LBL_C029",
        // ThreadBurn turned the undefined $02 back into data; the JSR before it stays.
        "C035: \t.db $02,$00,$00,$00,$00,$00,$00,$00",
    };
    const Lines vectors = {
        "FFFA: \t.db $14\t; NMI / VBLANK vector: $C014", "FFFB: \t.db $C0",
        "FFFC: \t.db $00\t; Reset vector: $C000",        "FFFD: \t.db $C0",
        "FFFE: \t.db $30\t; IRQ / BRK vector: $C030",    "FFFF: \t.db $C0",
    };
    const Lines expected = concat({defaultHeader(2), zeroRun(0x8000, 0x4000, defaultLead), code,
                                   zeroRun(0xC03D, 0xFFFA - 0xC03D, defaultLead), vectors});
    EXPECT_EQ(splitCrLf(r.listing()), expected);
    EXPECT_EQ(r.status(),
              (std::vector<std::string>{
                  "Process Started: Checking directories and files", "Reading input file",
                  "Preliminary scan...", "Tracing from Vectors...",
                  "Initial trace complete. 1 threads stopped due to invalid opcodes",
                  "ThreadBurn complete - Broken thread endings removed", "Interpreting Opcodes...",
                  "Writing output file", "Complete. 4 labels referenced. "}));
}

TEST(WholeListing, NonDefaultSettings) {
    EngineRig r;
    Options &o = r.ws.options;
    o.valSeperateLines = 1;
    o.valTabSpaceCode = 1;
    o.addrLen = 6;
    o.IncludeOpVal = 1;
    o.valRepJMPtoSelf = 1;
    o.HeaderAsDB = 0;
    o.valBlankWithRTS = 0;
    o.valTabComments = 0;
    o.commCoreSymb = "//";
    o.labelPrefix = "L_";
    ASSERT_EQ(r.run(demoGame()), 0);
    const Lines header = {
        "**HEADER",
        "*Mapper 0 // No specialized chip in cart",
        "*PRG 2 // 2 * 16 kb PRG pages = 32 kb",
        "*CHR 1 // 1 *  8 kb CHR pages = 8 kb",
        "*Mirroring V",
        "*Battery N",
        "*Trainer N",
        "*4_Screen N",
        "",
        " // NMI_Vector $C014",
        " // Reset_Vector $C000",
        " // IRQ/BRK_Vector $C030",
        "",
        "**MAIN",
    };
    // Labels on lines of their own; data lines carry only their first byte before the colon.
    const Lines code = {
        "L_vRST:",
        "",
        "00C000:\t78      : SEI",
        "00C001:\tD8      : CLD",
        "00C002:\tA2 FF   : LDX\t#$FF",
        "00C004:\t9A      : TXS",
        "00C005:\t20 20 C0: JSR\tL_C020",
        // HERE records no label in the line pass, so the jump's line has none.
        "00C008:\t4C 08 C0: JMP\tHERE // Wait for interrupt",
        "",
        "00C00B:\t01: .db\t$01,$02,$03,$04,$05,$06,$07,$08",
        "00C013:\t09: .db\t$09",
        "L_vNMI:",
        "",
        "00C014:\t48      : PHA",
        "00C015:\tA9 00   : LDA\t#$00",
        "00C017:\t8D 06 20: STA\t$2006 // VRAM Address Register #2",
        "00C01A:\t8D 15 40: STA\t$4015 // Sound/Vertical Clock Signal Register",
        "00C01D:\t68      : PLA",
        "00C01E:\t40      : RTI",
        "00C01F:\t00: .db\t$00",
        "",
        "L_C020:\t",
        "00C020:\tA0 03   : LDY\t#$03",
        "L_C022:\t",
        "00C022:\t88      : DEY",
        "00C023:\tD0 FD   : BNE\tL_C022 // $C022\t-01",
        "00C025:\tF0 02   : BEQ\tL_C029 // $C029\t+04 (Return)",
        "00C027:\tA9 01   : LDA\t#$01",
        "",
        "L_C029:\t",
        "00C029:\t60      : RTS",
        "00C02A:\t00: .db\t$00,$00,$00,$00,$00,$00",
        "L_vIRQ:",
        "",
        "00C030:\tA9 01   : LDA\t#$01",
        "00C032:\t20 29 C0: JSR\tL_C029",
        "00C035:\t02: .db\t$02,$00,$00,$00,$00,$00,$00,$00",
    };
    const Lines vectors = {
        "00FFFA:\t14: .db\t$14 // NMI / VBLANK vector: $C014", "00FFFB:\tC0: .db\t$C0",
        "00FFFC:\t00: .db\t$00 // Reset vector: $C000",        "00FFFD:\tC0: .db\t$C0",
        "00FFFE:\t30: .db\t$30 // IRQ / BRK vector: $C030",    "00FFFF:\tC0: .db\t$C0",
    };
    auto lead = [](std::int32_t a) { return hex(a, 6) + ":\t00: .db\t"; };
    const Lines expected = concat({header, zeroRun(0x8000, 0x4000, lead), code,
                                   zeroRun(0xC03D, 0xFFFA - 0xC03D, lead), vectors});
    EXPECT_EQ(splitCrLf(r.listing()), expected);
    EXPECT_EQ(r.ws.status.line(0), "Complete. 3 labels referenced. ");
}

TEST(WholeListing, OnePageGameShownAtC000) {
    // A JSR target that is also the NMI target keeps its address label.
    RomBuilder b(1, 1);
    b.at(0xC000, {0x78, 0x20, 0x10, 0xC0, 0x4C, 0x04, 0xC0})
        .at(0xC010, {0xAD, 0x00, 0xC1, 0x10, 0x03, 0x8D, 0x01, 0x20, 0x60})
        .vectors(0xC010, 0xC000, 0x0000);
    EngineRig r;
    ASSERT_EQ(r.run(b), 0);
    const Lines code = {
        "C000: LBL_vRST:\tSEI", // the first line never has a blank line before it
        "C001: \tJSR LBL_C010",
        "",
        "C004: LBL_C004: JMP LBL_C004\t; Wait for interrupt",
        "",
        "C007: \t.db $00,$00,$00,$00,$00,$00,$00,$00",
        "C00F: \t.db $00",
        "",
        "C010: LBL_C010: LDA $8100", // data addresses are folded and get no display offset
        "C013: \tBPL LBL_C018\t; $C018 +05 (Return)",
        "C015: \tSTA $2001\t; PPU2",
        "C018: LBL_C018: RTS",
        "",
    };
    const Lines vectors = {
        "FFFA: \t.db $10\t; NMI / VBLANK vector: $C010",
        "FFFB: \t.db $C0",
        "FFFC: \t.db $00\t; Reset vector: $C000",
        "FFFD: \t.db $C0",
        "FFFE: \t.db $00\t; IRQ / BRK vector: $0000 (Not Used)",
        "FFFF: \t.db $00",
    };
    const Lines expected =
        concat({defaultHeader(1), code, zeroRun(0xC019, 0xFFFA - 0xC019, defaultLead), vectors});
    EXPECT_EQ(splitCrLf(r.listing()), expected);
    EXPECT_EQ(r.ws.status.line(0), "Complete. 3 labels referenced. ");
}
