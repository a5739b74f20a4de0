// ca65's spelling of the source: ".segment", ".org", ".byte", "name := base + k", "a:" for a
// forced absolute operand.
#include "core/Hex.h"
#include "engine/Steps.h"
#include "export/AsmSyntax.h"
#include "export/BuildRecipe.h"

namespace orvane {

namespace {

// A file name as a shell word in a comment, quoted only where the shell needs it.
std::string commandWord(const std::string &file) {
    const std::string w = folderArgument(file);
    for (char c : w) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80 ||
                           std::string("_-./+,@:").find(c) != std::string::npos;
        if (plain) continue;
        std::string q = "'";
        for (char d : w)
            q += d == '\'' ? std::string("'\\''") : std::string(1, d);
        return q + "'";
    }
    return w;
}

class Ca65Syntax final : public AsmSyntax {
  public:
    std::string assembler() const override { return "ca65"; }
    std::string commentSymbol() const override { return ";"; }
    std::string buildHint(const std::string &name) const override {
        return "; Build with \"make\", or: ca65 " + commandWord(name + ".s") + " && ld65 -C " +
               commandWord(name + ".cfg") + " -o " + commandWord(name + ".nes") + " " +
               commandWord(name + ".o") + "\n";
    }

    std::string hex(std::int32_t v, int width) const override { return "$" + retHexLong(v, width); }
    void appendByte(std::string &out, std::uint8_t v) const override {
        out += '$';
        appendHexByte(out, v);
    }
    // ca65 takes letters, digits and "_" in a name, and no digit first.
    std::string identifier(const std::string &text) const override {
        std::string p;
        for (char c : text) {
            const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '_';
            p += ok ? c : '_';
        }
        if (p.empty() || (p[0] >= '0' && p[0] <= '9')) p.insert(0, "_");
        return p;
    }
    // ca65 knows no escapes in a string: a quote inside is spliced in by its code.
    std::string string(const std::string &text) const override {
        if (text.find('"') == std::string::npos) return "\"" + text + "\"";
        std::string r = ".concat(\"";
        for (char c : text)
            r += c == '"' ? std::string("\", .sprintf(\"%c\", 34), \"") : std::string(1, c);
        return r + "\")";
    }
    // Without "a:", ca65 picks zero page for a value below $0100.
    std::string forceAbsolute(const std::string &operand) const override { return "a:" + operand; }
    // Without a .charmap, ca65 keeps every character of a string as it is; it knows no
    // escapes, so only the quote cannot be written inside one.
    bool takesInString(std::uint8_t b) const override { return b >= 0x20 && b < 0x7F && b != '"'; }

    std::string offsetName(const std::string &name, int offset) const override {
        if (offset == 0) return name;
        return name + (offset > 0 ? "+" : "-") + std::to_string(offset > 0 ? offset : -offset);
    }
    std::string lowByte(const std::string &expr) const override { return "<(" + expr + ")"; }
    std::string highByte(const std::string &expr) const override { return ">(" + expr + ")"; }

    std::string segment(const std::string &name) const override {
        return ".segment " + string(name) + "\n";
    }
    std::string origin(std::int32_t addr) const override { return "\t.org " + hex(addr, 4) + "\n"; }
    std::string bytesLine() const override { return "\t.byte "; }
    std::string dataSeparator() const override { return ","; }
    std::string addressLine(const std::string &operand) const override {
        return "\t.addr " + operand;
    }
    std::string entriesLine(EntryForm form) const override {
        switch (form) {
        case EntryForm::Word:
            return "\t.word ";
        case EntryForm::LowBytes:
            return "\t.lobytes ";
        case EntryForm::HighBytes:
            return "\t.hibytes ";
        case EntryForm::Address:
            break;
        }
        return "\t.addr ";
    }
    std::string includeBinary(const std::string &file) const override {
        return "\t.incbin " + string(file) + "\n";
    }
    std::string includeSource(const std::string &file) const override {
        return ".include " + string(file) + "\n";
    }
    std::string scopeBegin(const std::string &name) const override {
        return ".scope " + name + "\n";
    }
    std::string scopeEnd() const override { return ".endscope\n"; }
    std::string equate(const std::string &name, const std::string &value,
                       std::size_t nameWidth) const override {
        std::string line = name;
        if (line.size() < nameWidth) line.append(nameWidth - line.size(), ' ');
        return line + " = " + value + "\n";
    }
    std::string exportName(const std::string &name) const override {
        return ".export " + name + "\n";
    }
    std::string importName(const std::string &name) const override {
        return ".import " + name + "\n";
    }
    std::string label(const std::string &name) const override { return name + ":\n"; }
    std::string alias(const std::string &name, const std::string &base, int offset) const override {
        return name + " := " + base + " + " + std::to_string(offset) + "\n";
    }
};

} // namespace

const AsmSyntax &ca65Syntax() {
    static const Ca65Syntax syntax;
    return syntax;
}

} // namespace orvane
