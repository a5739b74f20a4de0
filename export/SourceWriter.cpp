#include "export/SourceWriter.h"

#include "core/BankLayout.h"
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
#include <memory>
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

// The registers of the mappers whose writes the source names, from the NESdev wiki's pages of
// MMC1 and MMC3. A write anywhere in $8000-$FFFF reaches one of them; the address the
// program uses is kept, and a name other than the register's first address says which.
struct MapperRegisterSet {
    const char *board; // the bank table's name of the mapper
    bool oddEven;      // A0 picks one of two registers in each 8 KB range (MMC3)
    const char *names[8];
    const char *titles[8];
};

const MapperRegisterSet kMapperRegisters[] = {
    {"MMC1",
     false,
     {"MMC1_CONTROL", "MMC1_CHR_BANK0", "MMC1_CHR_BANK1", "MMC1_PRG_BANK"},
     {"Control (internal, $8000-$9FFF)", "CHR bank 0 (internal, $A000-$BFFF)",
      "CHR bank 1 (internal, $C000-$DFFF)", "PRG bank (internal, $E000-$FFFF)"}},
    {"MMC3",
     true,
     {"MMC3_BANK_SELECT", "MMC3_BANK_DATA", "MMC3_MIRRORING", "MMC3_PRG_RAM_PROTECT",
      "MMC3_IRQ_LATCH", "MMC3_IRQ_RELOAD", "MMC3_IRQ_DISABLE", "MMC3_IRQ_ENABLE"},
     {"Bank select ($8000-$9FFE, even)", "Bank data ($8001-$9FFF, odd)",
      "Mirroring ($A000-$BFFE, even)", "PRG RAM protect ($A001-$BFFF, odd)",
      "IRQ latch ($C000-$DFFE, even)", "IRQ reload ($C001-$DFFF, odd)",
      "IRQ disable ($E000-$FFFE, even)", "IRQ enable ($E001-$FFFF, odd)"}},
};

const MapperRegisterSet *mapperRegisters(int mapper) {
    const std::string board = mapperBanks(mapper).name;
    for (const MapperRegisterSet &r : kMapperRegisters)
        if (board == r.board) return &r;
    return nullptr;
}

// The instruction at opcode o writes its absolute operand (a store, or a read-modify-write).
bool writesOperand(std::uint8_t o) {
    const OpInfo &info = kOpcodes[o];
    if (info.mode != Mode::Abs && info.mode != Mode::Abx && info.mode != Mode::Aby) return false;
    static const std::set<std::string> kWrites{"STA", "STX", "STY", "INC", "DEC",
                                               "ASL", "LSR", "ROL", "ROR"};
    return kWrites.count(info.mnemonic) != 0;
}

// A data reference this close past a labelled one in the same data run is written from that
// label ("Table+1"): the second byte of a word, the next field of a short record.
constexpr std::int32_t kNearLabel = 3;
// Printable runs this long and more, most of them letters, are written as text.
constexpr std::int32_t kShortestText = 6;

// One entry of a table, written from its target's name.
struct Entry {
    EntryForm form;
    std::int32_t target;
    int adjust; // 1 where the table holds the target minus one (the RTS trick)
    int size() const { return form == EntryForm::Address || form == EntryForm::Word ? 2 : 1; }
};

// Writes the instructions, data lines, labels and vectors of one span of program bytes. What a
// target is called depends on the source: the listing's window names every address plainly,
// a bank of the whole-ROM export names them by bank.
class SpanWriter {
  public:
    SpanWriter(Workspace &ws, const Options &opt, const AsmSyntax &syn, const CodeSpan &m,
               const std::vector<std::uint8_t> &file,
               const std::map<std::int32_t, std::string> &names,
               const std::map<std::int32_t, std::string> &comments, int mapper)
        : ws_(ws), opt_(opt), syn_(syn), m_(m), file_(file), names_(names), comments_(comments),
          prefix_(syn.identifier(opt.labelPrefix)), mapperRegs_(mapperRegisters(mapper)) {}
    virtual ~SpanWriter() = default;
    SpanWriter(const SpanWriter &) = delete;
    SpanWriter &operator=(const SpanWriter &) = delete;

    long long instructionBytes() const { return instructionBytes_; }
    const SourceLayout &layout() const { return layout_; }
    /// References into the program written as numbers: instruction operands, and words of
    /// tables the analysis found whose entries could not be written from labels.
    long long rawReferences() const { return rawReferences_; }

    /// Finds every place the span refers to: calls, jumps, branches, data reads, table entries
    /// and pushed return addresses.
    void collectReferences();
    /// Gives the places labels; `extra` are addresses of the span that need one besides (names
    /// other modules take from this one).
    void placeLabels(const std::set<std::int32_t> &extra = {});
    /// Places outside the span the source names (after collectReferences).
    std::set<std::int32_t> outsideTargets() const {
        std::set<std::int32_t> o;
        for (const std::set<std::int32_t> *s : {&wanted_, &dataRefs_})
            for (std::int32_t t : *s)
                if (!m_.inWindow(t)) o.insert(t);
        return o;
    }
    /// The name of a place of the span, once placeLabels has run.
    std::string nameOf(std::int32_t t) const {
        auto i = imported_.find(t);
        if (i != imported_.end()) return i->second;
        auto v = vectorNames_.find(t);
        return v != vectorNames_.end() ? v->second : addressName(t);
    }
    /// Places outside the span a branch reaches: the assembler needs their distance, so they
    /// are equates of this module, never names of another.
    const std::set<std::int32_t> &branchesOut() const { return branchesOut_; }
    /// Every name the span defines itself.
    std::set<std::string> definedNames() const;

  protected:
    /// The name of a target that has neither a given name nor a vector name.
    virtual std::string plainName(std::int32_t t) const = 0;
    /// A data reference to t, outside the span, can be written by name.
    virtual bool namesOutside(std::int32_t t) const {
        (void)t;
        return false;
    }

    std::string addressName(std::int32_t t) const {
        auto f = names_.find(t);
        return f != names_.end() ? f->second : plainName(t);
    }
    void registers(std::string &out) const;
    void equates(std::string &out, const std::string &title) const;
    /// The span's bytes from first to last (exclusive), which lie at fileOffset in the file.
    void body(std::string &out, std::int32_t first, std::int32_t last, std::int64_t fileOffset,
              const std::string &segment);
    /// A run of data bytes of the span with no label inside: lines of bytes, printable runs as
    /// text, and the address on the first line of a block.
    void dataRun(std::string &out, std::int32_t cpu, std::int32_t count, std::int64_t fileOffset);
    void dataBytes(std::string &out, std::int64_t fileOffset, std::int64_t count) const;

    Workspace &ws_;
    const Options &opt_; // the source's settings: the assembler's comment symbol
    const AsmSyntax &syn_;
    const CodeSpan &m_;
    const std::vector<std::uint8_t> &file_;
    const std::map<std::int32_t, std::string> &names_;
    const std::map<std::int32_t, std::string> &comments_;
    const std::string prefix_;
    const MapperRegisterSet *mapperRegs_;          // null: writes into ROM are not named
    std::map<std::int32_t, std::string> imported_; // places of other modules, by their names
    std::set<std::string> exported_;               // names this module gives the others

  private:
    std::uint8_t byteAt(std::int32_t cpu) const { return m_.bytes[m_.at(cpu)]; }
    std::int32_t wordAt(std::int32_t cpu) const { return byteAt(cpu) | byteAt(cpu + 1) << 8; }
    bool isData(std::int32_t cpu) const {
        return m_.inWindow(cpu) && m_.role[m_.at(cpu)] == ByteRole::Data &&
               !(m_.vectorStart >= 0 && cpu >= m_.vectorStart && cpu < m_.vectorStart + 6);
    }
    std::int32_t targetOf(std::int32_t cpu) const;
    std::string mapperRegister(std::int32_t w) const;
    /// A place the source writes by name: a label, a name outside, or "Label+N".
    std::string refName(std::int32_t t) const {
        auto f = folded_.find(t);
        return f == folded_.end() ? nameOf(t) : syn_.offsetName(nameOf(f->second), t - f->second);
    }
    std::string entryText(const Entry &e) const {
        return syn_.offsetName(refName(e.target), -e.adjust);
    }
    void tables();
    void pushed();
    void immediatePointers();
    void vectors(std::string &out);
    void instruction(std::string &out, std::int32_t cpu);
    void entries(std::string &out, std::int32_t &cpu, std::int32_t last);
    void innerLabels(std::string &out, std::int32_t cpu, int n) const;
    void comment(std::string &out, std::int32_t cpu);
    bool lineBreakBefore(std::int32_t cpu) const {
        return cpu == m_.vectorStart || lineLabels_.count(cpu) != 0 || notes_.count(cpu) != 0 ||
               entries_.count(cpu) != 0;
    }

    std::set<std::int32_t> wanted_;               // places that get a name
    std::set<std::int32_t> dataRefs_;             // data places the instructions name
    std::set<std::int32_t> named_;                // instructions whose operand is a name
    std::set<std::int32_t> branchesOut_;          // places outside reached by a branch
    std::map<std::int32_t, std::int32_t> folded_; // data place -> the label it is written from
    std::map<std::int32_t, Entry> entries_;       // table entries written from labels
    std::map<std::int32_t, Entry> pushedBytes_;   // immediate operands of pushed addresses
    std::set<std::int32_t> lineLabels_;           // addresses of the span defined at a line
    std::map<std::int32_t, std::int32_t> inner_;  // label inside an instruction -> its start
    std::set<std::int32_t> outside_;              // targets outside the span
    std::map<std::int32_t, std::string> vectorNames_;
    std::map<std::int32_t, std::string> notes_;      // label-file comments, at line starts
    std::map<std::int32_t, std::string> usedMapper_; // mapper registers written, by address
    bool blank_ = true;
    bool inData_ = false; // the last line written was a data line
    long long instructionBytes_ = 0;
    long long rawReferences_ = 0;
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

std::string SpanWriter::mapperRegister(std::int32_t w) const {
    if (!mapperRegs_ || w < 0x8000 || w > 0xFFFF) return {};
    const int range = (w >> 13) & 3;
    const int k = mapperRegs_->oddEven ? range * 2 + (w & 1) : range;
    const std::int32_t first = 0x8000 + range * 0x2000 + (mapperRegs_->oddEven ? (w & 1) : 0);
    const std::string name = mapperRegs_->names[k];
    return w == first ? name : name + "_" + digits(w, 4);
}

// Entries of the tables whose bytes hold what their targets' names give back.
void SpanWriter::tables() {
    for (const FoundTable &t : m_.tables) {
        const bool split = t.kind == TableKind::Split || t.kind == TableKind::RtsSplit;
        const int adjust = t.kind == TableKind::RtsWords || t.kind == TableKind::RtsSplit;
        const std::int32_t count =
            std::min<std::int32_t>(t.count, static_cast<std::int32_t>(t.targets.size()));
        bool any = false;
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t target = t.targets[static_cast<std::size_t>(i)];
            const std::int32_t v = (target - adjust) & 0xFFFF;
            const std::int32_t lo = t.lo + i * t.stride;
            const std::int32_t hi = split ? t.hi + i * t.stride : lo + 1;
            // An entry whose value wraps past $0000 has no name to be written from: its bytes stay.
            const bool fits = target >= adjust && target <= 0xFFFF && isData(lo) && isData(hi) &&
                              !entries_.count(lo) && !entries_.count(hi) &&
                              byteAt(lo) == (v & 0xFF) && byteAt(hi) == v >> 8 &&
                              (split || hi == lo + 1);
            if (!fits) {
                ++rawReferences_;
                continue;
            }
            any = true;
            wanted_.insert(target);
            if (!split) {
                entries_[lo] = {adjust ? EntryForm::Word : EntryForm::Address, target, adjust};
                continue;
            }
            entries_[lo] = {EntryForm::LowBytes, target, adjust};
            entries_[hi] = {EntryForm::HighBytes, target, adjust};
        }
        if (!any) continue;
        wanted_.insert(t.lo);
        if (split) wanted_.insert(t.hi);
    }
}

// Return addresses pushed as two immediates: each written as a byte of its target's name.
void SpanWriter::pushed() {
    auto immediate = [&](std::int32_t operand) {
        const std::int32_t op = operand - 1;
        return m_.inWindow(op) && m_.inWindow(operand) && m_.role[m_.at(op)] == ByteRole::Start &&
               m_.size[m_.at(op)] == 2 && kOpcodes[byteAt(op)].mode == Mode::Imm;
    };
    for (const PushedAddress &p : m_.pushed) {
        const std::int32_t v = (p.target - 1) & 0xFFFF;
        if (p.target < 1 || p.target > 0xFFFF || !immediate(p.hiOperand) ||
            !immediate(p.loOperand) || byteAt(p.hiOperand) != v >> 8 ||
            byteAt(p.loOperand) != (v & 0xFF))
            continue;
        pushedBytes_[p.hiOperand] = {EntryForm::HighBytes, p.target, 1};
        pushedBytes_[p.loOperand] = {EntryForm::LowBytes, p.target, 1};
        wanted_.insert(p.target);
    }
}

// Addresses the code builds in a zero-page pointer it reads through, and the data they come
// from:
// - LDA #lo / STA ptr and LDA #hi / STA ptr+1 (or ADC #lo and ADC #hi, a table's address
//   added to an offset) in one straight run of code, or the two loaded
//   into registers right before a call (or a jump) to a routine that first stores them into
//   ptr and ptr+1: each immediate is written as a byte of its target's name;
// - LDA lo,X / STA ptr and LDA hi,X / STA ptr+1 (the same index): a table of addresses, words
//   or split low and high bytes, written from its targets' names. It ends at a byte that is
//   not data, at a place something else names, at a value that is no address of the program,
//   and short of the first place its entries lead to past its start.
void SpanWriter::immediatePointers() {
    auto start = [&](std::int32_t cpu) {
        return m_.inWindow(cpu) && m_.role[m_.at(cpu)] == ByteRole::Start;
    };
    auto indirect = [](std::uint8_t o) { return (o & 0x1F) == 0x11 || (o & 0x1F) == 0x01; };
    // Zero-page bytes the code reads through as pointers.
    std::set<std::int32_t> pointers;
    for (std::int32_t cpu = m_.base; cpu < m_.end(); ++cpu)
        if (start(cpu) && m_.size[m_.at(cpu)] == 2 && indirect(byteAt(cpu)))
            pointers.insert(byteAt(cpu + 1));
    if (pointers.empty()) return;
    // Registers (0 A, 1 X, 2 Y) a store at cpu writes from, or -1.
    auto storeReg = [&](std::uint8_t o) {
        const std::string m = kOpcodes[o].mnemonic;
        const Mode mode = kOpcodes[o].mode;
        if (mode != Mode::Zp && mode != Mode::Abs) return -1;
        return m == "STA" ? 0 : m == "STX" ? 1 : m == "STY" ? 2 : -1;
    };
    // Routines that begin by storing two registers into a pointer: the registers, low first.
    // Among their first instructions, stores and loads of other registers may come before.
    std::map<std::int32_t, std::pair<int, int>> setters;
    auto setterOf = [&](std::int32_t r) -> const std::pair<int, int> * {
        auto f = setters.find(r);
        if (f != setters.end()) return f->second.first < 0 ? nullptr : &f->second;
        std::pair<int, int> regs{-1, -1};
        std::map<std::int32_t, int> stored;
        bool kept[3] = {true, true, true}; // the register still holds what the caller put in
        for (std::int32_t a = r, k = 0; k < 6 && start(a); ++k) {
            const std::uint8_t o = byteAt(a);
            const std::string m = kOpcodes[o].mnemonic;
            const int reg = storeReg(o);
            if (reg >= 0) {
                if (kept[reg] && kOpcodes[o].mode == Mode::Zp) stored[byteAt(a + 1)] = reg;
            } else if (m == "LDA" || m == "LDX" || m == "LDY") {
                kept[m == "LDA" ? 0 : m == "LDX" ? 1 : 2] = false;
            } else if (m == "TAY" || m == "TAX") {
                kept[m == "TAX" ? 1 : 2] = false;
            } else if (m != "CLC" && m != "SEC" && m != "CLD") {
                break;
            }
            a += m_.size[m_.at(a)];
        }
        for (const auto &[zp, reg] : stored) {
            auto hi = stored.find(zp + 1);
            if (pointers.count(zp) && hi != stored.end() && hi->second != reg)
                regs = {reg, hi->second};
        }
        setters[r] = regs;
        return regs.first < 0 ? nullptr : &setters[r];
    };
    auto pair = [&](std::int32_t loOperand, std::int32_t hiOperand) {
        const std::int32_t t = byteAt(loOperand) | byteAt(hiOperand) << 8;
        if (t < 0x8000 || (!m_.inWindow(t) && !namesOutside(t))) return;
        if (pushedBytes_.count(loOperand) || pushedBytes_.count(hiOperand)) return;
        pushedBytes_[hiOperand] = {EntryForm::HighBytes, t, 0};
        pushedBytes_[loOperand] = {EntryForm::LowBytes, t, 0};
        wanted_.insert(t);
    };
    struct Load {
        std::int32_t table = -1; // the indexed load's operand; -1 when none
        int index = 0;           // 1 X, 2 Y
        bool stepped = false;    // INX or INY right before it
    };
    std::set<std::int32_t> done;
    auto table = [&](const Load &lo, const Load &hi) {
        if (lo.table < 0 || hi.table < 0 || lo.index != hi.index) return;
        const bool words = hi.table == lo.table + 1 || (hi.table == lo.table && hi.stepped);
        if (!words && hi.table == lo.table) return;
        const std::int32_t first = lo.table, high = words ? lo.table + 1 : hi.table;
        if (!m_.inWindow(first) || !m_.inWindow(high) || !done.insert(first).second) return;
        const std::int32_t stride = words ? 2 : 1;
        const std::int32_t most = words ? 128 : std::min(128, std::abs(high - first));
        auto named = [&](std::int32_t a) {
            return dataRefs_.count(a) || names_.count(a) ||
                   m_.labelMap[m_.at(a)] != LabelKind::None;
        };
        std::int32_t end = m_.end();
        std::vector<std::pair<std::int32_t, std::int32_t>> found; // entry: low byte, target
        for (std::int32_t k = 0; k < most; ++k) {
            const std::int32_t l = first + k * stride, h = words ? l + 1 : high + k;
            if (l >= end || h >= end || !isData(l) || !isData(h) || entries_.count(l) ||
                entries_.count(h) || (k > 0 && (named(l) || named(h))))
                break;
            const std::int32_t t = byteAt(l) | byteAt(h) << 8;
            if (t < 0x8000 || (!m_.inWindow(t) && !namesOutside(t))) break;
            if ((t >= first && t <= std::max(l, h)) || (!words && t >= high && t <= h)) break;
            if (t > first && t < end) end = t;
            if (!words && t > high && t < end) end = t;
            found.emplace_back(l, t);
        }
        // Entries at or past where an entry leads are no entries.
        while (!found.empty() && (found.back().first >= end ||
                                  (!words && high + (found.back().first - first) >= end)))
            found.pop_back();
        for (const auto &[l, t] : found) {
            wanted_.insert(t);
            if (words) {
                entries_[l] = {EntryForm::Address, t, 0};
            } else {
                entries_[l] = {EntryForm::LowBytes, t, 0};
                entries_[high + (l - first)] = {EntryForm::HighBytes, t, 0};
            }
        }
        if (found.empty()) return;
        wanted_.insert(first);
        if (!words) wanted_.insert(high);
    };
    // One straight run at a time: what each register holds as an immediate (its operand's
    // address) or from an indexed load, and which of them went where. A label inside the run
    // does not end it: where another way in brings other values, a pair written from the
    // values of this way still follows more moves than two numbers would.
    std::int32_t held[3] = {-1, -1, -1};
    Load loaded[3];
    std::map<std::int32_t, std::int32_t> stores; // zero-page byte -> immediate operand
    std::map<std::int32_t, Load> copied;         // zero-page byte -> indexed load
    bool stepped = false;
    auto clear = [&]() {
        held[0] = held[1] = held[2] = -1;
        loaded[0] = loaded[1] = loaded[2] = Load{};
        stores.clear();
        copied.clear();
    };
    for (std::int32_t cpu = m_.base; cpu < m_.end(); ++cpu) {
        if (!start(cpu)) {
            clear();
            continue;
        }
        const std::uint8_t o = byteAt(cpu);
        const int n = m_.size[m_.at(cpu)];
        const std::string m = kOpcodes[o].mnemonic;
        const int reg = storeReg(o);
        const bool load = m == "LDA" || m == "LDX" || m == "LDY";
        const int into = m == "LDA" || m == "ADC" ? 0 : m == "LDX" ? 1 : 2;
        const bool wasStepped = stepped;
        stepped = m == "INX" || m == "INY";
        if ((load || m == "ADC") && kOpcodes[o].mode == Mode::Imm) {
            // An offset plus the immediate is the immediate's address moved along.
            held[into] = cpu + 1;
            loaded[into] = Load{};
        } else if (load && (kOpcodes[o].mode == Mode::Abx || kOpcodes[o].mode == Mode::Aby)) {
            held[into] = -1;
            loaded[into] = {wordAt(cpu + 1), kOpcodes[o].mode == Mode::Abx ? 1 : 2, wasStepped};
        } else if (reg >= 0) {
            if (kOpcodes[o].mode == Mode::Zp) {
                const std::int32_t zp = byteAt(cpu + 1);
                copied[zp] = loaded[reg];
                auto below = copied.find(zp - 1), above = copied.find(zp + 1);
                if (pointers.count(zp - 1) && below != copied.end())
                    table(below->second, loaded[reg]);
                if (pointers.count(zp) && above != copied.end()) table(loaded[reg], above->second);
                if (held[reg] >= 0)
                    stores[zp] = held[reg];
                else
                    stores.erase(zp);
                auto lo = stores.find(zp - 1), hi = stores.find(zp + 1);
                if (pointers.count(zp - 1) && lo != stores.end() && held[reg] >= 0)
                    pair(lo->second, held[reg]);
                if (pointers.count(zp) && hi != stores.end() && held[reg] >= 0)
                    pair(held[reg], hi->second);
            }
        } else if (m == "JSR" || (m == "JMP" && kOpcodes[o].mode == Mode::Abs)) {
            if (const auto *regs = setterOf(wordAt(cpu + 1)))
                if (held[regs->first] >= 0 && held[regs->second] >= 0)
                    pair(held[regs->first], held[regs->second]);
            clear();
        } else if (m == "TAX" || m == "TAY") {
            held[m == "TAX" ? 1 : 2] = held[0];
            loaded[m == "TAX" ? 1 : 2] = loaded[0];
        } else if (m == "TXA" || m == "TYA") {
            held[0] = held[m == "TXA" ? 1 : 2];
            loaded[0] = loaded[m == "TXA" ? 1 : 2];
        } else if (flowOf(o) != Flow::Next) {
            clear();
        } else if (m != "NOP" && m != "CLC" && m != "SEC" && m != "CLD" && m != "SEI" &&
                   m != "CLI" && m != "PHA" && m != "PHP" && m != "BIT" && m != "CMP" &&
                   m != "CPX" && m != "CPY" && m != "STA" && m != "STX" && m != "STY") {
            // Anything else may change a register: forget what it held.
            held[0] = held[1] = held[2] = -1;
            loaded[0] = loaded[1] = loaded[2] = Load{};
        }
        cpu += n - 1;
    }
}

void SpanWriter::collectReferences() {
    for (std::int32_t cpu = m_.base; cpu < m_.end(); ++cpu) {
        const std::size_t k = m_.at(cpu);
        const LabelKind l = m_.labelMap[k];
        if (l == LabelKind::Jump || (l == LabelKind::Branch && m_.labelsOnBranches))
            wanted_.insert(cpu);
        if (m_.role[k] != ByteRole::Start) continue;
        const std::int32_t t = targetOf(cpu);
        if (t >= 0) {
            wanted_.insert(t);
            if (flowOf(byteAt(cpu)) == Flow::Branch && !m_.inWindow(t)) branchesOut_.insert(t);
            continue;
        }
        // Data read or written through an absolute operand, and the pointer of JMP (ind).
        const std::uint8_t o = byteAt(cpu);
        const Mode mode = kOpcodes[o].mode;
        if (m_.size[k] != 3 ||
            (mode != Mode::Abs && mode != Mode::Abx && mode != Mode::Aby && mode != Mode::Ind))
            continue;
        const std::int32_t w = wordAt(cpu + 1);
        if (w < 0x8000) continue;
        if (writesOperand(o) && !mapperRegister(w).empty()) {
            usedMapper_[w] = mapperRegister(w);
            continue;
        }
        if (!m_.inWindow(w) && !namesOutside(w)) {
            ++rawReferences_;
            continue;
        }
        named_.insert(cpu);
        dataRefs_.insert(w);
    }
    for (const auto &[at, text] : comments_)
        if (m_.inWindow(at))
            notes_[m_.startOf(at)] += (notes_.count(m_.startOf(at)) ? "\n" : "") + text;
    tables();
    pushed();
    immediatePointers();
    if (m_.vectorStart >= 0) {
        // The vector table points at its routines by name, as the listing names them.
        const Options &opt = opt_;
        const std::pair<std::int32_t, const char *> vecs[3] = {
            {m_.vectorStart + 4, "vIRQ"}, {m_.vectorStart, "vNMI"}, {m_.vectorStart + 2, "vRST"}};
        for (auto [at, label] : vecs) {
            const std::int32_t t = wordAt(at);
            if (!m_.inWindow(t)) continue;
            const bool unused = at == m_.vectorStart + 4 && opt.NoIrqVector == 1;
            if (opt.valVectorsAsLabels == 1 && !unused && !wanted_.count(t) &&
                m_.role[m_.at(t)] != ByteRole::Operand && !names_.count(t))
                vectorNames_[t] = prefix_ + label; // later entries win: Reset over NMI over IRQ
        }
        // Every vector is written by name, the unused IRQ one too.
        for (auto [at, label] : vecs) {
            (void)label;
            const std::int32_t t = wordAt(at);
            if (m_.inWindow(t)) wanted_.insert(t);
        }
    }
}

void SpanWriter::placeLabels(const std::set<std::int32_t> &extra) {
    wanted_.insert(extra.begin(), extra.end());
    // A data place just past a labelled one, with only data between, is written from that
    // label unless something else wants a label of its own there.
    std::int32_t last = -1; // the last data place that got a label
    for (std::int32_t t : dataRefs_) {
        if (wanted_.count(t) || names_.count(t) || !isData(t)) {
            if (m_.inWindow(t) || namesOutside(t)) wanted_.insert(t);
            if (isData(t)) last = t;
            continue;
        }
        bool near = last >= 0 && t - last <= kNearLabel;
        for (std::int32_t c = last + 1; near && c < t; ++c)
            near = isData(c) && !wanted_.count(c) && !names_.count(c);
        if (near) {
            folded_[t] = last;
            continue;
        }
        wanted_.insert(t);
        last = t;
    }
    for (std::int32_t t : wanted_) {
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
    // An address whose second byte is a place of its own is written as its bytes, so that
    // place gets its line.
    for (std::int32_t t : lineLabels_) {
        const auto e = entries_.find(t - 1);
        if (e != entries_.end() && e->second.size() == 2) {
            entries_.erase(e);
            ++rawReferences_;
        }
    }
}

std::set<std::string> SpanWriter::definedNames() const {
    std::set<std::string> d;
    for (std::int32_t t : lineLabels_) {
        // The second byte of an address written from a label gets no line of its own.
        const auto e = entries_.find(t - 1);
        if (e != entries_.end() &&
            (e->second.form == EntryForm::Address || e->second.form == EntryForm::Word))
            continue;
        d.insert(nameOf(t));
    }
    for (const auto &entry : inner_)
        d.insert(nameOf(entry.first));
    for (const auto &[addr, name] : names_)
        if (addr < 0x8000) d.insert(name);
    return d;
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
    if (usedMapper_.empty()) return;
    out += note(syn_, std::string("Mapper registers (") + mapperRegs_->board +
                          ") the program writes, named as the NESdev wiki names them");
    std::size_t width = 0;
    for (const auto &entry : usedMapper_)
        width = std::max(width, entry.second.size());
    for (const auto &[addr, name] : usedMapper_) {
        std::string line = syn_.equate(name, syn_.hex(addr, 4), width);
        line.pop_back();
        const int range = (addr >> 13) & 3;
        const int k = mapperRegs_->oddEven ? range * 2 + (addr & 1) : range;
        out += line + opt_.commSymb + " " + mapperRegs_->titles[k] + "\n";
    }
    out += "\n";
}

void SpanWriter::equates(std::string &out, const std::string &title) const {
    std::string given;
    for (std::int32_t t : outside_)
        if (!imported_.count(t)) given += syn_.equate(addressName(t), syn_.hex(t, 4));
    if (!given.empty()) out += note(syn_, title) + given + "\n";
    if (!exported_.empty() || !imported_.empty()) {
        out += note(syn_, "Names shared with the other banks");
        for (const std::string &n : exported_)
            out += syn_.exportName(n);
        std::set<std::string> taken;
        for (const auto &entry : imported_)
            if (taken.insert(entry.second).second) out += syn_.importName(entry.second);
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

// Printable bytes read as text: a word of four letters or more, each word in one case (or
// capitalised), vowels among the letters, few signs and none of the rare ones, a space or a
// lower-case letter, no letter three times in a row and no run of the alphabet. Tile numbers
// and tables of small values that happen to be printable seldom look like that.
bool looksLikeText(const std::uint8_t *p, std::int64_t n) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    std::int64_t letters = 0, vowels = 0, signs = 0, longest = 0, lowerCase = 0, spaces = 0;
    std::int64_t wordStart = -1, lowers = 0, uppers = 0, ascending = 0;
    bool shaped = true;
    for (std::int64_t k = 0; k <= n && shaped; ++k) {
        const char c = k < n ? static_cast<char>(p[k]) : ' ';
        if (letter(c)) {
            if (wordStart < 0) wordStart = k, lowers = uppers = 0, ascending = 0;
            ++letters;
            (upper(c) ? uppers : lowers) += 1;
            lowerCase += !upper(c);
            vowels += std::string("aeiouyAEIOUY").find(c) != std::string::npos;
            if (k >= 2 && p[k - 1] == p[k] && p[k - 2] == p[k]) shaped = false;
            ascending = k > wordStart && p[k] == p[k - 1] + 1 ? ascending + 1 : 0;
            if (ascending >= 3) shaped = false;
            continue;
        }
        if (wordStart >= 0) {
            // A word is all lower case, all upper case, or lower case after a capital.
            const bool capital = upper(static_cast<char>(p[wordStart])) && uppers == 1;
            shaped = lowers == 0 || uppers == 0 || capital;
            longest = std::max(longest, k - wordStart);
            wordStart = -1;
        }
        if (k == n) break;
        if (std::string("@`\\[]^_{|}~#$%*<>").find(c) != std::string::npos) shaped = false;
        spaces += c == ' ';
        if (c != ' ' && !(c >= '0' && c <= '9')) ++signs;
    }
    return shaped && longest >= 4 && (spaces > 0 || lowerCase > 0) && letters * 3 >= n * 2 &&
           vowels * 5 >= letters && signs * 5 <= n;
}

// Where the printable run starting at byte i of the count bytes at p ends (i when there is
// none long enough to be text).
std::int64_t textRunEnd(const AsmSyntax &syn, const std::uint8_t *p, std::int64_t i,
                        std::int64_t count) {
    std::int64_t e = i;
    while (e < count && syn.takesInString(p[e]))
        ++e;
    return e - i >= kShortestText && looksLikeText(p + i, e - i) ? e : i;
}

void SpanWriter::dataRun(std::string &out, std::int32_t cpu, std::int32_t count,
                         std::int64_t fileOffset) {
    const std::string start = syn_.bytesLine(), separator = syn_.dataSeparator();
    const std::uint8_t *p = file_.data() + fileOffset;
    std::int64_t i = 0;
    auto fillRun = [&](std::int64_t at) {
        const std::int64_t run = sameByteRun(p + at, count - at);
        return run >= kFillRunBytes ? run : 0;
    };
    while (i < count) {
        if (const std::int64_t run = fillRun(i)) {
            // A long run of one byte: one reservation.
            std::string line = fillLine(syn_, run, p[i]);
            line.pop_back();
            if (!inData_)
                line += opt_.commSymb + " " + syn_.hex(cpu + static_cast<std::int32_t>(i), 4);
            inData_ = true;
            out += line + '\n';
            i += run;
            continue;
        }
        std::string line = start;
        const std::int64_t text = textRunEnd(syn_, p, i, count);
        std::int64_t next = i;
        if (text > i) {
            next = std::min<std::int64_t>(text, i + 64);
            line += syn_.string(std::string(p + i, p + next));
        } else {
            // Bytes up to eight to a line, up to where text begins.
            while (next < count && next < i + 8 &&
                   (next == i || (textRunEnd(syn_, p, next, count) == next && !fillRun(next)))) {
                if (next > i) line += separator;
                syn_.appendByte(line, p[next]);
                ++next;
            }
        }
        if (!inData_) line += opt_.commSymb + " " + syn_.hex(cpu + static_cast<std::int32_t>(i), 4);
        inData_ = true;
        out += line + '\n';
        i = next;
    }
}

// A line of table entries of one form, from cpu on while they follow each other.
void SpanWriter::entries(std::string &out, std::int32_t &cpu, std::int32_t last) {
    const Entry first = entries_.at(cpu);
    const std::int32_t from = cpu;
    std::string line = syn_.entriesLine(first.form);
    const int perLine = first.size() == 2 ? 4 : 8;
    for (int n = 0; n < perLine && cpu < last; ++n) {
        auto e = entries_.find(cpu);
        if (e == entries_.end() || e->second.form != first.form ||
            (n > 0 && (cpu == m_.vectorStart || lineLabels_.count(cpu) || notes_.count(cpu))))
            break;
        if (n > 0) line += syn_.dataSeparator();
        line += entryText(e->second);
        cpu += e->second.size();
    }
    if (!inData_) line += opt_.commSymb + " " + syn_.hex(from, 4);
    inData_ = true;
    out += line + "\n";
}

void SpanWriter::instruction(std::string &out, std::int32_t cpu) {
    const Options &opt = opt_;
    const std::uint8_t o = byteAt(cpu);
    const int n = m_.size[m_.at(cpu)];
    const OpInfo &info = kOpcodes[o];
    const std::uint8_t b1 = n >= 2 ? byteAt(cpu + 1) : 0;
    const std::int32_t w = n == 3 ? wordAt(cpu + 1) : 0;
    inData_ = false;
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
    const NesRegister *reg = n == 3 ? nesRegister(w) : nullptr;
    bool renamedRegister = false;
    // Absolute operands below $0100 keep their two-byte form: ca65 would pick zero page.
    auto absOperand = [&] {
        if (named_.count(cpu)) return refName(w);
        if (writesOperand(o) && !mapperRegister(w).empty()) return mapperRegister(w);
        auto f = w < 0x8000 ? names_.find(w) : names_.end();
        renamedRegister = reg && f != names_.end() && f->second != reg->name;
        const std::string text = f != names_.end() ? f->second
                                 : reg             ? std::string(reg->name)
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
        auto pushedByte = f.mode == Mode::Imm ? pushedBytes_.find(cpu + 1) : pushedBytes_.end();
        if (pushedByte != pushedBytes_.end()) {
            const Entry &e = pushedByte->second;
            const std::string value = entryText(e);
            line += f.open +
                    (e.form == EntryForm::HighBytes ? syn_.highByte(value) : syn_.lowByte(value)) +
                    f.close;
            continue;
        }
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
            reg = nullptr;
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
        line += " (" + (named_.count(cpu) ? refName(w) : syn_.hex(w, 4)) + ")";
        break;
    case Mode::Rel:
        line += " " + nameOf(cpu + 2 + retTrueVal(b1));
        break;
    default:
        break;
    }
    // The register's comment, where the operand names the register; its own name where a
    // label file named it otherwise.
    if (reg && opt.valCommentCode == 1 && comment.empty()) {
        if (renamedRegister)
            line += opt.commSymb + " " + reg->name;
        else
            appendRegisterComment(opt_.commSymb, w, line);
    }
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
        if (v > 0 && lineLabels_.count(m_.vectorStart + 2 * v))
            out += syn_.label(nameOf(m_.vectorStart + 2 * v));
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

// Label-file comments of the place at cpu, one line each.
void SpanWriter::comment(std::string &out, std::int32_t cpu) {
    const std::string &text = notes_.at(cpu);
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        out += note(syn_, text.substr(pos, eol - pos));
        pos = eol + 1;
    }
    inData_ = false;
}

void SpanWriter::body(std::string &out, std::int32_t first, std::int32_t last,
                      std::int64_t fileOffset, const std::string &segment) {
    blank_ = true;
    inData_ = false;
    // Every place the source names or writes as a table entry stays out of the padding.
    std::set<std::int32_t> named(lineLabels_);
    for (const auto &i : inner_)
        named.insert(i.first);
    for (const auto &n : names_)
        named.insert(n.first);
    for (const auto &n : notes_)
        named.insert(n.first);
    for (const auto &e : entries_)
        for (int b = 0; b < e.second.size(); ++b)
            named.insert(e.first + b);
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
                inData_ = false;
            }
            continue;
        }
        const std::size_t k = m_.at(cpu);
        const bool labelled = lineLabels_.count(cpu) != 0;
        if (notes_.count(cpu)) {
            if (!blank_) out += "\n";
            comment(out, cpu);
            blank_ = true;
        }
        if (labelled) {
            const bool branchOnly = m_.labelMap[k] == LabelKind::Branch;
            if (!blank_ && !branchOnly) out += "\n";
            out += syn_.label(nameOf(cpu));
            inData_ = false;
        }
        blank_ = false;
        // A label on a vector's own word (JMP ($FFFC) names the reset vector) is a line among
        // the vectors; one inside a word makes them bytes.
        if (cpu == m_.vectorStart && last - cpu == 6 &&
            !std::any_of(lineLabels_.begin(), lineLabels_.end(),
                         [&](std::int32_t l) {
                             return l > cpu && l < last && l != cpu + 2 && l != cpu + 4;
                         }) &&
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
        if (entries_.count(cpu)) {
            entries(out, cpu, areaEnd);
            continue;
        }
        // A data run, ended by an instruction, a label, a table entry, the vectors or the end of
        // the area.
        std::int32_t stop = cpu + 1;
        while (stop < areaEnd && m_.role[m_.at(stop)] == ByteRole::Data && !lineBreakBefore(stop))
            ++stop;
        dataRun(out, cpu, stop - cpu, fileOffset + (cpu - first));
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
    out += syn.label(syn.identifier(opt.labelPrefix) + "Header");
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
        : SpanWriter(ws, opt, syn, m, m.file, names, m.comments, ws.game.mapper), model_(m) {}

    SourceTexts run(const std::string &name);

  protected:
    std::string plainName(std::int32_t t) const override { return prefix_ + digits(t, 4); }

  private:
    const SourceModel &model_;
};

SourceTexts WindowWriter::run(const std::string &name) {
    collectReferences();
    placeLabels();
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
    t.rawReferences = rawReferences();
    return t;
}

// What a bank's view shows of the label files: names and comments.
struct BankView {
    OutsideFacts shown;
};

// One PRG bank of the whole-ROM export as a ca65 module of its own: a place of another bank is
// the name that bank exports where the analysis knows the bank, else an equate in this file.
class BankWriter : private BankView, public SpanWriter {
  public:
    BankWriter(Workspace &ws, const Options &opt, const AsmSyntax &syn, const CodeSpan &s,
               const WholeRomAnalysis &a, std::int32_t bank, const BankedNames &given)
        : BankView{viewed(a, given, bank)},
          SpanWriter(ws, opt, syn, s, a.file, shown.names, shown.comments, a.layout.mapper()),
          a_(a), bank_(bank) {}

    /// group: the file that includes this bank's source, "" when the bank is a module of its own.
    std::string run(const std::string &name, const std::string &fileName, const FilePart &p,
                    const std::string &group);
    std::int32_t bank() const { return bank_; }
    const CodeSpan &span() const { return m_; }
    void exportName(const std::string &n) { exported_.insert(n); }
    void importName(std::int32_t t, const std::string &n) { imported_[t] = n; }

  protected:
    std::string plainName(std::int32_t t) const override {
        const std::int32_t bank = a_.targetBank(bank_, t);
        return bank < 0 ? prefix_ + digits(t, 4) : a_.layout.labelName(prefix_, bank, t);
    }
    // A place in another bank has a name where the analysis knows which bank it is.
    bool namesOutside(std::int32_t t) const override { return a_.targetBank(bank_, t) >= 0; }

  private:
    static OutsideFacts viewed(const WholeRomAnalysis &a, const BankedNames &given,
                               std::int32_t bank) {
        OutsideFacts f;
        viewNames(a, given, bank, f);
        return f;
    }

    const WholeRomAnalysis &a_;
    const std::int32_t bank_;
};

std::string BankWriter::run(const std::string &name, const std::string &fileName, const FilePart &p,
                            const std::string &group) {
    const std::int32_t last = p.cpu + static_cast<std::int32_t>(p.size);
    std::string out;
    out.reserve(static_cast<std::size_t>(p.size) * 6);
    out += note(syn_, fileName + ": PRG bank " + std::to_string(bank_) + " of " + name + " at " +
                          syn_.hex(p.cpu, 4) + "-" + syn_.hex(last - 1, 4) +
                          ", written by NES Orvane.");
    if (group.empty())
        out += note(syn_, "A " + syn_.assembler() +
                              " module of its own: it takes the names of other banks' places "
                              "from those banks.");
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

// Each bank's places that other banks name become names it exports and they import. A name two
// banks would export, or one a bank defines itself, stays an equate where it is used.
void shareNames(std::vector<std::unique_ptr<BankWriter>> &writers, const WholeRomAnalysis &a) {
    std::map<std::int32_t, std::size_t> byBank;
    for (std::size_t k = 0; k < writers.size(); ++k)
        byBank[writers[k]->bank()] = k;
    // (user, place) -> the writer that holds the place
    std::vector<std::set<std::int32_t>> wanted(writers.size());
    std::vector<std::vector<std::pair<std::int32_t, std::size_t>>> uses(writers.size());
    for (std::size_t k = 0; k < writers.size(); ++k)
        for (std::int32_t t : writers[k]->outsideTargets()) {
            const std::int32_t bank = a.targetBank(writers[k]->bank(), t);
            auto owner = byBank.find(bank);
            if (owner == byBank.end() || owner->second == k ||
                !writers[owner->second]->span().inWindow(t) || writers[k]->branchesOut().count(t))
                continue;
            wanted[owner->second].insert(t);
            uses[k].emplace_back(t, owner->second);
        }
    for (std::size_t k = 0; k < writers.size(); ++k)
        writers[k]->placeLabels(wanted[k]);
    std::map<std::string, int> exporters;
    std::vector<std::map<std::int32_t, std::string>> names(writers.size());
    for (std::size_t k = 0; k < writers.size(); ++k)
        for (std::int32_t t : wanted[k]) {
            names[k][t] = writers[k]->nameOf(t);
            ++exporters[names[k][t]];
        }
    std::set<std::pair<std::size_t, std::string>> exported;
    // A place the owner could not give a line of its own (inside a table entry written from a
    // label) keeps its number in the modules that use it.
    std::vector<std::set<std::string>> defines(writers.size());
    for (std::size_t k = 0; k < writers.size(); ++k)
        defines[k] = writers[k]->definedNames();
    for (std::size_t k = 0; k < writers.size(); ++k) {
        if (uses[k].empty()) continue;
        const std::set<std::string> &own = defines[k];
        for (auto [t, owner] : uses[k]) {
            const std::string &n = names[owner].at(t);
            if (exporters[n] > 1 || own.count(n) || !defines[owner].count(n)) continue;
            writers[k]->importName(t, n);
            if (exported.emplace(owner, n).second) writers[owner]->exportName(n);
        }
    }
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
    std::vector<std::unique_ptr<BankWriter>> writers;
    for (std::size_t bank = 0; bank < banks; ++bank) {
        writers.push_back(std::make_unique<BankWriter>(ws, opt, syn, m.banks[bank], a,
                                                       a.banks[bank].bank, given));
        writers.back()->collectReferences();
    }
    if (grouped) {
        // Banks in scopes of one module cannot export to each other: each defines what it uses.
        for (auto &w : writers)
            w->placeLabels();
    } else {
        shareNames(writers, a);
    }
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
        BankWriter &w = *writers[bank];
        t.modules.emplace_back(file, w.run(name, file, p, group));
        t.instructionBytes += w.instructionBytes();
        t.rawReferences += w.rawReferences();
        t.layout.insert(w.layout().begin(), w.layout().end());
        writers[bank].reset();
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
