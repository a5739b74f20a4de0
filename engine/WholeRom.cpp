// Whole-ROM mode: every PRG bank analysed at a CPU window its mapper shows it in.
//
// Each bank is analysed in a 32 KB view game: the bank at its window, the bank fixed in each
// fixed slot at its own (the one of the same outer bank), and every other switchable slot
// filled with RTS, a byte that is a valid instruction everywhere, so a call into a bank that is
// not in view counts as valid and ends there. The one-window steps (entry guards, validity
// passes, trace, linear fallback, vector bytes) run on that view unchanged, so every setting
// acts as it does on a one-window game; only the bank's own window is kept from each view.
//
// Where the traces start:
//  - the power-on vectors bank and the banks fixed beside it are traced from the vectors;
//  - every other start is an entry point from an EntryFinder: a CPU address, in one bank or in
//    every bank that can sit there. A bank is tried at each window an entry names, and an entry
//    is kept only where the validity scan lets an instruction start and not on a BRK byte, where
//    no call lands (entries are guesses; a bad one must not spoil a bank). The first source is
//    the traces themselves (CrossBankCalls): each call or jump a bank's code makes out of its
//    own window. Whatever a new trace reaches feeds the next round, until a round brings no new
//    entry point.
//  - a bank no trace reaches stays data, as untraced bytes are in the one-window listing; with
//    RunTrace off every bank gets the linear scan at its first window.
// A bank that can sit in more than one window (MMC3's $8000 and $A000) is tried at each window
// an entry point names and placed where the evidence is strongest: calls and jumps of its own
// code that land on its own instructions (in a window the bank was not built for they point out
// of it) and kept entry points named from outside the switchable banks. Entry points from other
// switchable banks only break ties: they come from wherever those banks were tried, right or
// wrong. Then the most entry points kept; last, the first window.
// Last, each code map is made what the line pass lists (an instruction that would run past the
// end of its bank is data) and labels go where listed instructions name them: a branch in its
// own bank, a call or jump in the bank targetBank finds; the kept entry points are labels too.
#include "engine/WholeRom.h"

#include "annotations/CodeDataLog.h"
#include "annotations/RomShape.h"
#include "core/FileIo.h"
#include "core/Hex.h"
#include "engine/OpcodeTable.h"
#include "engine/OutsideFacts.h"
#include "engine/Steps.h"
#include "engine/Tables.h"

#include <algorithm>
#include <memory>

namespace orvane {

namespace {

// The bank a view of `bank` at windowStart shows in slot s: the bank itself in its window, a
// fixed bank in its own, none (-1) in the other switchable slots.
std::int32_t shownInView(const BankLayout &l, int s, std::int32_t bank, std::int32_t windowStart) {
    if (l.slotWindow(s).start == windowStart) return bank;
    if (l.slot(s).fixed != kSwitchable) return fixedBankAt(l, l.slotWindow(s).start, bank);
    return -1;
}

constexpr std::uint8_t kFiller = 0x60; // RTS: valid anywhere, ends any thread that enters it
constexpr std::int32_t kVectors = 0xFFFA;

// Every byte of the bank data, as for a bank no trace reaches.
void markAllData(BankAnalysis &b) {
    b.model.reset(b.start(), b.bytes.size());
    for (std::int32_t s = b.start(); s < b.end(); ++s)
        b.model.setRole(s, ByteRole::Data, ByteRole::Data, Provenance::VectorTrace);
}

// Where the instruction at byte k of the bank leads (flowTarget), with the operand bytes the
// bank holds.
std::int32_t targetAt(const BankAnalysis &b, std::size_t k) {
    auto byte = [&](std::size_t j) { return j < b.bytes.size() ? b.bytes[j] : std::uint8_t{0}; };
    return flowTarget(flowOf(b.bytes[k]), b.start() + static_cast<std::int32_t>(k), byte(k + 1),
                      byte(k + 2));
}

// The slot holding CPU address addr is fixed: whatever sits in a fixed window beside it is always
// there too, so an instruction may run across the seam between the two.
bool fixedSlotAt(const BankLayout &l, std::int32_t addr) {
    const int s = addr >= 0x8000 && addr <= 0xFFFF ? l.slotAt(addr) : -1;
    return s >= 0 && l.slot(s).fixed != kSwitchable;
}

// Size of the instruction at byte k of a bank as its listing decodes it.
int sizeAt(const Engine &eng, const BankAnalysis &b, std::size_t k) {
    return eng.OpSizeTable[b.bytes[k]];
}

/// One try of a bank at one window: its entry points there and what the analysis made of it.
struct Placement {
    BankAnalysis result; // window, bytes, code; entries: the ones given
    std::vector<std::int32_t> kept;
    bool dirty = true;
    bool analysed = false;
    bool initial = false; // analysed whether or not an entry point leads here
    // Calls and jumps of its code that land on its own instruction starts: in a window the
    // bank was not built for they point out of it.
    std::size_t selfRefs = 0;
    // Entry points named from outside the switchable banks (a fixed bank, vectors, a log):
    // unlike calls from switchable banks, they do not depend on where those banks were tried.
    std::vector<std::int32_t> trusted;
    std::size_t evidence() const {
        std::size_t n = selfRefs;
        for (std::int32_t t : kept)
            n += std::find(trusted.begin(), trusted.end(), t) != trusted.end();
        return n;
    }
};

class WholeRomRun {
  public:
    WholeRomRun(Workspace &ws, Engine &eng, WholeRomAnalysis &rom)
        : ws_(ws), eng_(eng), rom_(rom), l_(rom.layout), tries_(rom.banks.size()) {
        view_.options = ws.options;
    }

    void run(const std::vector<EntryFinder *> &sources);

  private:
    void seed(const std::vector<EntryFinder *> &sources);
    void settle(const std::vector<EntryFinder *> &sources);
    const Placement *best(std::int32_t bank) const;
    Placement *placement(std::int32_t bank, std::int32_t windowStart, bool create);
    void take(const EntryPoint &e);
    void analyse(std::int32_t bank, Placement &p);
    void finish();
    void joinSeams();
    void viewMarks(std::int32_t bank, std::int32_t windowStart,
                   std::vector<std::uint8_t> &out) const;
    /// The PRG file offset of each byte of the view from $8000 (-1: filler).
    std::vector<std::int64_t> viewOffsets(std::int32_t bank, std::int32_t windowStart) const;
    /// Calls take(index from $8000, bank, index in the bank) for each byte of the view.
    template <class Take>
    void forEachViewByte(std::int32_t bank, std::int32_t windowStart, Take &&take) const;
    /// The window the project places a bank at, or -1.
    std::int32_t placedAt(std::int32_t bank) const;

    Workspace &ws_;
    Engine &eng_;
    WholeRomAnalysis &rom_;
    const BankLayout &l_;
    Workspace view_;
    std::vector<std::vector<Placement>> tries_; // per bank, in the order first tried
    std::vector<EntryPoint> found_;             // entry points not yet taken
    std::vector<std::int32_t> locked_; // per bank: the only window it may be tried at (-1: none)
    bool traced_ = true;
};

Placement *WholeRomRun::placement(std::int32_t bank, std::int32_t windowStart, bool create) {
    for (Placement &p : tries_[static_cast<std::size_t>(bank)])
        if (p.result.window.start == windowStart) return &p;
    if (!create) return nullptr;
    const int s = l_.slotAt(windowStart);
    if (s < 0 || !l_.canSit(bank, s)) return nullptr;
    Placement p;
    const BankAnalysis &base = rom_.banks[static_cast<std::size_t>(bank)];
    p.result.bank = bank;
    p.result.window = l_.slotWindow(s);
    p.result.fileOffset = base.fileOffset;
    p.result.bytes = base.bytes;
    tries_[static_cast<std::size_t>(bank)].push_back(std::move(p));
    return &tries_[static_cast<std::size_t>(bank)].back();
}

void WholeRomRun::take(const EntryPoint &e) {
    const int s = l_.slotAt(e.addr);
    if (s < 0) return;
    const std::int32_t start = l_.slotWindow(s).start;
    const bool trusted = e.from < 0 || l_.homeWindow(e.from).fixed;
    auto add = [&](std::int32_t bank) {
        if (bank < 0 || bank >= l_.bankCount() || !l_.canSit(bank, s)) return;
        if (!locked_.empty() && locked_[static_cast<std::size_t>(bank)] != start) return;
        const std::int32_t placed = placedAt(bank);
        if (placed >= 0 && placed != start) return;
        std::int32_t addr = e.addr;
        Placement *p = placement(bank, start, false);
        // A bank fixed in two slots (16 KB NROM) is analysed at one: the other is its mirror.
        if (!p && l_.slot(s).fixed != kSwitchable)
            for (Placement &q : tries_[static_cast<std::size_t>(bank)])
                if (q.result.window.fixed) {
                    p = &q;
                    addr = addr - start + q.result.window.start;
                }
        if (!p) p = placement(bank, start, true);
        if (!p) return;
        BankAnalysis &r = p->result;
        if (!r.holds(addr)) return; // past the end of a short bank
        if (trusted && std::find(p->trusted.begin(), p->trusted.end(), addr) == p->trusted.end())
            p->trusted.push_back(addr);
        if (std::find(r.entries.begin(), r.entries.end(), addr) != r.entries.end()) return;
        // Already an instruction start there: tracing from it again would change nothing.
        if (p->analysed && r.model.listedAsInstruction(addr)) return;
        r.entries.push_back(addr);
        p->dirty = true;
    };
    if (e.bank >= 0) {
        add(e.bank);
        return;
    }
    // A bank wired elsewhere (MMC3's last banks) is listed there, not tried here.
    for (std::int32_t b : l_.banksAt(e.addr))
        if (!l_.homeWindow(b).fixed || l_.slot(s).fixed != kSwitchable) add(b);
}

void WholeRomRun::analyse(std::int32_t bank, Placement &p) {
    BankAnalysis &r = p.result;
    procCleanUp(view_, eng_, 1);
    loadBankView(view_.game, rom_, bank, r.window.start, kFiller);
    Game &g = view_.game;
    view_.options = ws_.options;
    // Traced from the vectors: the bank that holds them at power-on and the banks fixed beside
    // it, in a view whose vector slot shows that bank.
    const std::int32_t vb = l_.vectorsBank();
    const int vs = l_.slotAt(kVectors);
    const bool vectorsInView =
        vb >= 0 && vs >= 0 &&
        (l_.slotWindow(vs).start == r.window.start ? bank == vb
                                                   : fixedBankAt(l_, kVectors, bank) == vb);
    if (vectorsInView && (bank == vb || r.window.fixed)) {
        auto at = [&](std::int32_t a) { return g.rom(a) | g.rom(a + 1) << 8; };
        g.nmiVector = at(0xFFFA);
        g.resetVector = at(0xFFFC);
        g.irqVector = at(0xFFFE);
        if (g.irqVector == 0) view_.options.NoIrqVector = 1;
    }
    // No call lands on BRK: a guess there would walk the zero fill of an empty bank.
    eng_.entryPoints.clear();
    for (std::int32_t t : r.entries)
        if (flowOf(g.rom(t)) != Flow::Break) eng_.entryPoints.push_back(t);
    eng_.linearFallback = 0;
    // The log's marks for the whole view, the fixed banks beside this one included; the
    // one-window steps take them as the marks of a 32 KB game.
    OutsideFacts saved;
    std::swap(saved, eng_.outside);
    if (!rom_.prgMarks.empty()) viewMarks(bank, r.window.start, eng_.outside.prgMarks);
    if (rom_.project.given)
        projectView(rom_.project, viewOffsets(bank, r.window.start), eng_.outside.project);
    const bool stopped = procAnalyse(view_, eng_, true) == 1;
    std::swap(saved, eng_.outside);
    p.kept = stopped ? std::vector<std::int32_t>{} : eng_.entryPoints;
    // The places the project leads to in this bank are kept entry points (labelled) too.
    if (!stopped)
        for (std::int32_t t : projectTargets(saved.project))
            if (r.holds(t) && std::find(p.kept.begin(), p.kept.end(), t) == p.kept.end())
                p.kept.push_back(t);
    eng_.entryPoints.clear();
    r.linearFallback = eng_.linearFallback == 1;

    // The bank as the listing rule lists it; its labels are placed once every bank is known.
    const std::int32_t first = r.window.start;
    const std::int32_t last = r.end() - 1;
    r.instructionBytes = 0;
    if (stopped) {
        markAllData(r);
    } else {
        // Between banks that always sit side by side (both windows fixed), an instruction runs
        // across the seam as it does in the view: its first bytes are listed in the bank
        // before, its operand bytes here are its own.
        std::int32_t from = first;
        const bool joined = r.window.fixed && r.end() == last + 1;
        if (joined && fixedSlotAt(l_, first - 1))
            for (std::int32_t j = 2; j >= 1; --j) {
                const std::int32_t i = g.retRomIndex(first - j);
                const int n = eng_.OpSizeTable[g.rom(i)];
                if (eng_.codeAt(i) == ByteRole::Start && eng_.invalidAt(i) == 0 && n > j)
                    from = std::min(last + 1, first - j + n);
            }
        const std::int32_t to = joined && fixedSlotAt(l_, last + 1) ? last + 2 : last;
        ByteModel settled;
        if (from <= to) settleListedRoles(view_, eng_, from, to, settled);
        r.model.reset(first, r.bytes.size());
        for (std::int32_t a = first; a <= last; ++a) {
            const ByteAttr b = a < from ? ByteAttr{ByteRole::Operand, ByteRole::Operand,
                                                   LabelKind::None, Provenance::VectorTrace}
                                        : settled.at(a);
            r.model.setRole(a, b.role, b.mark, b.from);
        }
        r.model.tables = std::move(settled.tables);
        r.model.pushed = std::move(settled.pushed);
        r.model.inlineData = std::move(settled.inlineData);
        r.model.copies = std::move(settled.copies);
    }
    if (!stopped) addProjectTables(saved.project, r.model);
    r.model.clearLabels();
    // A bank's listing knows its bytes only as listed: the marks of the view are not kept.
    for (std::int32_t s = first; s <= last; ++s) {
        const ByteAttr b = r.model.at(s);
        r.model.setRole(s, b.role, b.role, b.from);
        if (b.role != ByteRole::Data) ++r.instructionBytes;
    }
    p.selfRefs = 0;
    for (std::size_t k = 0; k < r.bytes.size(); ++k) {
        if (r.roleAt(k) != ByteRole::Start || !hasWordTarget(flowOf(r.bytes[k]))) continue;
        const std::int32_t t = targetAt(r, k);
        if (t != r.start() + static_cast<std::int32_t>(k) && r.model.listedAsInstruction(t))
            ++p.selfRefs;
    }
    p.kept.erase(std::remove_if(p.kept.begin(), p.kept.end(),
                                [&](std::int32_t t) { return !r.model.listedAsInstruction(t); }),
                 p.kept.end());
    p.analysed = true;
    p.dirty = false;
}

template <class Take>
void WholeRomRun::forEachViewByte(std::int32_t bank, std::int32_t windowStart, Take &&take) const {
    for (int s = 0; s < l_.slotCount(); ++s) {
        const BankWindow w = l_.slotWindow(s);
        const std::int32_t shown = shownInView(l_, s, bank, windowStart);
        if (shown < 0) continue;
        const BankAnalysis &b = rom_.banks[static_cast<std::size_t>(shown)];
        for (std::size_t k = 0;
             k < b.bytes.size() && w.start + k <= static_cast<std::size_t>(w.end); ++k)
            take(static_cast<std::size_t>(w.start - 0x8000) + k, b, k);
    }
}

void WholeRomRun::viewMarks(std::int32_t bank, std::int32_t windowStart,
                            std::vector<std::uint8_t> &out) const {
    out.assign(0x8000, 0);
    forEachViewByte(bank, windowStart, [&](std::size_t at, const BankAnalysis &b, std::size_t k) {
        out[at] = rom_.markAt(b, k);
    });
}

std::vector<std::int64_t> WholeRomRun::viewOffsets(std::int32_t bank,
                                                   std::int32_t windowStart) const {
    std::vector<std::int64_t> out(0x8000, -1);
    forEachViewByte(bank, windowStart, [&](std::size_t at, const BankAnalysis &b, std::size_t k) {
        out[at] = b.fileOffset - l_.prgFileOffset() + static_cast<std::int64_t>(k);
    });
    return out;
}

std::int32_t WholeRomRun::placedAt(std::int32_t bank) const {
    const std::int32_t w = rom_.project.placementOf(bank);
    const int s = w >= 0 ? l_.slotAt(w) : -1;
    return s >= 0 && l_.canSit(bank, s) ? l_.slotWindow(s).start : -1;
}

void WholeRomRun::seed(const std::vector<EntryFinder *> &sources) {
    const std::int32_t n = l_.bankCount();
    const std::int32_t vb = l_.vectorsBank();
    const int vs = l_.slotAt(kVectors);
    for (std::int32_t b = 0; b < n; ++b) {
        // The vectors bank goes where the vectors are read from it (a 16 KB NROM game's one
        // bank is fixed at $8000 and at $C000).
        const BankWindow home = b == vb && l_.canSit(b, vs) ? l_.slotWindow(vs) : l_.homeWindow(b);
        // A bank the log saw run is traced from its logged starts: at the window it is locked
        // to, else at its home window.
        std::int32_t start = home.start;
        const bool logged = rom_.loggedCode(rom_.banks[static_cast<std::size_t>(b)]);
        if (logged && !locked_.empty() && locked_[static_cast<std::size_t>(b)] >= 0)
            start = locked_[static_cast<std::size_t>(b)];
        // A bank the project places is listed at that window, whatever leads into it.
        const std::int32_t placed = placedAt(b);
        if (placed >= 0) start = placed;
        if (!traced_ || home.fixed || b == vb || logged || placed >= 0)
            if (Placement *p = placement(b, start, true)) p->initial = true;
    }
    if (traced_) {
        for (EntryFinder *src : sources)
            src->initial(rom_, found_);
        // The project's entry points and code ranges, in their banks.
        const ProjectFacts &project = rom_.project;
        for (std::int64_t off : project.starts) {
            const std::int32_t b = static_cast<std::int32_t>(off / l_.bankSize());
            if (b < 0 || b >= n) continue;
            const std::int32_t placed = placedAt(b);
            const std::int32_t at = placed >= 0 ? placed : l_.homeWindow(b).start;
            found_.push_back({at + static_cast<std::int32_t>(off % l_.bankSize()), b, -1});
        }
    }
}

void WholeRomRun::settle(const std::vector<EntryFinder *> &sources) {
    for (;;) {
        for (const EntryPoint &e : found_)
            take(e);
        found_.clear();
        bool any = false;
        for (std::size_t b = 0; b < tries_.size(); ++b) {
            for (std::size_t k = 0; k < tries_[b].size(); ++k) {
                Placement &p = tries_[b][k];
                if (!p.dirty) continue;
                any = true;
                analyse(static_cast<std::int32_t>(b), p);
                if (traced_)
                    for (EntryFinder *src : sources)
                        src->fromBank(rom_, p.result, found_);
            }
        }
        if (!any) break;
    }
}

const Placement *WholeRomRun::best(std::int32_t bank) const {
    const Placement *best = nullptr;
    for (const Placement &p : tries_[static_cast<std::size_t>(bank)]) {
        if (best) {
            const std::size_t e = p.evidence(), f = best->evidence();
            if (e < f || (e == f && p.kept.size() < best->kept.size())) continue;
            if (e == f && p.kept.size() == best->kept.size() &&
                p.result.window.start > best->result.window.start)
                continue;
        }
        best = &p;
    }
    // Nothing kept anywhere: data at its first window.
    if (best && best->kept.empty() && !best->initial) return nullptr;
    return best;
}

void WholeRomRun::run(const std::vector<EntryFinder *> &sources) {
    const std::int32_t n = l_.bankCount();
    traced_ = ws_.options.RunTrace == 1;
    seed(sources);
    settle(sources);
    bool several = false;
    for (const std::vector<Placement> &t : tries_)
        several = several || t.size() > 1;
    if (traced_ && several) {
        // Each bank at the window chosen, the entry points found again: those named by banks
        // tried at a window they did not get are dropped with them.
        locked_.assign(static_cast<std::size_t>(n), -1);
        for (std::int32_t b = 0; b < n; ++b)
            if (const Placement *p = best(b))
                locked_[static_cast<std::size_t>(b)] = p->result.window.start;
        for (std::vector<Placement> &t : tries_)
            t.clear();
        seed(sources);
        settle(sources);
    }
    procCleanUp(view_, eng_, 1);
    finish();
}

// Each instruction that runs across the seam into the fixed bank beside its own keeps its
// operand bytes there, and only where that bank lists them as operands; an instruction the two
// sides do not agree on is data on both.
void WholeRomRun::joinSeams() {
    for (BankAnalysis &b : rom_.banks) {
        if (!b.window.fixed || b.bytes.empty() || !fixedSlotAt(l_, b.end())) continue;
        const std::int32_t nb = fixedBankAt(l_, b.end(), b.bank);
        BankAnalysis *next = nb >= 0 ? &rom_.banks[static_cast<std::size_t>(nb)] : nullptr;
        const bool adjacent = next && next->start() == b.end() && next->window.fixed;
        // The operand bytes the next bank holds of the instruction that ends this one.
        std::int32_t start = -1, over = 0;
        for (std::size_t k = b.bytes.size() >= 2 ? b.bytes.size() - 2 : 0; k < b.bytes.size(); ++k)
            if (b.roleAt(k) == ByteRole::Start) {
                const std::int32_t n = sizeAt(eng_, b, k);
                const std::int32_t beyond =
                    static_cast<std::int32_t>(k) + n - static_cast<std::int32_t>(b.bytes.size());
                start = b.start() + static_cast<std::int32_t>(k);
                over = beyond > 0 ? beyond : 0;
            }
        bool agreed = adjacent && over > 0 && next->bytes.size() > static_cast<std::size_t>(over);
        for (std::int32_t j = 0; agreed && j < over; ++j)
            agreed = next->roleAt(static_cast<std::size_t>(j)) == ByteRole::Operand;
        if (over > 0 && !agreed) {
            b.model.setRole(start, ByteRole::Data, ByteRole::Data, Provenance::ListingRule);
            for (std::int32_t a = start + 1; a < b.end(); ++a)
                b.model.setRole(a, ByteRole::Data, ByteRole::Data, Provenance::ListingRule);
            b.instructionBytes -= b.end() - start;
        }
        if (!adjacent) continue;
        // Operand bytes at the start of the next bank that no instruction here runs into.
        for (std::size_t j = agreed ? static_cast<std::size_t>(over) : 0;
             j < next->bytes.size() && next->roleAt(j) == ByteRole::Operand; ++j) {
            next->model.setRole(next->start() + static_cast<std::int32_t>(j), ByteRole::Data,
                                ByteRole::Data, Provenance::ListingRule);
            --next->instructionBytes;
        }
    }
}

void WholeRomRun::finish() {
    for (std::int32_t b = 0; b < l_.bankCount(); ++b) {
        const Placement *chosen = best(b);
        if (!chosen) continue;
        BankAnalysis &out = rom_.banks[static_cast<std::size_t>(b)];
        out = chosen->result;
        out.entries = chosen->kept;
        for (std::int32_t e : out.entries)
            out.model.setLabel(e, LabelKind::Jump);
    }
    joinSeams();
    // Labels where listed instructions name them, resolved against the entry labels alone so
    // the order banks are visited in cannot change a name.
    struct Ref {
        std::int32_t bank;
        std::int32_t addr;
        LabelKind kind;
    };
    std::vector<Ref> refs;
    for (BankAnalysis &b : rom_.banks) {
        for (std::size_t k = 0; k < b.bytes.size(); ++k) {
            if (b.roleAt(k) != ByteRole::Start) continue;
            const Flow flow = flowOf(b.bytes[k]);
            const std::int32_t s = b.start() + static_cast<std::int32_t>(k);
            if (flow != Flow::Branch && !hasWordTarget(flow)) continue;
            const std::int32_t t = targetAt(b, k);
            const LabelKind kind = listedReferenceLabel(flow, s, t, ws_.options);
            if (kind == LabelKind::None) continue;
            // RAM and registers: the bank's own label, for the label files.
            if (t < 0x8000 || t > 0xFFFF) b.model.addLabel(t, kind);
            const std::int32_t tb = rom_.targetBank(b.bank, t);
            if (tb >= 0) refs.push_back({tb, t, kind});
        }
    }
    for (const Ref &r : refs)
        rom_.banks[static_cast<std::size_t>(r.bank)].model.addLabel(r.addr, r.kind);
    labelFoundTargets(rom_);
}

} // namespace

void loadBankView(Game &g, const WholeRomAnalysis &rom, std::int32_t bank, std::int32_t windowStart,
                  std::uint8_t filler) {
    const BankLayout &l = rom.layout;
    for (int s = 0; s < l.slotCount(); ++s) {
        const BankWindow w = l.slotWindow(s);
        const std::int32_t shown = shownInView(l, s, bank, windowStart);
        const std::vector<std::uint8_t> *bytes =
            shown >= 0 ? &rom.banks[static_cast<std::size_t>(shown)].bytes : nullptr;
        const std::size_t n = static_cast<std::size_t>(w.end - w.start + 1);
        const std::size_t copied = bytes ? std::min(n, bytes->size()) : 0;
        if (copied > 0) g.setRomRange(w.start, bytes->data(), copied);
        if (copied < n) g.fillRom(w.start + static_cast<std::int32_t>(copied), n - copied, filler);
    }
    g.prgPages = 2;
    g.chrPages = 0;
    g.mapper = 0;
    g.prgBase = 0x8000;
    g.prgEnd = 0x7FFF;
    g.gameEnd = 0xFFF9;
    g.nmiVector = g.resetVector = g.irqVector = 0;
}

std::int32_t fixedBankAt(const BankLayout &layout, std::int32_t addr, std::int32_t near) {
    const int s = layout.slotAt(addr);
    if (s < 0 || layout.slot(s).fixed == kSwitchable) return -1;
    const std::int32_t outer = layout.row().outerBanks;
    std::int32_t found = -1;
    for (std::int32_t b : layout.banksAt(addr)) {
        if (outer > 0 && near >= 0 && b / outer == near / outer) return b;
        if (found < 0) found = b;
    }
    return found;
}

void CrossBankCalls::initial(const WholeRomAnalysis &rom, std::vector<EntryPoint> &out) {
    // A bank that carries vectors of its own but is not the one shown at power-on (32 KB
    // banks, MMC1's other outer bank): its vectors are where an interrupt would enter it.
    // The power-on bank's vectors that lead into a switchable window (an NMI routine in
    // UxROM's $8000 window) enter every bank that can sit there, as a call would; a fixed
    // bank beside the vectors is traced from them already.
    const std::int32_t vb = rom.layout.vectorsBank();
    for (const BankAnalysis &b : rom.banks) {
        if (!b.holds(kVectors + 5)) continue;
        for (std::int32_t v = kVectors; v < kVectors + 6; v += 2) {
            const std::int32_t t = b.bytes[b.at(v)] | b.bytes[b.at(v + 1)] << 8;
            if (b.bank != vb && b.holds(t)) out.push_back({t, b.bank});
            if (b.bank == vb && !b.holds(t) && t >= 0x8000 && fixedBankAt(rom.layout, t, vb) < 0)
                out.push_back({t, -1, -1});
        }
    }
}

void CrossBankCalls::fromBank(const WholeRomAnalysis &rom, const BankAnalysis &b,
                              std::vector<EntryPoint> &out) {
    for (std::size_t k = 0; k < b.bytes.size(); ++k) {
        if (b.roleAt(k) != ByteRole::Start) continue;
        const Flow flow = flowOf(b.bytes[k]);
        // Code that runs off the end of its window goes on in the bank fixed after it.
        const std::int32_t next =
            b.start() + static_cast<std::int32_t>(k) + sizeOfMode(kOpcodes[b.bytes[k]].mode);
        if (next >= b.end() && next <= 0xFFFF && !endsRoute(flow) && flow != Flow::Break)
            out.push_back({next, fixedBankAt(rom.layout, next, b.bank), b.bank});
        if (flow != Flow::Branch && !hasWordTarget(flow)) continue;
        const std::int32_t t = targetAt(b, k);
        if (t < 0x8000 || t > 0xFFFF || b.holds(t)) continue;
        out.push_back({t, fixedBankAt(rom.layout, t, b.bank), b.bank});
    }
    foundTargetsOutside(rom, b, out);
}

std::int32_t WholeRomAnalysis::targetBank(std::int32_t from, std::int32_t addr) const {
    if (addr < 0x8000 || addr > 0xFFFF) return -1;
    if (from >= 0 && static_cast<std::size_t>(from) < banks.size() && banks[from].holds(addr))
        return from;
    std::int32_t found = -1;
    for (const BankAnalysis &b : banks) {
        if (!b.holds(addr)) continue;
        if (layout.isOnlyBankAt(b.bank, addr)) return b.bank;
        if (b.model.label(addr) == LabelKind::None) continue;
        if (found >= 0) return -1;
        found = b.bank;
    }
    return found;
}

std::uint8_t WholeRomAnalysis::markAt(const BankAnalysis &b, std::size_t k) const {
    const std::int64_t p = b.fileOffset - layout.prgFileOffset() + static_cast<std::int64_t>(k);
    return p >= 0 && static_cast<std::size_t>(p) < prgMarks.size()
               ? prgMarks[static_cast<std::size_t>(p)]
               : 0;
}

bool WholeRomAnalysis::loggedCode(const BankAnalysis &b) const {
    for (std::size_t k = 0; k < b.bytes.size() && !prgMarks.empty(); ++k)
        if (markAt(b, k) & cdl::kCode) return true;
    return false;
}

std::string bankStatusLine(const WholeRomAnalysis &rom, const BankAnalysis &b) {
    return "Bank " + retHexLong(b.bank, rom.layout.bankDigits()) + " at $" +
           retHexLong(b.start(), 4) + ": " + dec(b.instructionBytes) + " of " +
           dec(static_cast<long long>(b.bytes.size())) + " bytes listed as code.";
}

int analyseWholeRom(Workspace &ws, Engine &eng, WholeRomAnalysis &out) {
    CrossBankCalls calls;
    return analyseWholeRom(ws, eng, out, {&calls});
}

int analyseWholeRom(Workspace &ws, Engine &eng, WholeRomAnalysis &out,
                    const std::vector<EntryFinder *> &sources) {
    out = WholeRomAnalysis{};
    if (!readFile(ws.txtInPathAndFln, out.file) || out.file.size() < 16) {
        ws.updateStatus(".Nes file too small. No actions taken.");
        return 1;
    }
    out.layout =
        BankLayout::fromHeader(out.file.data(), static_cast<std::int64_t>(out.file.size()));
    const BankLayout &l = out.layout;
    if (l.bankCount() == 0 || !l.prgInFile()) {
        ws.updateStatus(".Nes file too small. No actions taken.");
        return 1;
    }
    ws.updateStatus(l.statusLine());
    out.banks.reserve(static_cast<std::size_t>(l.bankCount()));
    for (std::int32_t b = 0; b < l.bankCount(); ++b) {
        BankAnalysis a;
        a.bank = b;
        a.window = l.homeWindow(b);
        a.fileOffset = l.prgFileOffset() + static_cast<std::int64_t>(b) * l.bankSize();
        // A short last bank holds only what the file has of it.
        const std::int64_t left = l.prgBytes() - static_cast<std::int64_t>(b) * l.bankSize();
        const std::int32_t n = static_cast<std::int32_t>(
            std::min<std::int64_t>(a.window.end - a.window.start + 1, left));
        a.bytes.resize(static_cast<std::size_t>(n));
        const std::int64_t first = n > 0 ? l.fileOffset(b, a.window.start) : -1;
        if (first >= 0 && l.fileOffset(b, a.window.start + n - 1) == first + n - 1) {
            // The usual case: the bank lies whole and in order in the file.
            std::copy_n(out.file.begin() + first, n, a.bytes.begin());
        } else {
            for (std::int32_t k = 0; k < n; ++k) {
                const std::int64_t off = l.fileOffset(b, a.window.start + k);
                a.bytes[static_cast<std::size_t>(k)] =
                    off >= 0 ? out.file[static_cast<std::size_t>(off)] : 0;
            }
        }
        markAllData(a);
        out.banks.push_back(std::move(a));
    }
    if (readProjectFacts(ws, eng.factSources, out.project) == 1) return 1;
    if (!eng.factSources.cdlPath.empty() &&
        readLoggedMarks(ws, eng.factSources.cdlPath, wholeFileShape(out.file, l), out.prgMarks) ==
            1)
        return 1;
    maskLoggedMarks(out.project, out.prgMarks);
    Options &opt = ws.options;
    opt.setSymbols();
    setOpSizesFromSettings(eng, opt);
    WholeRomRun(ws, eng, out).run(sources);
    return 0;
}

} // namespace orvane
