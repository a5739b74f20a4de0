#include "tests/support/BankedGame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <stdexcept>

namespace orvane::test {

namespace {

/// splitmix64: the same sequence from a seed on every platform and standard library.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int in(int lo, int hi) {
        return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    bool chance(int percent) { return in(1, 100) <= percent; }
    template <typename T, std::size_t N> const T &pick(const T (&a)[N]) {
        return a[static_cast<std::size_t>(in(0, static_cast<int>(N) - 1))];
    }

  private:
    std::uint64_t s_;
};

std::string hex(int v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

/// One bank's source and the class of every byte written so far.
struct Bank {
    int index = 0;
    int window = 0x8000;
    int size = 0;
    int pc = 0;
    std::string text;
    std::string map;

    void line(const std::string &s) { text += s + "\n"; }
    std::map<std::string, int> at; // the address of every label written

    void label(const std::string &name) {
        line(name + ":");
        at[name] = pc;
    }
    void op(const std::string &s, int n) {
        line("\t" + s);
        map += 'O';
        map.append(static_cast<std::size_t>(n - 1), 'o');
        pc += n;
    }
    /// A fixed run of instructions, each with its length in bytes.
    void ops(std::initializer_list<std::pair<std::string, int>> list) {
        for (const auto &o : list)
            op(o.first, o.second);
    }
    void bytes(const std::vector<int> &b) {
        for (std::size_t i = 0; i < b.size(); i += 16) {
            std::string l = "\t.byte ";
            for (std::size_t k = i; k < std::min(b.size(), i + 16); ++k)
                l += (k > i ? ", $" : "$") + hex(b[k], 2);
            line(l);
        }
        map.append(b.size(), 'D');
        pc += static_cast<int>(b.size());
    }
    void words(const std::vector<std::string> &labels, int adjust = 0) {
        std::string l = "\t.word ";
        for (std::size_t i = 0; i < labels.size(); ++i)
            l += (i ? ", " : "") + labels[i] + (adjust ? std::to_string(adjust) : "");
        line(l);
        map.append(2 * labels.size(), 'D');
        pc += 2 * static_cast<int>(labels.size());
    }
    /// The low (hi false) or high bytes of each label's address, adjusted by adjust.
    void splitBytes(const std::vector<std::string> &labels, int adjust, bool hi) {
        std::string l = hi ? "\t.hibytes " : "\t.lobytes ";
        for (std::size_t i = 0; i < labels.size(); ++i)
            l += (i ? ", " : "") + labels[i] + (adjust ? std::to_string(adjust) : "");
        line(l);
        map.append(labels.size(), 'D');
        pc += static_cast<int>(labels.size());
    }
    void fillTo(int addr) {
        const int n = addr - pc;
        if (n <= 0) return;
        line("\t.res " + std::to_string(n) + ", $FF");
        map.append(static_cast<std::size_t>(n), '-');
        pc += n;
    }
    int room() const { return window + size - pc; }
};

struct Op {
    std::string text;
    int size;
};

/// One instruction without control flow; every form names its addressing mode unambiguously
/// for ca65 (zero page below $100, absolute from $0200 on).
Op plainOp(Rng &r) {
    static const char *implied[] = {"clc",   "sec",   "inx",   "iny", "dex", "dey", "tax",
                                    "tay",   "txa",   "tya",   "pha", "pla", "nop", "asl a",
                                    "lsr a", "rol a", "ror a", "cli", "sed", "cld"};
    static const char *imm[] = {"lda", "ldx", "ldy", "cmp", "cpx", "cpy",
                                "and", "ora", "eor", "adc", "sbc"};
    static const char *zp[] = {"lda", "sta", "ldx", "stx", "ldy", "sty", "inc", "dec", "adc", "sbc",
                               "and", "ora", "eor", "cmp", "bit", "asl", "lsr", "rol", "ror"};
    static const char *zpx[] = {"lda", "sta", "ldy", "sty", "inc", "dec", "adc",
                                "and", "ora", "eor", "cmp", "asl", "lsr"};
    static const char *abs[] = {"lda", "sta", "ldx", "stx", "ldy", "sty", "inc",
                                "dec", "adc", "and", "ora", "eor", "cmp", "bit"};
    static const char *absy[] = {"lda", "sta", "ldx", "adc", "and", "ora", "eor", "cmp"};
    static const char *ind[] = {"lda", "sta", "adc", "and", "ora", "eor", "cmp"};
    static const int regs[] = {0x2000, 0x2001, 0x2002, 0x2005, 0x2006,
                               0x2007, 0x4000, 0x4015, 0x4016, 0x4017};
    const std::string z = "$" + hex(r.in(0x10, 0xFF), 2);
    switch (r.in(0, 9)) {
    case 0:
    case 1:
        return {r.pick(implied), 1};
    case 2:
    case 3:
        return {std::string(r.pick(imm)) + " #$" + hex(r.in(0, 255), 2), 2};
    case 4:
    case 5:
        return {std::string(r.pick(zp)) + " " + z, 2};
    case 6:
        return {std::string(r.pick(zpx)) + " " + z + ",x", 2};
    case 7: {
        const int a = r.chance(30) ? r.pick(regs) : r.in(0x0200, 0x07FF);
        return {std::string(r.pick(abs)) + " $" + hex(a, 4), 3};
    }
    case 8:
        return {std::string(r.pick(absy)) + " $" + hex(r.in(0x0200, 0x07FF), 4) + ",y", 3};
    default:
        return {std::string(r.pick(ind)) + (r.chance(80) ? " (" + z + "),y" : " (" + z + ",x)"), 2};
    }
}

/// How a routine that ends in a table dispatch reaches its targets.
enum class Dispatch {
    JmpWords, // JMP (ptr) after loading ptr from a table of words
    JmpSplit, // the same from a table of low bytes and one of high bytes
    RtsWords, // the target minus one pushed from a table of words, then RTS
    RtsSplit, // the same from low and high bytes
    Inline,   // JSR to a dispatcher followed by the words
};

class Generator {
  public:
    Generator(const BankedGamePlan &plan)
        : plan_(plan), rng_(plan.seed), data_(plan.seed ^ 0xDA7A) {}

    std::string run(const std::string &dir);

  private:
    bool switchable(int b) const;
    int windowOf(int b);
    void routine(Bank &b, const std::string &name, const std::string &kind,
                 std::vector<std::string> &pending, const std::vector<std::string> &table,
                 bool allPending = false, Dispatch how = Dispatch::JmpWords);
    void dispatch(Bank &b, const std::vector<std::string> &table, Dispatch how);
    void pointers(const Bank &b, const std::string &kind, const std::vector<std::string> &table,
                  int lo, int stride, int hi);
    std::string dispatcher(Bank &b);
    std::string printer(Bank &b);
    void printText(Bank &b, const std::string &routineName);
    void dataBlock(Bank &b, const std::string &label) { dataBlock(b, label, rng_); }
    void dataBlock(Bank &b, const std::string &label, Rng &r);
    void dataPointer(Bank &b, std::vector<std::string> &blocks, std::string &table, int &form);
    void dataAfter(Bank &b, const std::vector<std::string> &blocks, const std::string &table,
                   int form, int at);
    std::string pointerSetter(Bank &b);
    void fillWithRoutines(Bank &b, std::vector<std::string> &pending, int reserve,
                          int firstHelpers);
    void mainBank(Bank &b);
    void callInto(Bank &b, int k);
    std::string fresh(const std::string &prefix) { return prefix + std::to_string(labels_++); }
    void entry(const std::string &kind, const Bank &b) {
        entries_.push_back({kind, b.index, b.pc});
    }

    BankedGamePlan plan_;
    Rng rng_;
    Rng data_; // the pointers to data draw from their own numbers: the rest stays as it was
    int bankSize_ = 16384;
    int labels_ = 0;
    std::vector<int> windows_;
    std::vector<std::string> helpers_;
    std::vector<TruthEntry> entries_;
    std::vector<TruthPointer> pointers_;
    std::vector<TruthInline> inlines_;
    std::map<int, std::string> dispatchers_, printers_, setters_; // per bank, once written
    std::map<int, bool> printed_; // banks whose printer has a caller
};

bool Generator::switchable(int b) const {
    if (plan_.mapper == 0) return false;
    if (plan_.mapper == 4) return b < plan_.banks - 2;
    return b < plan_.banks - 1;
}

int Generator::windowOf(int b) {
    const int n = plan_.banks;
    if (plan_.mapper == 4) {
        if (b == n - 1) return 0xE000;
        if (b == n - 2) return 0xC000;
        return rng_.chance(50) ? 0x8000 : 0xA000; // R6 or R7
    }
    if (b == n - 1) return 0xC000;
    return 0x8000;
}

// A routine: plain instructions with forward branches, a loop branch, calls to routines of
// the same bank not yet called (so every routine is reached from the bank's entry), calls to
// fixed-bank helpers, on MMC3 a call into the other switchable window after selecting its
// bank, a data table read; it ends in RTS, or in a jump-table dispatch.
void Generator::routine(Bank &b, const std::string &name, const std::string &kind,
                        std::vector<std::string> &pending, const std::vector<std::string> &table,
                        bool allPending, Dispatch how) {
    static const char *branches[] = {"bne", "beq", "bcc", "bcs", "bpl", "bmi", "bvc", "bvs"};
    b.label(name);
    entry(kind, b);
    const int start = b.pc;
    std::vector<std::string> calls;
    const int take = allPending ? static_cast<int>(pending.size()) : rng_.in(1, 3);
    for (int k = std::min<int>(static_cast<int>(pending.size()), take); k > 0; --k) {
        calls.push_back(pending.back());
        pending.pop_back();
    }
    const int n = rng_.in(3, 28);
    std::vector<std::pair<int, std::string>> ahead; // (instruction index, label)
    std::string dataLabel;
    int texts = 0;
    for (int i = 0; i <= n; ++i) {
        for (const auto &a : ahead)
            if (a.first == i) b.label(a.second);
        if (i == n) break;
        const int roll = rng_.in(1, 100);
        if (!calls.empty() && roll <= 15) {
            if (plan_.indirect && rng_.chance(30)) {
                // The return address pushed by hand, then a jump: the code after the jump runs
                // when the routine returns.
                const std::string back = fresh("ret");
                const int hi = b.pc + 1;
                b.ops({{"lda #>(" + back + "-1)", 2},
                       {"pha", 1},
                       {"lda #<(" + back + "-1)", 2},
                       {"pha", 1},
                       {"jmp " + calls.back(), 3}});
                b.label(back);
                pointers_.push_back({"pushed", b.index, hi + 3, hi, b.index, b.pc});
            } else {
                b.op("jsr " + calls.back(), 3);
            }
            calls.pop_back();
        } else if (roll <= 2 && plan_.mapper == 4 && switchable(b.index)) {
            // MMC3 code in one switchable window may switch the other one and call into it.
            const int k = rng_.in(0, plan_.banks - 3);
            const int window = windows_[static_cast<std::size_t>(k)];
            if (window == b.window) continue;
            callInto(b, k);
        } else if (roll <= 22 && !helpers_.empty() && b.window < 0xC000) {
            b.op("jsr " + helpers_[static_cast<std::size_t>(
                              rng_.in(0, static_cast<int>(helpers_.size()) - 1))],
                 3);
        } else if (roll <= 34) {
            const std::string l = fresh("f");
            ahead.emplace_back(i + rng_.in(1, std::min(6, n - i)), l);
            b.op(std::string(rng_.pick(branches)) + " " + l, 2);
        } else if (roll <= 38 && i > 0 && b.pc - start < 100) {
            b.op(std::string(rng_.pick(branches)) + " " + name, 2);
        } else if (roll <= 46) {
            if (dataLabel.empty()) dataLabel = fresh("d");
            b.op("lda " + dataLabel + (rng_.chance(50) ? ",x" : ",y"), 3);
        } else if (plan_.indirect && texts < 2 && printers_.count(b.index) && rng_.chance(8)) {
            printText(b, printers_[b.index]);
            ++texts;
        } else {
            Op o = plainOp(rng_);
            // Games that read through pointers keep the stack as real code does: a stray PLA
            // near a routine's start would make it look like one that pulls its return address
            // to read the bytes after the call.
            if (plan_.dataPointers && (o.text == "pla" || o.text == "pha")) o = {"nop", 1};
            b.op(o.text, o.size);
        }
    }
    for (; !calls.empty(); calls.pop_back())
        b.op("jsr " + calls.back(), 3);
    std::vector<std::string> blocks; // data the routine reads through a pointer, after it
    std::string pointerTable;
    int form = -1, at = 0;
    if (plan_.dataPointers && data_.chance(50)) {
        at = b.pc;
        dataPointer(b, blocks, pointerTable, form);
    }
    if (plan_.indirect && printers_.count(b.index) && !printed_.count(b.index))
        printText(b, printers_[b.index]);
    if (!table.empty())
        dispatch(b, table, how);
    else
        b.op("rts", 1);
    if (!dataLabel.empty()) dataBlock(b, dataLabel);
    if (form >= 0) dataAfter(b, blocks, pointerTable, form, at);
    if (rng_.chance(35)) dataBlock(b, fresh("d"));
}

// Code that reads data through a zero-page pointer: the pointer set from two immediates (loaded
// or added to an offset), from A and X by the bank's setter, or from a table of data addresses
// (words or split bytes) that dataAfter writes after the routine with the blocks it leads to.
// Y is the caller's.
void Generator::dataPointer(Bank &b, std::vector<std::string> &blocks, std::string &table,
                            int &form) {
    form = data_.in(0, 4);
    if (form == 1 && !setters_.count(b.index)) form = 0; // no setter in this bank yet
    blocks.push_back(fresh("pd"));
    if (form == 0) {
        b.ops({{"lda #<" + blocks[0], 2},
               {"sta $E0", 2},
               {"lda #>" + blocks[0], 2},
               {"sta $E1", 2},
               {"lda ($E0),y", 2}});
        return;
    }
    if (form == 4) { // the block's address added to an offset
        b.ops({{"clc", 1},
               {"lda $30", 2},
               {"adc #<" + blocks[0], 2},
               {"sta $E0", 2},
               {"lda $31", 2},
               {"adc #>" + blocks[0], 2},
               {"sta $E1", 2},
               {"lda ($E0),y", 2}});
        return;
    }
    if (form == 1) {
        b.ops(
            {{"lda #<" + blocks[0], 2}, {"ldx #>" + blocks[0], 2}, {"jsr " + pointerSetter(b), 3}});
        return;
    }
    blocks.push_back(fresh("pd"));
    table = fresh("pt");
    const std::string index = data_.chance(50) ? ",x" : ",y";
    b.ops({{"lda " + table + index, 3},
           {"sta $E4", 2},
           {"lda " + table + (form == 2 ? "+1" : "_hi") + index, 3},
           {"sta $E5", 2},
           {"lda ($E4),y", 2}});
}

// After the routine: the pointer table, then the data blocks, and a record of each pointer.
void Generator::dataAfter(Bank &b, const std::vector<std::string> &blocks, const std::string &table,
                          int form, int at) {
    std::vector<std::pair<int, int>> held; // low and high byte of each pointer
    if (form <= 1) {
        held.emplace_back(at + 1, at + (form == 0 ? 5 : 3));
    } else if (form == 4) {
        held.emplace_back(at + 4, at + 10);
    } else {
        const int n = static_cast<int>(blocks.size());
        b.label(table);
        for (int k = 0; k < n; ++k)
            held.emplace_back(b.pc + (form == 2 ? 2 * k : k),
                              b.pc + (form == 2 ? 2 * k + 1 : n + k));
        if (form == 2) {
            b.words(blocks);
        } else {
            b.splitBytes(blocks, 0, false);
            b.label(table + "_hi");
            b.splitBytes(blocks, 0, true);
        }
    }
    for (const std::string &d : blocks)
        dataBlock(b, d, data_);
    const char *kind = form <= 1 || form == 4 ? "immediate" : form == 2 ? "datawords" : "datasplit";
    for (std::size_t k = 0; k < blocks.size(); ++k)
        pointers_.push_back(
            {kind, b.index, held[k].first, held[k].second, b.index, b.at.at(blocks[k])});
}

std::string Generator::pointerSetter(Bank &b) {
    return setters_[b.index];
}

// The end of a routine that goes on at table[A]: the dispatch code, then its table.
void Generator::dispatch(Bank &b, const std::vector<std::string> &table, Dispatch how) {
    const std::string t = fresh("jt");
    const std::string hiTable = t + "_hi";
    const int n = static_cast<int>(table.size());
    switch (how) {
    case Dispatch::JmpWords:
        b.ops({{"asl a", 1},
               {"tay", 1},
               {"lda " + t + ",y", 3},
               {"sta $00", 2},
               {"lda " + t + "+1,y", 3},
               {"sta $01", 2},
               {"jmp ($0000)", 3}});
        b.label(t);
        pointers(b, "words", table, b.pc, 2, b.pc + 1);
        b.words(table);
        break;
    case Dispatch::JmpSplit:
        b.ops({{"tax", 1},
               {"lda " + t + ",x", 3},
               {"sta $02", 2},
               {"lda " + hiTable + ",x", 3},
               {"sta $03", 2},
               {"jmp ($0002)", 3}});
        b.label(t);
        pointers(b, "split", table, b.pc, 1, b.pc + n);
        b.splitBytes(table, 0, false);
        b.label(hiTable);
        b.splitBytes(table, 0, true);
        break;
    case Dispatch::RtsWords:
        b.ops({{"asl a", 1},
               {"tax", 1},
               {"lda " + t + "+1,x", 3},
               {"pha", 1},
               {"lda " + t + ",x", 3},
               {"pha", 1},
               {"rts", 1}});
        b.label(t);
        pointers(b, "rtswords", table, b.pc, 2, b.pc + 1);
        b.words(table, -1);
        break;
    case Dispatch::RtsSplit:
        b.ops({{"tay", 1},
               {"lda " + hiTable + ",y", 3},
               {"pha", 1},
               {"lda " + t + ",y", 3},
               {"pha", 1},
               {"rts", 1}});
        b.label(t);
        pointers(b, "rtssplit", table, b.pc, 1, b.pc + n);
        b.splitBytes(table, -1, false);
        b.label(hiTable);
        b.splitBytes(table, -1, true);
        break;
    case Dispatch::Inline:
        b.op("jsr " + dispatchers_[b.index], 3);
        b.label(t);
        pointers(b, "inline", table, b.pc, 2, b.pc + 1);
        b.words(table);
        break;
    }
}

// One pointer record per entry of a table at lo (high bytes at hi), entries stride apart.
void Generator::pointers(const Bank &b, const std::string &kind,
                         const std::vector<std::string> &table, int lo, int stride, int hi) {
    for (std::size_t k = 0; k < table.size(); ++k) {
        const int step = static_cast<int>(k) * stride;
        pointers_.push_back({kind, b.index, lo + step, hi + step, b.index, b.at.at(table[k])});
    }
}

// The bank's dispatcher: A indexes the words that follow the JSR that called it; it jumps to
// the one chosen and never returns there.
std::string Generator::dispatcher(Bank &b) {
    const auto d = dispatchers_.find(b.index);
    if (d != dispatchers_.end()) return d->second;
    const std::string name = fresh("b" + std::to_string(b.index) + "_dispatch");
    b.label(name);
    entry("call", b);
    b.ops({{"asl a", 1},
           {"tay", 1},
           {"iny", 1}, // the return address is the JSR's last byte
           {"pla", 1},
           {"sta $04", 2},
           {"pla", 1},
           {"sta $05", 2},
           {"lda ($04),y", 2},
           {"tax", 1},
           {"iny", 1},
           {"lda ($04),y", 2},
           {"sta $05", 2},
           {"stx $04", 2},
           {"jmp ($0004)", 3}});
    dispatchers_[b.index] = name;
    return name;
}

// The bank's text printer: it writes the bytes after the JSR that called it to the PPU up to
// the $FF that ends them, and returns past that byte.
std::string Generator::printer(Bank &b) {
    const auto p = printers_.find(b.index);
    if (p != printers_.end()) return p->second;
    const std::string name = fresh("b" + std::to_string(b.index) + "_print");
    const std::string loop = fresh("pl"), done = fresh("pd"), same = fresh("pn");
    b.label(name);
    entry("call", b);
    b.ops({{"pla", 1}, {"sta $06", 2}, {"pla", 1}, {"sta $07", 2}, {"ldy #$01", 2}});
    b.label(loop);
    b.ops({{"lda ($06),y", 2},
           {"cmp #$FF", 2},
           {"beq " + done, 2},
           {"sta $2007", 3},
           {"iny", 1},
           {"bne " + loop, 2}});
    b.label(done);
    b.ops({{"tya", 1}, {"clc", 1}, {"adc $06", 2}, {"sta $06", 2}, {"bcc " + same, 2}});
    b.op("inc $07", 2);
    b.label(same);
    b.ops({{"lda $07", 2}, {"pha", 1}, {"lda $06", 2}, {"pha", 1}, {"rts", 1}});
    printers_[b.index] = name;
    return name;
}

// A call to the printer with its text: letters, digits and blanks, then $FF.
void Generator::printText(Bank &b, const std::string &routineName) {
    b.op("jsr " + routineName, 3);
    std::vector<int> text;
    for (int k = rng_.in(1, 12); k > 0; --k)
        text.push_back(rng_.chance(15)   ? ' '
                       : rng_.chance(20) ? rng_.in('0', '9')
                                         : rng_.in('A', 'Z'));
    text.push_back(0xFF);
    inlines_.push_back(
        {b.index, b.pc, b.pc + static_cast<int>(text.size()) - 1, b.at.at(routineName)});
    b.bytes(text);
    printed_[b.index] = true;
}

// Bytes between routines: random bytes, text, small values.
void Generator::dataBlock(Bank &b, const std::string &label, Rng &r) {
    std::vector<int> bytes;
    switch (r.in(0, 2)) {
    case 0:
        for (int k = r.in(4, 48); k > 0; --k)
            bytes.push_back(r.in(0, 255));
        break;
    case 1: {
        static const char *words[] = {"PRESS START", "GAME OVER", "LEVEL", "SCORE", "PAUSE"};
        for (const char *c = r.pick(words); *c; ++c)
            bytes.push_back(*c);
        bytes.push_back(0);
        break;
    }
    default:
        for (int k = r.in(4, 32); k > 0; --k)
            bytes.push_back(r.in(0, 15));
    }
    b.label(label);
    b.bytes(bytes);
}

// Routines until `reserve` bytes are left. The first `firstHelpers` get the helper names.
void Generator::fillWithRoutines(Bank &b, std::vector<std::string> &pending, int reserve,
                                 int firstHelpers) {
    const std::string prefix = "b" + std::to_string(b.index) + "_";
    // Indirect games: pushed returns (9 bytes where a JSR takes 3), two texts, the printer and
    // the dispatcher.
    const int worstRoutine = 28 * 3 + 3 * 3 + 16 + 2 * 4 + 48 + 48 +
                             (plan_.indirect ? 3 * 6 + 2 * 16 + 80 : 0) +
                             (plan_.dataPointers ? 16 + 4 + 2 * 48 : 0);
    if (plan_.indirect) printer(b);
    // The bank's pointer setter: Y kept, A and X into a zero-page pointer, a read through it.
    if (plan_.dataPointers && !setters_.count(b.index)) {
        const std::string name = fresh("b" + std::to_string(b.index) + "_setptr");
        b.label(name);
        entry("call", b);
        b.ops({{"sty $0302", 3}, {"sta $E2", 2}, {"stx $E3", 2}, {"lda ($E2),y", 2}, {"rts", 1}});
        setters_[b.index] = name;
    }
    for (int r = 0; b.room() > reserve + 3 * worstRoutine; ++r) {
        if (r < firstHelpers) {
            routine(b, helpers_[static_cast<std::size_t>(r)], "call", pending, {});
            pending.push_back(helpers_[static_cast<std::size_t>(r)]);
        } else if (!plan_.dataPointers && rng_.chance(plan_.indirect ? 15 : 6)) {
            const Dispatch how =
                plan_.indirect ? static_cast<Dispatch>(rng_.in(0, 4)) : Dispatch::JmpWords;
            if (how == Dispatch::Inline) dispatcher(b);
            std::vector<std::string> targets, none;
            for (int k = rng_.in(2, 4); k > 0; --k) {
                targets.push_back(fresh(prefix + "t"));
                routine(b, targets.back(), "table", none, {});
            }
            const std::string name = fresh(prefix + "r");
            routine(b, name, "call", pending, targets, false, how);
            pending.push_back(name);
        } else {
            const std::string name = fresh(prefix + "r");
            routine(b, name, "call", pending, {});
            pending.push_back(name);
        }
    }
}

// A call into bank k: for a switchable bank, LDA #k and a call to the select routine of its
// window come first.
void Generator::callInto(Bank &b, int k) {
    if (switchable(k)) {
        const bool r7 = plan_.mapper == 4 && windows_[static_cast<std::size_t>(k)] == 0xA000;
        b.ops({{"lda #$" + hex(k, 2), 2}, {std::string("jsr ") + (r7 ? "select7" : "select"), 3}});
    }
    b.op("jsr b" + std::to_string(k) + "_entry", 3);
}

// The last bank: its own routines, then Reset with the mapper set-up and the main loop that
// selects each switchable bank and calls into it, NMI, IRQ, the bank-select code, the vectors.
void Generator::mainBank(Bank &b) {
    const int n = plan_.banks;
    std::vector<std::string> pending;
    const int tail = 200 + 8 * n + n;
    fillWithRoutines(b, pending, tail, plan_.mapper == 4 ? 0 : static_cast<int>(helpers_.size()));

    b.label("reset");
    entry("reset", b);
    b.ops({{"sei", 1},
           {"cld", 1},
           {"ldx #$FF", 2},
           {"txs", 1},
           {"inx", 1},
           {"stx $2000", 3},
           {"stx $2001", 3}});
    if (plan_.mapper == 1) {
        // Reset the shift register, then control = $0E (low bit first): 16 KB banks, last fixed
        // at $C000.
        b.ops({{"lda #$80", 2}, {"sta $8000", 3}, {"lda #$0E", 2}, {"sta $8000", 3}});
        for (int k = 0; k < 4; ++k)
            b.ops({{"lsr a", 1}, {"sta $8000", 3}});
    } else if (plan_.mapper == 4) {
        b.ops({{"lda #$00", 2}, {"sta $A000", 3}, {"sta $E000", 3}});
    }
    b.label("vwait");
    b.op("bit $2002", 3);
    b.op("bpl vwait", 2);
    b.label("mainloop");
    for (int k = 0; k < n - 1; ++k)
        callInto(b, k);
    for (; !pending.empty(); pending.pop_back())
        b.op("jsr " + pending.back(), 3);
    b.op("jmp mainloop", 3);

    b.label("nmi");
    entry("nmi", b);
    b.ops({{"pha", 1},
           {"txa", 1},
           {"pha", 1},
           {"tya", 1},
           {"pha", 1},
           {"lda $2002", 3},
           {"lda #$00", 2},
           {"sta $2005", 3},
           {"sta $2005", 3},
           {"lda #$02", 2},
           {"sta $4014", 3},
           {"pla", 1},
           {"tay", 1},
           {"pla", 1},
           {"tax", 1},
           {"pla", 1},
           {"rti", 1}});
    b.label("irq");
    entry("irq", b);
    if (plan_.mapper == 4) b.op("sta $E000", 3);
    b.op("rti", 1);

    if (plan_.mapper == 1) {
        b.label("select"); // five writes, low bit first, to the PRG bank register
        entry("call", b);
        for (int k = 0; k < 5; ++k) {
            if (k) b.op("lsr a", 1);
            b.op("sta $E000", 3);
        }
        b.op("rts", 1);
    } else if (plan_.mapper == 2) {
        b.label("select"); // written over a byte of the same value: no bus conflict
        entry("call", b);
        b.ops({{"tax", 1}, {"sta banks,x", 3}, {"rts", 1}});
        b.label("banks");
        std::vector<int> values;
        for (int k = 0; k < n; ++k)
            values.push_back(k);
        b.bytes(values);
    } else if (plan_.mapper == 4) {
        for (int reg : {6, 7}) {
            b.label(reg == 6 ? "select" : "select7");
            entry("call", b);
            b.ops({{"pha", 1},
                   {"lda #$0" + std::to_string(reg), 2},
                   {"sta $8000", 3},
                   {"pla", 1},
                   {"sta $8001", 3},
                   {"rts", 1}});
        }
    }
    b.fillTo(0xFFFA);
    b.words({"nmi", "reset", "irq"});
}

std::string Generator::run(const std::string &dir) {
    const int m = plan_.mapper, n = plan_.banks;
    if (m == 4) {
        bankSize_ = 8192;
        if (n < 4 || n > 64 || n % 2) return "MMC3 needs an even bank count of 4 to 64";
    } else if (m == 0) {
        if (n < 1 || n > 2) return "NROM has one or two banks";
    } else if (m == 1 || m == 2) {
        if (n < 2 || n > 16) return "MMC1 and UxROM games here have 2 to 16 banks";
    } else {
        return "mapper " + std::to_string(m) + " is not generated";
    }
    for (int k = 0; k < 8; ++k)
        helpers_.push_back("helper" + std::to_string(k));
    const int helperBank = m == 4 ? n - 2 : n - 1;

    std::vector<Bank> banks(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        windows_.push_back(windowOf(k));
    if (m == 0 && n == 1) windows_[0] = 0xC000;
    for (int k = 0; k < n; ++k) {
        Bank &b = banks[static_cast<std::size_t>(k)];
        b.index = k;
        b.window = windows_[static_cast<std::size_t>(k)];
        b.size = bankSize_;
        b.pc = b.window;
        if (k == n - 1) {
            mainBank(b);
        } else {
            std::vector<std::string> pending;
            fillWithRoutines(b, pending, 64, k == helperBank ? 8 : 0);
            const std::string name = "b" + std::to_string(k) + "_entry";
            routine(b, name, "call", pending, {}, true);
            b.fillTo(b.window + b.size);
        }
        if (b.pc != b.window + b.size || static_cast<int>(b.map.size()) != b.size)
            return "bank " + std::to_string(k) + " overflowed";
    }

    const std::string base = dir + plan_.name;
    {
        std::ofstream s(base + ".s", std::ios::binary | std::ios::trunc);
        const int pages = n * bankSize_ / 16384;
        s << "; Generated test game: mapper " << m << ", " << n << " banks, seed " << plan_.seed
          << "\n.segment \"HEADER\"\n\t.byte \"NES\", $1A, " << pages << ", 0, $"
          << hex((m & 0x0F) << 4 | 1, 2) << ", $" << hex(m & 0xF0, 2)
          << ", 0, 0, 0, 0, 0, 0, 0, 0\n";
        for (const Bank &b : banks)
            s << ".segment \"BANK" << b.index << "\"\n" << b.text;
        std::ofstream c(base + ".cfg", std::ios::binary | std::ios::trunc);
        c << "MEMORY {\n\tHDR: start = $0000, size = $0010, file = %O, fill = yes;\n";
        for (const Bank &b : banks)
            c << "\tPRG" << b.index << ": start = $" << hex(b.window, 4) << ", size = $"
              << hex(b.size, 4) << ", file = %O, fill = yes, fillval = $FF;\n";
        c << "}\nSEGMENTS {\n\tHEADER: load = HDR, type = ro;\n";
        for (const Bank &b : banks)
            c << "\tBANK" << b.index << ": load = PRG" << b.index << ", type = ro;\n";
        c << "}\n";
        std::ofstream t(base + ".truth", std::ios::binary | std::ios::trunc);
        t << "nes-orvane-banked-game 1\nmapper " << m << "\nbank-size " << bankSize_ << "\nbanks "
          << n << "\n";
        for (const Bank &b : banks)
            t << "window " << b.index << " " << hex(b.window, 4) << "\n";
        for (const TruthEntry &e : entries_)
            t << "entry " << e.kind << " " << e.bank << " " << hex(e.addr, 4) << "\n";
        for (const TruthPointer &p : pointers_)
            t << "pointer " << p.kind << " " << p.bank << " " << hex(p.lo, 4) << " " << hex(p.hi, 4)
              << " " << p.targetBank << " " << hex(p.target, 4) << "\n";
        for (const TruthInline &d : inlines_)
            t << "inline " << d.bank << " " << hex(d.start, 4) << " " << hex(d.end, 4) << " "
              << hex(d.routine, 4) << "\n";
        for (const Bank &b : banks)
            t << "map " << b.index << " " << b.map << "\n";
        if (!s || !c || !t) return "cannot write the sources into " + dir;
    }
    const std::string q = "'" + base;
    const std::string cmd = "ca65 -o " + q + ".o' " + q + ".s' >" + q + ".log' 2>&1 && ld65 -C " +
                            q + ".cfg' -o " + q + ".nes' " + q + ".o' >>" + q + ".log' 2>&1";
    if (std::system(cmd.c_str()) != 0) return "ca65/ld65 failed, see " + base + ".log";
    return "";
}

} // namespace

bool haveCc65() {
    return std::system("ca65 --version >/dev/null 2>&1") == 0 &&
           std::system("ld65 --version >/dev/null 2>&1") == 0;
}

std::string makeBankedGame(const BankedGamePlan &plan, const std::string &dir) {
    return Generator(plan).run(dir);
}

std::string makeBankedGame(const BankedGamePlan &plan, const std::string &dir,
                           BankedGameTruth &out) {
    const std::string error = makeBankedGame(plan, dir);
    if (!error.empty()) return error;
    return readTruth(dir + plan.name + ".truth", out) ? "" : "the truth file does not read back";
}

bool readTruth(const std::string &path, BankedGameTruth &out) try {
    std::ifstream f(path, std::ios::binary);
    std::string line;
    if (!std::getline(f, line) || line != "nes-orvane-banked-game 1") return false;
    out = BankedGameTruth{};
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "mapper") {
            in >> out.mapper;
        } else if (key == "bank-size") {
            in >> out.bankSize;
        } else if (key == "banks") {
            in >> out.banks;
            out.window.assign(static_cast<std::size_t>(std::max(out.banks, 0)), 0);
            out.map.assign(out.window.size(), "");
        } else if (key == "window" || key == "map") {
            int bank = -1;
            std::string value;
            in >> bank >> value;
            if (bank < 0 || bank >= out.banks) return false;
            if (key == "map")
                out.map[static_cast<std::size_t>(bank)] = value;
            else
                out.window[static_cast<std::size_t>(bank)] = std::stoi(value, nullptr, 16);
        } else if (key == "entry") {
            TruthEntry e;
            std::string addr;
            in >> e.kind >> e.bank >> addr;
            e.addr = std::stoi(addr, nullptr, 16);
            out.entries.push_back(e);
        } else if (key == "pointer") {
            TruthPointer p;
            std::string lo, hi, target;
            in >> p.kind >> p.bank >> lo >> hi >> p.targetBank >> target;
            p.lo = std::stoi(lo, nullptr, 16);
            p.hi = std::stoi(hi, nullptr, 16);
            p.target = std::stoi(target, nullptr, 16);
            out.pointers.push_back(p);
        } else if (key == "inline") {
            TruthInline d;
            std::string start, end, routine;
            in >> d.bank >> start >> end >> routine;
            d.start = std::stoi(start, nullptr, 16);
            d.end = std::stoi(end, nullptr, 16);
            d.routine = std::stoi(routine, nullptr, 16);
            out.inlines.push_back(d);
        } else {
            return false;
        }
        if (in.fail()) return false;
    }
    for (const std::string &m : out.map)
        if (static_cast<int>(m.size()) != out.bankSize) return false;
    return out.banks > 0;
} catch (const std::exception &) { // a number that does not parse
    return false;
}

} // namespace orvane::test
