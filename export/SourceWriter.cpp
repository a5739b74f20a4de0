#include "export/SourceWriter.h"

#include "core/Crc32.h"
#include "core/Hex.h"
#include "engine/Disassembly.h"
#include "engine/OpcodeTable.h"
#include "engine/Registers.h"
#include "export/AsmSyntax.h"
#include "export/BuildRecipe.h"
#include "export/SourceLayout.h"

#include <algorithm>
#include <map>
#include <set>

namespace orvane {

namespace {

// Hex digits as names and file names carry them.
std::string digits(std::int32_t v, int width) {
    return retHexLong(v, width);
}

// A whole-line comment.
std::string note(const AsmSyntax &syn, const std::string &text) {
    return syn.commentSymbol() + " " + text + "\n";
}

// ld65 takes at most this many object files; banks past it are assembled in groups.
constexpr std::size_t kMaxLinkedFiles = 255;
constexpr std::size_t kBanksPerGroup = 64;

bool isFlowEnd(std::uint8_t o) {
    return endsRoute(flowOf(o));
}

// Writes the instructions, data lines, labels and vectors of one span of program bytes. What a
// target is called depends on the source: the listing's window names every address plainly,
// a bank of the whole-ROM export names them by bank.
class SpanWriter {
  public:
    SpanWriter(Workspace &ws, const Options &opt, const AsmSyntax &syn, const CodeSpan &m,
               const std::vector<std::uint8_t> &file,
               const std::map<std::int32_t, std::string> &names)
        : ws_(ws), opt_(opt), syn_(syn), m_(m), file_(file), names_(names),
          prefix_(syn.identifier(opt.labelPrefix)) {}
    virtual ~SpanWriter() = default;
    SpanWriter(const SpanWriter &) = delete;
    SpanWriter &operator=(const SpanWriter &) = delete;

    long long instructionBytes() const { return instructionBytes_; }
    const SourceLayout &layout() const { return layout_; }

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
    void equates(std::string &out, const std::string &title) const;
    /// The span's bytes from first to last (exclusive), which lie at fileOffset in the file, in
    /// the areas of the segment the caller began.
    void body(std::string &out, std::int32_t first, std::int32_t last, std::int64_t fileOffset,
              const std::string &segment);
    void dataBytes(std::string &out, std::int64_t fileOffset, std::int64_t count) const;

    Workspace &ws_;
    const Options &opt_; // the source's settings: the assembler's comment symbol
    const AsmSyntax &syn_;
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
    SourceLayout layout_;
};

// The target of a branch, JSR or JMP absolute at cpu, or -1.
std::int32_t SpanWriter::targetOf(std::int32_t cpu) const {
    const std::uint8_t o = byteAt(cpu);
    const Flow f = flowOf(o);
    if (f == Flow::Branch) return branchTarget(cpu, byteAt(cpu + 1));
    if (hasWordTarget(f)) return wordAt(cpu + 1);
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
        const Options &opt = opt_;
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
    out += note(syn_, "NES registers, named as the NESdev wiki names them");
    for (const NesRegister &r : kNesRegisters) {
        std::string line = syn_.equate(r.name, syn_.hex(r.addr, 4), 10);
        line.pop_back();
        appendRegisterComment(opt_.commSymb, r.addr, line);
        out += line + "\n";
    }
    out += "\n";
}

void SpanWriter::equates(std::string &out, const std::string &title) const {
    if (!outside_.empty()) {
        out += note(syn_, title);
        for (std::int32_t t : outside_)
            out += syn_.equate(addressName(t), syn_.hex(t, 4));
        out += "\n";
    }
    // Names of RAM and registers from label files.
    std::string named;
    for (const auto &[addr, name] : names_) {
        if (addr >= 0x8000 || outside_.count(addr)) continue;
        const NesRegister *r = nesRegister(addr);
        if (r && name == r->name) continue;
        named += syn_.equate(name, syn_.hex(addr, 4));
    }
    if (!named.empty())
        out += note(syn_, "RAM and registers, named by the label files") + named + "\n";
}

void dataLines(const AsmSyntax &syn, std::string &out, const std::vector<std::uint8_t> &file,
               std::int64_t fileOffset, std::int64_t count) {
    const std::string start = syn.bytesLine(), separator = syn.dataSeparator();
    for (std::int64_t i = 0; i < count; i += 8) {
        out += start;
        for (std::int64_t j = i; j < count && j < i + 8; ++j) {
            if (j > i) out += separator;
            syn.appendByte(out, file[static_cast<std::size_t>(fileOffset + j)]);
        }
        out += '\n';
    }
}

void SpanWriter::dataBytes(std::string &out, std::int64_t fileOffset, std::int64_t count) const {
    // Lines of bytes, and a long run of one byte as one reservation.
    std::int64_t from = 0;
    for (std::int64_t i = 0; i < count;) {
        const std::int64_t run = sameByteRun(file_.data() + fileOffset + i, count - i);
        if (run < kFillRunBytes) {
            i += run;
            continue;
        }
        dataLines(syn_, out, file_, fileOffset + from, i - from);
        out += fillLine(syn_, run, file_[static_cast<std::size_t>(fileOffset + i)]);
        i += run;
        from = i;
    }
    dataLines(syn_, out, file_, fileOffset + from, count - from);
}

void SpanWriter::instruction(std::string &out, std::int32_t cpu) {
    const Options &opt = opt_;
    const std::uint8_t o = byteAt(cpu);
    const int n = m_.size[m_.at(cpu)];
    const OpInfo &info = kOpcodes[o];
    const std::uint8_t b1 = n >= 2 ? byteAt(cpu + 1) : 0;
    const std::int32_t w = n == 3 ? wordAt(cpu + 1) : 0;
    if (flowOf(o) == Flow::Break && n == 2) {
        // ca65 has no two-byte BRK: the bytes, and what they hold.
        out += syn_.bytesLine() + syn_.hex(0, 2) + syn_.dataSeparator() + syn_.hex(b1, 2) +
               opt.commSymb + " BRK " + syn_.hex(b1, 2) + "\n";
        innerLabels(out, cpu, n);
        return;
    }
    std::string line = "\t";
    line += info.mnemonic;
    std::string comment;
    // Absolute operands below $0100 keep their two-byte form: ca65 would pick zero page.
    auto absOperand = [&] {
        auto f = w < 0x8000 ? names_.find(w) : names_.end();
        const std::string text = f != names_.end() ? f->second
                                 : nesRegister(w)  ? std::string(nesRegister(w)->name)
                                                   : syn_.hex(w, 4);
        return w < 0x100 ? syn_.forceAbsolute(text) : text;
    };
    // The one-byte operand forms: text before and after the byte.
    struct Shape {
        Mode mode;
        const char *open, *close;
    };
    static const Shape kByteForms[] = {{Mode::Imm, " #", ""},    {Mode::Zp, " ", ""},
                                       {Mode::Zpx, " ", ",X"},   {Mode::Zpy, " ", ",Y"},
                                       {Mode::Izx, " (", ",X)"}, {Mode::Izy, " (", "),Y"}};
    for (const Shape &f : kByteForms) {
        if (f.mode != info.mode) continue;
        // A name replaces the number; the assembler picks zero page for a known value.
        auto named = f.mode == Mode::Imm ? names_.end() : names_.find(b1);
        line += f.open + (named == names_.end() ? syn_.hex(b1, 2) : named->second) + f.close;
    }
    switch (info.mode) {
    case Mode::Acc:
        line += " A";
        break;
    case Mode::Abs:
        if (hasWordTarget(flowOf(o))) {
            line += " " + nameOf(w);
            if (flowOf(o) == Flow::Jump && w == cpu) comment = opt.commSymb + " Wait for interrupt";
        } else {
            line += " " + absOperand();
        }
        break;
    case Mode::Abx:
    case Mode::Aby:
        line += " " + absOperand() + (info.mode == Mode::Abx ? ",X" : ",Y");
        break;
    case Mode::Ind:
        line += " (" + syn_.hex(w, 4) + ")";
        break;
    case Mode::Rel: {
        const std::int32_t t = cpu + 2 + retTrueVal(b1);
        line += " " + nameOf(t);
        comment = opt.commSymb + " " + syn_.hex(t, 4) + " " +
                  retHexIntPosOrNeg(static_cast<std::int16_t>(retTrueVal(b1) + 2), 2);
        if (m_.inWindow(t) && flowOf(byteAt(t)) == Flow::Return) comment += " (Return)";
        break;
    }
    default:
        break;
    }
    if (n == 3 && opt.valCommentCode == 1) appendRegisterComment(opt_.commSymb, w, line);
    out += line + comment + "\n";
    instructionBytes_ += n;
    innerLabels(out, cpu, n);
}

// Labels a branch or jump gives the operand bytes of the instruction at cpu.
void SpanWriter::innerLabels(std::string &out, std::int32_t cpu, int n) const {
    for (int k = 1; k < n; ++k) {
        const std::int32_t inner = cpu + k;
        if (inner_.count(inner)) out += syn_.alias(nameOf(inner), nameOf(cpu), k);
    }
}

void SpanWriter::vectors(std::string &out) {
    const Options &opt = opt_;
    static const char *const kText[3] = {
        " NMI / VBLANK vector: ", " Reset vector: ", " IRQ / BRK vector: "};
    for (int v = 0; v < 3; ++v) {
        const std::int32_t t = wordAt(m_.vectorStart + 2 * v);
        const bool named = m_.inWindow(t);
        std::string line = syn_.addressLine(named ? nameOf(t) : syn_.hex(t, 4));
        if (opt.valCommentCode == 1) {
            line += opt.commSymb + kText[v] + syn_.hex(t, 4);
            if (v == 2 && opt.NoIrqVector == 1) line += " (Not Used)";
        }
        out += line + "\n";
    }
}

void SpanWriter::body(std::string &out, std::int32_t first, std::int32_t last,
                      std::int64_t fileOffset, const std::string &segment) {
    blank_ = true;
    std::set<std::int32_t> named(lineLabels_);
    for (const auto &i : inner_)
        named.insert(i.first);
    for (const auto &n : names_)
        named.insert(n.first);
    const std::vector<LayoutArea> &areas = layout_[segment] =
        planAreas(m_, first, last, segment, named);
    std::size_t area = 0;
    std::int32_t cpu = first;
    while (cpu < last) {
        // The end of an area's source: its padding is ld65's fill, the next area its own
        // segment.
        const std::int32_t areaEnd =
            area < areas.size() ? areas[area].cpu + areas[area].content : last;
        if (cpu == areaEnd && area < areas.size()) {
            cpu = areas[area].cpu + areas[area].size;
            if (++area < areas.size()) {
                out += (blank_ ? "" : "\n") + syn_.segment(areas[area].name) +
                       syn_.origin(areas[area].cpu);
                blank_ = true;
            }
            continue;
        }
        const std::size_t k = m_.at(cpu);
        if (lineLabels_.count(cpu)) {
            const bool branchOnly = m_.labelMap[k] == LabelKind::Branch;
            if (!blank_ && !branchOnly) out += "\n";
            out += syn_.label(nameOf(cpu));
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
        // Data lines, up to an instruction, a label, the vectors or the end of the area.
        std::int32_t stop = cpu + 1;
        while (stop < areaEnd && m_.role[m_.at(stop)] == ByteRole::Data && !lineBreakBefore(stop))
            ++stop;
        dataBytes(out, fileOffset + (cpu - first), stop - cpu);
        cpu = stop;
    }
}

// The header block: the file's 16 bytes, with the comments the listing's header block gives
// them.
void headerPart(Workspace &ws, const Options &opt, const AsmSyntax &syn,
                const std::vector<std::uint8_t> &file, std::string &out) {
    const std::array<std::string, 16> comments = headerByteComments(ws);
    out += syn.segment("HEADER");
    if (opt.valCommentHeader == 1) out += opt.commSymb + " Begin header\n";
    for (std::size_t b = 0; b < 16; ++b) {
        out += syn.bytesLine();
        syn.appendByte(out, file[b]);
        if (opt.valCommentHeader != 0 && !comments[b].empty()) out += opt.commSymb + comments[b];
        out += "\n";
    }
}

// The parts outside the program: header, trainer, CHR and the bytes after it. False for a
// part of the program, which the caller writes.
bool outerPart(Workspace &ws, const Options &opt, const AsmSyntax &syn,
               const std::vector<std::uint8_t> &file, const FilePart &p, const std::string &name,
               std::string &out, std::string &chr) {
    switch (p.kind) {
    case FilePart::Kind::Header:
        headerPart(ws, opt, syn, file, out);
        return true;
    case FilePart::Kind::Trainer:
        out += "\n" + syn.segment("TRAINER");
        dataLines(syn, out, file, p.fileOffset, p.size);
        return true;
    case FilePart::Kind::Chr:
        out += "\n" + syn.segment("CHR") + syn.includeBinary(name + ".chr");
        chr.assign(file.begin() + p.fileOffset, file.begin() + p.fileOffset + p.size);
        return true;
    case FilePart::Kind::Extra:
        out += "\n" + note(syn, "Bytes after the last page") + syn.segment("EXTRA");
        dataLines(syn, out, file, p.fileOffset, p.size);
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
    WindowWriter(Workspace &ws, const Options &opt, const AsmSyntax &syn, const SourceModel &m,
                 const std::map<std::int32_t, std::string> &names)
        : SpanWriter(ws, opt, syn, m, m.file, names), model_(m) {}

    SourceTexts run(const std::string &name);

  protected:
    std::string plainName(std::int32_t t) const override { return prefix_ + digits(t, 4); }

  private:
    const SourceModel &model_;
};

SourceTexts WindowWriter::run(const std::string &name) {
    collectLabels();
    SourceTexts t;
    std::string &out = t.source;
    out.reserve(file_.size() * 6);
    out += note(syn_,
                name + ".s: " + syn_.assembler() + " source of the game, written by NES Orvane.");
    out += syn_.buildHint(name);
    out += note(syn_, "Every byte of the game file is here or in " + name +
                          ".chr: the linked file is the whole game.") +
           "\n";
    registers(out);
    equates(out, "Targets outside the program window (RAM, registers, other pages)");
    for (const FilePart &p : model_.parts) {
        if (outerPart(ws_, opt_, syn_, file_, p, name, out, t.chr)) continue;
        if (p.kind == FilePart::Kind::Window) {
            // Absolute code: a branch from one window part into another has a known distance.
            out += "\n" + syn_.segment(segmentName(p)) + syn_.origin(p.cpu);
            body(out, p.cpu, p.cpu + static_cast<std::int32_t>(p.size), p.fileOffset,
                 segmentName(p));
        } else {
            out += "\n" +
                   note(syn_, "PRG page " + std::to_string(p.bank) +
                                  ", outside the window the listing shows") +
                   syn_.segment(segmentName(p));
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
    BankWriter(Workspace &ws, const Options &opt, const AsmSyntax &syn, const CodeSpan &s,
               const WholeRomAnalysis &a, std::int32_t bank,
               const std::map<std::int32_t, std::string> &names)
        : SpanWriter(ws, opt, syn, s, a.file, names), a_(a), bank_(bank) {}

    /// group: the file that includes this bank's source, "" when the bank is a module of its own.
    std::string run(const std::string &name, const std::string &fileName, const FilePart &p,
                    const std::string &group);

  protected:
    std::string plainName(std::int32_t t) const override {
        const std::int32_t bank = a_.targetBank(bank_, t);
        return bank < 0 ? prefix_ + digits(t, 4) : a_.layout.labelName(prefix_, bank, t);
    }

  private:
    const WholeRomAnalysis &a_;
    const std::int32_t bank_;
};

std::string BankWriter::run(const std::string &name, const std::string &fileName, const FilePart &p,
                            const std::string &group) {
    collectLabels();
    const std::int32_t last = p.cpu + static_cast<std::int32_t>(p.size);
    std::string out;
    out.reserve(static_cast<std::size_t>(p.size) * 6);
    out += note(syn_, fileName + ": PRG bank " + std::to_string(bank_) + " of " + name + " at " +
                          syn_.hex(p.cpu, 4) + "-" + syn_.hex(last - 1, 4) +
                          ", written by NES Orvane.");
    if (group.empty())
        out += note(syn_, "A " + syn_.assembler() +
                              " module of its own: what it names in other banks is defined below.");
    else
        out += note(syn_, "Assembled by " + group +
                              " in a scope of its own: what it names in other banks is defined "
                              "below.");
    out += "\n";
    registers(out);
    equates(out, "Targets outside this bank (RAM, registers, other banks)");
    out += syn_.segment(segmentName(p)) + syn_.origin(p.cpu);
    body(out, p.cpu, last, p.fileOffset, segmentName(p));
    return out;
}

} // namespace

std::string bankFileName(const std::string &name, const BankLayout &layout, std::int32_t bank) {
    return name + "_bank" + digits(bank, layout.bankDigits()) + ".s";
}

SourceTexts writeSourceTexts(Workspace &ws, const Options &opt, const SourceModel &m,
                             const std::map<std::int32_t, std::string> &names,
                             const std::string &name, const AsmSyntax &syn) {
    WindowWriter w(ws, opt, syn, m, names);
    SourceTexts t = w.run(name);
    t.layout = w.layout();
    t.config = ld65Config(m.parts, name, t.layout);
    t.recipe = cc65Recipe(name, {name}, !t.chr.empty());
    const OriginalGame original{ws.txtInPathAndFln, crc32Of(m.file)};
    t.makefile = makefileText(t.recipe, &original);
    return t;
}

SourceTexts writeBankedTexts(Workspace &ws, const Options &opt, const WholeRomAnalysis &a,
                             const BankedModel &m, const std::string &name,
                             const BankedNames &given, const AsmSyntax &syn) {
    SourceTexts t;
    const std::size_t banks = std::min(m.banks.size(), a.banks.size());
    // ld65 links at most 255 files: past that, groups of banks are assembled as one module,
    // each bank's source included in a scope of its own.
    const bool grouped = banks + 1 > kMaxLinkedFiles;
    auto groupOf = [&](std::size_t bank) {
        const std::size_t first = bank - bank % kBanksPerGroup;
        const std::size_t last = std::min(first + kBanksPerGroup, banks) - 1;
        const int width = a.layout.bankDigits();
        return name + "_banks" + orvane::digits(a.banks[first].bank, width) + "-" +
               orvane::digits(a.banks[last].bank, width) + ".s";
    };
    std::string &out = t.source;
    out += note(syn, name + ".s: the iNES header of the game and what follows its PRG, written "
                            "by NES Orvane.");
    if (grouped)
        out += note(syn, "The PRG banks are in " + name + "_bankNN.s, assembled in groups by " +
                             name + "_banksNN-NN.s; build with \"make\".");
    else
        out += note(syn, "The PRG banks are in " + name + "_bankNN.s, one " + syn.assembler() +
                             " module each; build with \"make\".");
    out += note(syn, "Every byte of the game file is in these sources or in " + name +
                         ".chr: the linked file is the whole game.") +
           "\n";
    std::vector<std::string> modules{name}, included;
    std::vector<std::pair<std::string, std::string>> groups;
    std::size_t bank = 0;
    for (const FilePart &p : m.parts) {
        if (outerPart(ws, opt, syn, a.file, p, name, out, t.chr)) continue;
        if (bank >= banks) break;
        const std::int32_t number = a.banks[bank].bank;
        const std::string file = bankFileName(name, a.layout, number);
        const std::string group = grouped ? groupOf(bank) : std::string();
        OutsideFacts shown;
        viewNames(a, given, number, shown);
        BankWriter w(ws, opt, syn, m.banks[bank], a, number, shown.names);
        t.modules.emplace_back(file, w.run(name, file, p, group));
        t.instructionBytes += w.instructionBytes();
        t.layout.insert(w.layout().begin(), w.layout().end());
        if (grouped) {
            if (groups.empty() || groups.back().first != group) {
                groups.emplace_back(
                    group, note(syn, group + ": PRG banks of " + name +
                                         ", each in a scope of its own, written by NES Orvane.") +
                               note(syn, "ld65 links at most " + std::to_string(kMaxLinkedFiles) +
                                             " files, so the banks are assembled in groups."));
                modules.push_back(group.substr(0, group.size() - 2));
            }
            groups.back().second +=
                "\n" + syn.scopeBegin("bank_" + digits(number, a.layout.bankDigits())) +
                syn.includeSource(file) + syn.scopeEnd();
            included.push_back(file);
        } else {
            modules.push_back(file.substr(0, file.size() - 2));
        }
        ++bank;
    }
    for (auto &g : groups)
        t.modules.push_back(std::move(g));
    t.config = ld65Config(m.parts, name, t.layout);
    t.recipe = cc65Recipe(name, modules, !t.chr.empty(), included);
    const OriginalGame original{ws.txtInPathAndFln, crc32Of(a.file)};
    t.makefile = makefileText(t.recipe, &original);
    return t;
}

} // namespace orvane
