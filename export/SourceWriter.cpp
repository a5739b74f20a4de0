#include "export/SourceWriter.h"

#include "core/Hex.h"
#include "engine/OpcodeTable.h"
#include "engine/Steps.h"
#include "export/BuildRecipe.h"

#include <algorithm>
#include <map>
#include <set>

namespace orvane {

const char *registerEquate(std::int32_t addr) {
    switch (addr) {
    case 0x2000:
        return "PPUCTRL";
    case 0x2001:
        return "PPUMASK";
    case 0x2002:
        return "PPUSTATUS";
    case 0x2003:
        return "OAMADDR";
    case 0x2004:
        return "OAMDATA";
    case 0x2005:
        return "PPUSCROLL";
    case 0x2006:
        return "PPUADDR";
    case 0x2007:
        return "PPUDATA";
    case 0x4000:
        return "SQ1_VOL";
    case 0x4001:
        return "SQ1_SWEEP";
    case 0x4002:
        return "SQ1_LO";
    case 0x4003:
        return "SQ1_HI";
    case 0x4004:
        return "SQ2_VOL";
    case 0x4005:
        return "SQ2_SWEEP";
    case 0x4006:
        return "SQ2_LO";
    case 0x4007:
        return "SQ2_HI";
    case 0x4008:
        return "TRI_LINEAR";
    case 0x4009:
        return "TRI_UNUSED";
    case 0x400A:
        return "TRI_LO";
    case 0x400B:
        return "TRI_HI";
    case 0x400C:
        return "NOISE_VOL";
    case 0x400E:
        return "NOISE_LO";
    case 0x400F:
        return "NOISE_HI";
    case 0x4010:
        return "DMC_FREQ";
    case 0x4011:
        return "DMC_RAW";
    case 0x4012:
        return "DMC_START";
    case 0x4013:
        return "DMC_LEN";
    case 0x4014:
        return "OAMDMA";
    case 0x4015:
        return "SND_CHN";
    case 0x4016:
        return "JOY1";
    case 0x4017:
        return "JOY2";
    default:
        return nullptr;
    }
}

namespace {

std::string hex(std::int32_t v, int width) {
    return retHexLong(v, width);
}

// ca65 takes letters, digits and "_" in a name, and no digit first.
std::string identifierPrefix(const std::string &prefix) {
    std::string p;
    for (char c : prefix) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        p += ok ? c : '_';
    }
    if (p.empty() || (p[0] >= '0' && p[0] <= '9')) p.insert(0, "_");
    return p;
}

// A ca65 string: ca65 knows no escapes, so a quote inside is spliced in by its code.
std::string ca65String(const std::string &s) {
    if (s.find('"') == std::string::npos) return "\"" + s + "\"";
    std::string r = ".concat(\"";
    for (char c : s)
        r += c == '"' ? std::string("\", .sprintf(\"%c\", 34), \"") : std::string(1, c);
    return r + "\")";
}

// A file name as a shell word in the source's comment, quoted only where the shell needs it.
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

bool isFlowEnd(std::uint8_t o) {
    return o == 0x40 || o == 0x60 || o == 0x4C || o == 0x6C;
}

// Writes the instructions, data lines, labels and vectors of one span of program bytes. What a
// target is called depends on the source: the listing's window names every address plainly,
// a bank of the whole-ROM export names them by bank.
class SpanWriter {
  public:
    SpanWriter(Workspace &ws, const CodeSpan &m, const std::vector<std::uint8_t> &file,
               const std::map<std::int32_t, std::string> &names)
        : ws_(ws), m_(m), file_(file), names_(names),
          prefix_(identifierPrefix(ws.options.labelPrefix)) {}
    virtual ~SpanWriter() = default;
    SpanWriter(const SpanWriter &) = delete;
    SpanWriter &operator=(const SpanWriter &) = delete;

    long long instructionBytes() const { return instructionBytes_; }

  protected:
    /// The name of a target that has neither a given name nor a vector name.
    virtual std::string plainName(std::int32_t t) const = 0;

    std::string addressName(std::int32_t t) const {
        auto f = names_.find(t);
        return f != names_.end() ? f->second : plainName(t);
    }
    std::string nameOf(std::int32_t t) const {
        auto v = vectorNames_.find(t);
        return v != vectorNames_.end() ? v->second : addressName(t);
    }
    void collectLabels();
    void registers(std::string &out) const;
    void equates(std::string &out, const char *title) const;
    /// The span's bytes from first to last (exclusive), which lie at fileOffset in the file.
    void body(std::string &out, std::int32_t first, std::int32_t last, std::int64_t fileOffset);
    void dataBytes(std::string &out, std::int64_t fileOffset, std::int64_t count) const;

    Workspace &ws_;
    const CodeSpan &m_;
    const std::vector<std::uint8_t> &file_;
    const std::map<std::int32_t, std::string> &names_;
    const std::string prefix_;

  private:
    std::uint8_t byteAt(std::int32_t cpu) const { return m_.bytes[m_.at(cpu)]; }
    std::int32_t wordAt(std::int32_t cpu) const { return byteAt(cpu) | byteAt(cpu + 1) << 8; }
    std::int32_t targetOf(std::int32_t cpu) const;
    void vectors(std::string &out);
    void instruction(std::string &out, std::int32_t cpu);
    void innerLabels(std::string &out, std::int32_t cpu, int n) const;
    bool lineBreakBefore(std::int32_t cpu) const {
        return cpu == m_.vectorStart || lineLabels_.count(cpu) != 0;
    }

    std::set<std::int32_t> lineLabels_;          // addresses of the span defined at a line
    std::map<std::int32_t, std::int32_t> inner_; // label inside an instruction -> its start
    std::set<std::int32_t> outside_;             // targets outside the span
    std::map<std::int32_t, std::string> vectorNames_;
    bool blank_ = true;
    long long instructionBytes_ = 0;
};

// The target of a branch, JSR or JMP absolute at cpu, or -1.
std::int32_t SpanWriter::targetOf(std::int32_t cpu) const {
    const std::uint8_t o = byteAt(cpu);
    if ((o & 0x1F) == 0x10) return cpu + 2 + retTrueVal(byteAt(cpu + 1));
    if (o == 0x20 || o == 0x4C) return wordAt(cpu + 1);
    return -1;
}

void SpanWriter::collectLabels() {
    std::set<std::int32_t> wanted;
    for (std::int32_t cpu = m_.base; cpu < m_.end(); ++cpu) {
        const std::size_t k = m_.at(cpu);
        const LabelKind l = m_.labelMap[k];
        if (l == LabelKind::Jump || (l == LabelKind::Branch && m_.labelsOnBranches))
            wanted.insert(cpu);
        if (m_.role[k] == ByteRole::Start) {
            const std::int32_t t = targetOf(cpu);
            if (t >= 0) wanted.insert(t);
        }
    }
    if (m_.vectorStart >= 0) {
        // The vector table points at its routines by name, as the listing names them.
        const Options &opt = ws_.options;
        const std::pair<std::int32_t, const char *> vecs[3] = {
            {m_.vectorStart + 4, "vIRQ"}, {m_.vectorStart, "vNMI"}, {m_.vectorStart + 2, "vRST"}};
        for (auto [at, label] : vecs) {
            const std::int32_t t = wordAt(at);
            if (!m_.inWindow(t)) continue;
            const bool unused = at == m_.vectorStart + 4 && opt.NoIrqVector == 1;
            if (opt.valVectorsAsLabels == 1 && !unused && !wanted.count(t) &&
                m_.role[m_.at(t)] != ByteRole::Operand && !names_.count(t))
                vectorNames_[t] = prefix_ + label; // later entries win: Reset over NMI over IRQ
        }
        // Every vector is written by name, the unused IRQ one too.
        for (auto [at, label] : vecs) {
            (void)label;
            const std::int32_t t = wordAt(at);
            if (m_.inWindow(t)) wanted.insert(t);
        }
    }
    for (std::int32_t t : wanted) {
        if (!m_.inWindow(t)) {
            outside_.insert(t);
        } else if (m_.role[m_.at(t)] == ByteRole::Operand) {
            const std::int32_t s = m_.startOf(t);
            inner_[t] = s;
            lineLabels_.insert(s);
        } else {
            lineLabels_.insert(t);
        }
    }
}

void SpanWriter::registers(std::string &out) const {
    out += "; NES registers, named as the NESdev wiki names them\n";
    for (std::int32_t a = 0x2000; a <= 0x4017; ++a) {
        const char *n = registerEquate(a);
        if (!n) continue;
        std::string line = n;
        line.append(line.size() < 11 ? 11 - line.size() : 1, ' ');
        line += "= $" + hex(a, 4);
        appendRegisterComment(ws_, a, line);
        out += line + "\n";
        if (a == 0x2007) a = 0x3FFF;
    }
    out += "\n";
}

void SpanWriter::equates(std::string &out, const char *title) const {
    if (!outside_.empty()) {
        out += title;
        for (std::int32_t t : outside_)
            out += addressName(t) + " = $" + hex(t, 4) + "\n";
        out += "\n";
    }
    // Names of RAM and registers from label files.
    std::string named;
    for (const auto &[addr, name] : names_) {
        if (addr >= 0x8000 || outside_.count(addr)) continue;
        const char *r = registerEquate(addr);
        if (r && name == r) continue;
        named += name + " = $" + hex(addr, 4) + "\n";
    }
    if (!named.empty()) out += "; RAM and registers, named by the label files\n" + named + "\n";
}

void dataLines(std::string &out, const std::vector<std::uint8_t> &file, std::int64_t fileOffset,
               std::int64_t count) {
    for (std::int64_t i = 0; i < count; i += 8) {
        out += "\t.byte ";
        for (std::int64_t j = i; j < count && j < i + 8; ++j) {
            if (j > i) out += ',';
            out += '$';
            appendHexByte(out, file[static_cast<std::size_t>(fileOffset + j)]);
        }
        out += '\n';
    }
}

void SpanWriter::dataBytes(std::string &out, std::int64_t fileOffset, std::int64_t count) const {
    dataLines(out, file_, fileOffset, count);
}

void SpanWriter::instruction(std::string &out, std::int32_t cpu) {
    const Options &opt = ws_.options;
    const std::uint8_t o = byteAt(cpu);
    const int n = m_.size[m_.at(cpu)];
    const OpInfo &info = kOpcodes[o];
    const std::uint8_t b1 = n >= 2 ? byteAt(cpu + 1) : 0;
    const std::int32_t w = n == 3 ? wordAt(cpu + 1) : 0;
    if (o == 0x00 && n == 2) {
        // ca65 has no two-byte BRK: the bytes, and what they hold.
        out += "\t.byte $00,$" + hex(b1, 2) + opt.commSymb + " BRK $" + hex(b1, 2) + "\n";
        innerLabels(out, cpu, n);
        return;
    }
    std::string line = "\t";
    line += info.mnemonic;
    std::string comment;
    // Absolute operands below $0100 keep their two-byte form: ca65 would pick zero page.
    auto absOperand = [&] {
        auto f = w < 0x8000 ? names_.find(w) : names_.end();
        if (f != names_.end()) return std::string(w < 0x100 ? "a:" : "") + f->second;
        if (const char *r = registerEquate(w)) return std::string(r);
        return std::string(w < 0x100 ? "a:$" : "$") + hex(w, 4);
    };
    // The one-byte operand forms: text before and after the byte's two digits.
    struct Shape {
        Mode mode;
        const char *open, *close;
    };
    static const Shape kByteForms[] = {{Mode::Imm, " #$", ""},    {Mode::Zp, " $", ""},
                                       {Mode::Zpx, " $", ",X"},   {Mode::Zpy, " $", ",Y"},
                                       {Mode::Izx, " ($", ",X)"}, {Mode::Izy, " ($", "),Y"}};
    for (const Shape &f : kByteForms) {
        if (f.mode != info.mode) continue;
        auto named = f.mode == Mode::Imm ? names_.end() : names_.find(b1);
        if (named == names_.end()) {
            line += f.open + hex(b1, 2) + f.close;
        } else {
            // The name replaces "$" and the digits; ca65 picks zero page for a known value.
            std::string open = f.open;
            open.pop_back();
            line += open + named->second + f.close;
        }
    }
    switch (info.mode) {
    case Mode::Acc:
        line += " A";
        break;
    case Mode::Abs:
        if (o == 0x20 || o == 0x4C) {
            line += " " + nameOf(w);
            if (o == 0x4C && w == cpu) comment = opt.commSymb + " Wait for interrupt";
        } else {
            line += " " + absOperand();
        }
        break;
    case Mode::Abx:
    case Mode::Aby:
        line += " " + absOperand() + (info.mode == Mode::Abx ? ",X" : ",Y");
        break;
    case Mode::Ind:
        line += " ($" + hex(w, 4) + ")";
        break;
    case Mode::Rel: {
        const std::int32_t t = cpu + 2 + retTrueVal(b1);
        line += " " + nameOf(t);
        comment = opt.commSymb + " $" + hex(t, 4) + " " +
                  retHexIntPosOrNeg(static_cast<std::int16_t>(retTrueVal(b1) + 2), 2);
        if (m_.inWindow(t) && byteAt(t) == 0x60) comment += " (Return)";
        break;
    }
    default:
        break;
    }
    if (n == 3 && opt.valCommentCode == 1) appendRegisterComment(ws_, w, line);
    out += line + comment + "\n";
    instructionBytes_ += n;
    innerLabels(out, cpu, n);
}

// Labels a branch or jump gives the operand bytes of the instruction at cpu.
void SpanWriter::innerLabels(std::string &out, std::int32_t cpu, int n) const {
    for (int k = 1; k < n; ++k) {
        const std::int32_t inner = cpu + k;
        if (inner_.count(inner))
            out += nameOf(inner) + " := " + nameOf(cpu) + " + " + std::to_string(k) + "\n";
    }
}

void SpanWriter::vectors(std::string &out) {
    const Options &opt = ws_.options;
    static const char *const kText[3] = {" NMI / VBLANK vector: $", " Reset vector: $",
                                         " IRQ / BRK vector: $"};
    for (int v = 0; v < 3; ++v) {
        const std::int32_t t = wordAt(m_.vectorStart + 2 * v);
        const bool named = m_.inWindow(t);
        std::string line = "\t.addr " + (named ? nameOf(t) : "$" + hex(t, 4));
        if (opt.valCommentCode == 1) {
            line += opt.commSymb + kText[v] + hex(t, 4);
            if (v == 2 && opt.NoIrqVector == 1) line += " (Not Used)";
        }
        out += line + "\n";
    }
}

void SpanWriter::body(std::string &out, std::int32_t first, std::int32_t last,
                      std::int64_t fileOffset) {
    blank_ = true;
    std::int32_t cpu = first;
    while (cpu < last) {
        const std::size_t k = m_.at(cpu);
        if (lineLabels_.count(cpu)) {
            const bool branchOnly = m_.labelMap[k] == LabelKind::Branch;
            if (!blank_ && !branchOnly) out += "\n";
            out += nameOf(cpu) + ":\n";
        }
        blank_ = false;
        if (cpu == m_.vectorStart && last - cpu == 6 &&
            !std::any_of(lineLabels_.begin(), lineLabels_.end(),
                         [&](std::int32_t l) { return l > cpu && l < last; }) &&
            std::none_of(inner_.begin(), inner_.end(),
                         [&](const auto &l) { return l.first >= cpu; })) {
            vectors(out);
            break;
        }
        if (m_.role[k] == ByteRole::Start) {
            instruction(out, cpu);
            const std::uint8_t o = byteAt(cpu);
            cpu += m_.size[k];
            if (isFlowEnd(o) && cpu < last) {
                out += "\n";
                blank_ = true;
            }
            continue;
        }
        // A data line: up to eight bytes, ended early by an instruction, a label or the
        // vectors.
        std::int32_t stop = cpu + 1;
        while (stop < last && stop - cpu < 8 && m_.role[m_.at(stop)] == ByteRole::Data &&
               !lineBreakBefore(stop))
            ++stop;
        dataBytes(out, fileOffset + (cpu - first), stop - cpu);
        cpu = stop;
    }
}

// The header block as the listing writes it, with the file's own bytes for the signature.
void headerPart(Workspace &ws, const std::vector<std::uint8_t> &file, std::string &out) {
    out += ".segment \"HEADER\"\n";
    Options saved = ws.options;
    Options &opt = ws.options;
    opt.HeaderAsDB = 1;
    opt.textDB = ".byte";
    opt.indent = "\t";
    std::string block;
    procWriteHeader(ws, block);
    ws.options = saved;
    // The block spells the signature as constants; the source keeps the file's bytes.
    int sig = 0;
    std::size_t pos = 0;
    while (pos < block.size()) {
        std::size_t eol = block.find("\r\n", pos);
        if (eol == std::string::npos) eol = block.size();
        std::string line = block.substr(pos, eol - pos);
        pos = eol + 2;
        if (line.empty()) continue;
        if (line.compare(0, 2, "\t\t") == 0) line.erase(0, 1); // the comment line
        if (line.find(".byte") != std::string::npos && sig < 4) {
            line = "\t.byte $";
            appendHexByte(line, file[static_cast<std::size_t>(sig)]);
            ++sig;
        }
        out += line + "\n";
    }
}

// The parts outside the program: header, trainer, CHR and the bytes after it. False for a
// part of the program, which the caller writes.
bool outerPart(Workspace &ws, const std::vector<std::uint8_t> &file, const FilePart &p,
               const std::string &name, std::string &out, std::string &chr) {
    switch (p.kind) {
    case FilePart::Kind::Header:
        headerPart(ws, file, out);
        return true;
    case FilePart::Kind::Trainer:
        out += "\n.segment \"TRAINER\"\n";
        dataLines(out, file, p.fileOffset, p.size);
        return true;
    case FilePart::Kind::Chr:
        out += "\n.segment \"CHR\"\n\t.incbin " + ca65String(name + ".chr") + "\n";
        chr.assign(file.begin() + p.fileOffset, file.begin() + p.fileOffset + p.size);
        return true;
    case FilePart::Kind::Extra:
        out += "\n; Bytes after the last page\n.segment \"EXTRA\"\n";
        dataLines(out, file, p.fileOffset, p.size);
        return true;
    case FilePart::Kind::Window:
    case FilePart::Kind::Bank:
        break;
    }
    return false;
}

// The one-window source: the listing's window, the pages outside it as data, and the rest of
// the file, all in <name>.s.
class WindowWriter : public SpanWriter {
  public:
    WindowWriter(Workspace &ws, const SourceModel &m,
                 const std::map<std::int32_t, std::string> &names)
        : SpanWriter(ws, m, m.file, names), model_(m) {}

    SourceTexts run(const std::string &name);

  protected:
    std::string plainName(std::int32_t t) const override { return prefix_ + hex(t, 4); }

  private:
    const SourceModel &model_;
};

SourceTexts WindowWriter::run(const std::string &name) {
    collectLabels();
    SourceTexts t;
    std::string &out = t.source;
    out.reserve(file_.size() * 6);
    out += "; " + name + ".s: ca65 source of the game, written by NES Orvane.\n";
    out += "; Build with \"make\", or: ca65 " + commandWord(name + ".s") + " && ld65 -C " +
           commandWord(name + ".cfg") + " -o " + commandWord(name + ".nes") + " " +
           commandWord(name + ".o") + "\n";
    out += "; Every byte of the game file is here or in " + name +
           ".chr: the linked file is the whole game.\n\n";
    registers(out);
    equates(out, "; Targets outside the program window (RAM, registers, other pages)\n");
    for (const FilePart &p : model_.parts) {
        if (outerPart(ws_, file_, p, name, out, t.chr)) continue;
        if (p.kind == FilePart::Kind::Window) {
            // Absolute code: a branch from one window part into another has a known distance.
            out += "\n.segment \"PRG" + hex(p.bank, 2) + "\"\n\t.org $" + hex(p.cpu, 4) + "\n";
            body(out, p.cpu, p.cpu + static_cast<std::int32_t>(p.size), p.fileOffset);
        } else {
            out += "\n; PRG page " + std::to_string(p.bank) +
                   ", outside the window the listing shows\n.segment \"PRG" + hex(p.bank, 2) +
                   "\"\n";
            dataBytes(out, p.fileOffset, p.size);
        }
    }
    t.instructionBytes = instructionBytes();
    return t;
}

// One PRG bank of the whole-ROM export as a ca65 module of its own: a target in another bank
// (or window) is an equate in this file, under that bank's label name where the analysis
// knows the bank, so every file defines each name it uses and needs no imports.
class BankWriter : public SpanWriter {
  public:
    // names: what the bank's view shows of the label files' names (viewNames).
    BankWriter(Workspace &ws, const CodeSpan &s, const WholeRomAnalysis &a, std::int32_t bank,
               const std::map<std::int32_t, std::string> &names)
        : SpanWriter(ws, s, a.file, names), a_(a), bank_(bank) {}

    std::string run(const std::string &name, const std::string &fileName, const FilePart &p);

  protected:
    std::string plainName(std::int32_t t) const override {
        const std::int32_t bank = a_.targetBank(bank_, t);
        return bank < 0 ? prefix_ + hex(t, 4) : a_.layout.labelName(prefix_, bank, t);
    }

  private:
    const WholeRomAnalysis &a_;
    const std::int32_t bank_;
};

std::string BankWriter::run(const std::string &name, const std::string &fileName,
                            const FilePart &p) {
    collectLabels();
    const std::int32_t last = p.cpu + static_cast<std::int32_t>(p.size);
    std::string out;
    out.reserve(static_cast<std::size_t>(p.size) * 6);
    out += "; " + fileName + ": PRG bank " + std::to_string(bank_) + " of " + name + " at $" +
           hex(p.cpu, 4) + "-$" + hex(last - 1, 4) + ", written by NES Orvane.\n";
    out += "; A ca65 module of its own: what it names in other banks is defined below.\n\n";
    registers(out);
    equates(out, "; Targets outside this bank (RAM, registers, other banks)\n");
    out += ".segment \"" + segmentName(p) + "\"\n\t.org $" + hex(p.cpu, 4) + "\n";
    body(out, p.cpu, last, p.fileOffset);
    return out;
}

} // namespace

std::string bankFileName(const std::string &name, const BankLayout &layout, std::int32_t bank) {
    return name + "_bank" + hex(bank, layout.bankDigits()) + ".s";
}

SourceTexts writeSourceTexts(Workspace &ws, const SourceModel &m,
                             const std::map<std::int32_t, std::string> &names,
                             const std::string &name) {
    WindowWriter w(ws, m, names);
    SourceTexts t = w.run(name);
    t.config = ld65Config(m.parts, name);
    t.recipe = cc65Recipe(name, {name}, !t.chr.empty());
    t.makefile = makefileText(t.recipe);
    return t;
}

SourceTexts writeBankedTexts(Workspace &ws, const WholeRomAnalysis &a, const BankedModel &m,
                             const std::string &name, const BankedNames &given) {
    SourceTexts t;
    std::string &out = t.source;
    out += "; " + name +
           ".s: the iNES header of the game and what follows its PRG, written by "
           "NES Orvane.\n";
    out += "; The PRG banks are in " + name +
           "_bankNN.s, one ca65 module each; build with \"make\".\n";
    out += "; Every byte of the game file is in these sources or in " + name +
           ".chr: the linked file is the whole game.\n\n";
    std::vector<std::string> modules{name};
    std::size_t bank = 0;
    for (const FilePart &p : m.parts) {
        if (outerPart(ws, a.file, p, name, out, t.chr)) continue;
        if (bank >= m.banks.size() || bank >= a.banks.size()) break;
        const std::string file = bankFileName(name, a.layout, a.banks[bank].bank);
        OutsideFacts shown;
        viewNames(a, given, a.banks[bank].bank, shown);
        BankWriter w(ws, m.banks[bank], a, a.banks[bank].bank, shown.names);
        t.modules.emplace_back(file, w.run(name, file, p));
        t.instructionBytes += w.instructionBytes();
        modules.push_back(file.substr(0, file.size() - 2));
        ++bank;
    }
    t.config = ld65Config(m.parts, name);
    t.recipe = cc65Recipe(name, modules, !t.chr.empty());
    t.makefile = makefileText(t.recipe);
    return t;
}

} // namespace orvane
