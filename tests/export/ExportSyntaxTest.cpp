// The source is spelled through its assembler syntax: a made-up dialect written in this file
// gets a source with none of ca65's spelling left in it.
#include "core/Hex.h"
#include "core/SettingsTable.h"
#include "export/AsmSyntax.h"
#include "tests/export/ExportRig.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Every hook spells its output differently from ca65 ("0x" numbers, "//" comments, upper-case
// words), so any ca65 spelling left in the source shows a path that bypassed the syntax.
class ToySyntax final : public AsmSyntax {
  public:
    std::string assembler() const override { return "toyasm"; }
    std::string commentSymbol() const override { return "//"; }
    std::string buildHint(const std::string &name) const override {
        return "// build: toyasm " + name + "\n";
    }
    // "0x" and the number in the given width; for example, hex(0x12, 4) gives "0x0012", which the
    // first case expects inside ABS(...).
    std::string hex(std::int32_t v, int width) const override {
        return "0x" + retHexLong(v, width);
    }
    // Each byte is always two digits, so the header byte reads "0x4E".
    void appendByte(std::string &out, std::uint8_t v) const override { out += hex(v, 2); }
    // Prefixing "L" is why the expected labels read LLBL_8000 rather than LBL_8000.
    std::string identifier(const std::string &text) const override { return "L" + text; }
    std::string string(const std::string &text) const override { return "<" + text + ">"; }
    std::string forceAbsolute(const std::string &operand) const override {
        return "ABS(" + operand + ")";
    }
    // Takes no byte in a string literal, so no text is written.
    bool takesInString(std::uint8_t) const override { return false; }
    std::string offsetName(const std::string &name, int offset) const override {
        return "OFFSET(" + name + ", " + std::to_string(offset) + ")";
    }
    std::string lowByte(const std::string &expr) const override { return "LOW(" + expr + ")"; }
    std::string highByte(const std::string &expr) const override { return "HIGH(" + expr + ")"; }
    std::string segment(const std::string &name) const override { return "SEGMENT " + name + "\n"; }
    std::string origin(std::int32_t addr) const override { return "\tORG " + hex(addr, 4) + "\n"; }
    std::string bytesLine() const override { return "\tDB "; }
    std::string dataSeparator() const override { return ", "; }
    std::string addressLine(const std::string &operand) const override { return "\tDW " + operand; }
    // Low and high byte tables get DL and DH; every other form is written as words with DW.
    std::string entriesLine(EntryForm form) const override {
        return form == EntryForm::LowBytes    ? "\tDL "
               : form == EntryForm::HighBytes ? "\tDH "
                                              : "\tDW ";
    }
    std::string includeBinary(const std::string &file) const override {
        return "\tBINARY " + string(file) + "\n";
    }
    std::string includeSource(const std::string &file) const override {
        return "INCLUDE " + string(file) + "\n";
    }
    std::string scopeBegin(const std::string &name) const override {
        return "SCOPE " + name + "\n";
    }
    std::string scopeEnd() const override { return "ENDSCOPE\n"; }
    // The third argument is ignored; only name and value are spelled out.
    std::string equate(const std::string &name, const std::string &value,
                       std::size_t) const override {
        return name + " EQU " + value + "\n";
    }
    std::string exportName(const std::string &name) const override {
        return "PUBLIC " + name + "\n";
    }
    std::string importName(const std::string &name) const override {
        return "EXTERN " + name + "\n";
    }
    std::string label(const std::string &name) const override { return "LABEL " + name + "\n"; }
    // Names a label inside another's bytes from its base: the branch into the instruction at $8006
    // gives "LLBL_8007 EQU LLBL_8006 + 1".
    std::string alias(const std::string &name, const std::string &base, int offset) const override {
        return name + " EQU " + base + " + " + std::to_string(offset) + "\n";
    }
};

} // namespace

TEST(ExportSyntax, EveryDirectiveNumberAndCommentGoesThroughTheDialect) {
    const ToySyntax toy;
    const struct {
        const char *why;
        RomBuilder game;
        std::vector<std::pair<const char *, const char *>> settings;
        // Each string must appear in the source as written; a further list of ca65 tokens, checked
        // for all cases, must appear nowhere.
        std::vector<std::string> inSource; // the dialect's spelling, where ca65's would be
    } cases[] = {
        {"operands below $0100, a branch into an instruction, CHR and vectors",
         RomBuilder(2, 1)
             .trainer()
             .at(0x8000, {0xAE, 0x12, 0x00, 0xBD, 0x34, 0x00, 0x2C, 0xA9, 0x01, 0xD0, 0xFC, 0x4C,
                          0x00, 0x80})
             .vectors(0x8000, 0x8000, 0x8000),
         {},
         {"\tLDX ABS(0x0012)\n", "\tLDA ABS(0x0034),X\n", "LLBL_8007 EQU LLBL_8006 + 1\n",
          "SEGMENT HEADER\n", "// Begin header\n", "\tDB 0x4E\n",
          "SEGMENT CHR\n\tBINARY <game.chr>\n", "SEGMENT TRAINER\n\tDB 0xEE, 0xEE,",
          "\tORG 0x8000\n", "\tDW LLBL_8000\t// NMI / VBLANK vector: 0x8000\n",
          "PPUCTRL EQU 0x2000\t// PPU1\n", "LABEL LLBL_8000\n", "// build: toyasm game\n"}},
        {"a two-byte BRK",
         RomBuilder(2, 0)
             .at(0x8000, {0x00, 0x12, 0x4C, 0x02, 0x80})
             .vectors(0x8000, 0x8000, 0x8000),
         {{"valBRKas1byte", "0"}},
         {"\tDB 0x00, 0x12\t// BRK 0x12\n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        ExportRig r;
        // Options are set by name on the workspace before the export; the second case turns
        // valBRKas1byte off, so BRK and its operand byte come out as two data bytes with a
        // comment.
        for (auto [name, value] : c.settings) {
            std::string err;
            ASSERT_TRUE(setOptionByName(r.ws.options, name, value, err)) << err;
        }
        // The request keeps a pointer to toy, which outlives the export because it lives for the
        // whole test.
        r.req.syntax = &toy;
        ASSERT_EQ(r.run(c.game), 0) << r.ws.status.line(0);
        const std::string src = r.source();
        for (const std::string &s : c.inSource)
            EXPECT_NE(src.find(s), std::string::npos) << s << "\nin:\n" << src;
        // ca65's spellings: "$" hex, ";" comments, ":=" assignment, "a:" the absolute-address
        // prefix that forceAbsolute replaces, and its dot directives.
        for (const char *ca65 :
             {".segment", ".org", ".byte", ".addr", ".incbin", ":=", "a:", "$", ";"})
            EXPECT_EQ(src.find(ca65), std::string::npos) << ca65 << " in:\n" << src;
    }
}
