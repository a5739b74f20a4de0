// The disassembly window's analysis: the listing's own steps, kept as bytes and roles instead of
// listing lines.
#include "engine/ViewAnalysis.h"

#include "core/BankLayout.h"
#include "core/Workspace.h"
#include "engine/OpcodeTable.h"
#include "engine/ProjectFacts.h"
#include "engine/Steps.h"
#include "engine/WholeRom.h"

#include <algorithm>
#include <utility>

namespace orvane {

namespace {

constexpr std::uint8_t kFiller = 0x60; // RTS, as the whole-ROM views fill switchable slots
constexpr std::int32_t kVectors = 0xFFFA;

// A game of at most 32 KB under a mapper the one-window listing knows fits one CPU window;
// anything larger is shown bank by bank.
bool fitsOneWindow(const Game &g) {
    return g.windowMapper() && g.prgPages >= 1 && g.prgPages <= 2;
}

int analyseOneWindow(Workspace &ws, Engine &eng, ViewAnalysis &out) {
    if (procLoadRom(ws) == 1) return 1;
    if (readOutsideFacts(ws, eng.factSources, eng.outside) == 1) return 1;
    if (procProcess(ws, eng) == 1) return 1;
    const Game &g = ws.game;
    ViewBank b;
    b.shift = eng.addToThisPos;
    b.start = 0x8000 + b.shift;
    b.fixed = true;
    b.bytes.resize(static_cast<std::size_t>(g.prgEnd) + 1);
    for (std::int32_t k = 0; k <= g.prgEnd; ++k)
        b.bytes[static_cast<std::size_t>(k)] = g.rom(g.retRomIndex(0x8000 + k));
    b.model = eng.model;
    out.banked = false;
    out.nmi = g.nmiVector;
    out.reset = g.resetVector;
    out.irq = g.irqVector;
    out.banks.push_back(std::move(b));
    return 0;
}

void takeBank(const BankAnalysis &a, ViewBank &b) {
    b.bank = a.bank;
    b.start = a.start();
    b.shift = 0;
    b.fixed = a.window.fixed;
    b.bytes = a.bytes;
    b.model = a.model;
    b.entries = a.entries;
}

// The bank a view of `bank` at windowStart shows in slot s: the bank itself in its window, a
// fixed bank in its own, none (-1) in the other switchable slots.
std::int32_t shownInView(const BankLayout &l, int s, std::int32_t bank, std::int32_t windowStart) {
    if (l.slotWindow(s).start == windowStart) return bank;
    if (l.slot(s).fixed != kSwitchable) return fixedBankAt(l, l.slotWindow(s).start, bank);
    return -1;
}

// The PRG file offset of each byte of the view of `bank` from $8000 (-1: filler).
std::vector<std::int64_t> viewOffsets(const WholeRomAnalysis &rom, std::int32_t bank,
                                      std::int32_t windowStart) {
    const BankLayout &l = rom.layout;
    std::vector<std::int64_t> out(0x8000, -1);
    for (int s = 0; s < l.slotCount(); ++s) {
        const BankWindow w = l.slotWindow(s);
        const std::int32_t shown = shownInView(l, s, bank, windowStart);
        if (shown < 0) continue;
        const BankAnalysis &b = rom.banks[static_cast<std::size_t>(shown)];
        for (std::size_t k = 0;
             k < b.bytes.size() && w.start + k <= static_cast<std::size_t>(w.end); ++k)
            out[static_cast<std::size_t>(w.start - 0x8000) + k] =
                b.fileOffset - l.prgFileOffset() + static_cast<std::int64_t>(k);
    }
    return out;
}

// Labels where listed instructions name them, as the whole-ROM analysis places them: the kept
// entry points first, then every listed reference resolved against those alone.
void placeLabels(const Workspace &ws, WholeRomAnalysis &rom) {
    for (BankAnalysis &b : rom.banks) {
        b.model.clearLabels();
        for (std::int32_t e : b.entries)
            b.model.setLabel(e, LabelKind::Jump);
    }
    struct Ref {
        std::int32_t bank, addr;
        LabelKind kind;
    };
    std::vector<Ref> refs;
    for (BankAnalysis &b : rom.banks) {
        for (std::size_t k = 0; k < b.bytes.size(); ++k) {
            if (b.roleAt(k) != ByteRole::Start) continue;
            const Flow flow = flowOf(b.bytes[k]);
            if (flow != Flow::Branch && !hasWordTarget(flow)) continue;
            auto byte = [&](std::size_t j) {
                return j < b.bytes.size() ? b.bytes[j] : std::uint8_t{0};
            };
            const std::int32_t s = b.start() + static_cast<std::int32_t>(k);
            const std::int32_t t = flowTarget(flow, s, byte(k + 1), byte(k + 2));
            const LabelKind kind = listedReferenceLabel(flow, s, t, ws.options);
            if (kind == LabelKind::None) continue;
            if (t < 0x8000 || t > 0xFFFF) b.model.addLabel(t, kind);
            const std::int32_t tb = rom.targetBank(b.bank, t);
            if (tb >= 0) refs.push_back({tb, t, kind});
        }
    }
    for (const Ref &r : refs)
        rom.banks[static_cast<std::size_t>(r.bank)].model.addLabel(r.addr, r.kind);
}

} // namespace

int ViewAnalysis::bankHolding(std::int32_t shown, int near) const {
    if (near >= 0 && near < static_cast<int>(banks.size()) &&
        banks[static_cast<std::size_t>(near)].holds(shown))
        return near;
    int found = -1;
    for (std::size_t i = 0; i < banks.size(); ++i) {
        if (!banks[i].holds(shown)) continue;
        // A bank wired in its window is what the CPU sees there whatever else may be selected.
        if (banks[i].fixed) return static_cast<int>(i);
        if (found < 0) found = static_cast<int>(i);
    }
    return found;
}

int ViewAnalysis::indexOfBank(std::int32_t bank) const {
    if (!banked) return banks.empty() ? -1 : 0;
    for (std::size_t i = 0; i < banks.size(); ++i)
        if (banks[i].bank == bank) return static_cast<int>(i);
    return -1;
}

int analyseForView(Workspace &ws, Engine &eng, bool allBanks, ViewAnalysis &out) {
    out = ViewAnalysis{};
    Options &opt = ws.options;
    opt.setSymbols();
    setOpSizesFromSettings(eng, opt);
    procCleanUp(ws, eng, 1);
    if (!allBanks && procReadHeader(ws, 0) == 0 && fitsOneWindow(ws.game))
        return analyseOneWindow(ws, eng, out);

    auto rom = std::make_shared<WholeRomAnalysis>();
    if (analyseWholeRom(ws, eng, *rom) == 1) return 1;
    out.banked = true;
    out.bankDigits = rom->layout.bankDigits();
    out.vectorsBank = rom->layout.vectorsBank();
    const std::size_t n = rom->file.size();
    // The vectors as the power-on bank holds them: the last six bytes of the PRG.
    const std::int64_t v = rom->layout.prgFileOffset() + rom->layout.prgBytes() - 6;
    if (v >= 16 && static_cast<std::size_t>(v) + 6 <= n) {
        auto word = [&](std::int64_t at) {
            return rom->file[static_cast<std::size_t>(at)] |
                   rom->file[static_cast<std::size_t>(at) + 1] << 8;
        };
        out.nmi = word(v);
        out.reset = word(v + 2);
        out.irq = word(v + 4);
    }
    out.banks.resize(rom->banks.size());
    for (std::size_t i = 0; i < rom->banks.size(); ++i)
        takeBank(rom->banks[i], out.banks[i]);
    out.rom = std::move(rom);
    return 0;
}

int reanalyseViewBank(Workspace &ws, Engine &eng, ViewAnalysis &view, std::size_t index) {
    if (!view.banked || !view.rom || index >= view.rom->banks.size() || !view.rom->prgMarks.empty())
        return 1;
    WholeRomAnalysis &rom = *view.rom;
    const BankLayout &l = rom.layout;
    BankAnalysis &r = rom.banks[index];
    const std::int32_t bank = r.bank;
    // The project as it stands now; a bank it places elsewhere needs every bank placed again.
    if (readProjectFacts(ws, eng.factSources, rom.project) == 1) return 1;
    const std::int32_t placed = rom.project.placementOf(bank);
    if (placed >= 0 && placed != r.window.start) return 1;

    // The bank at the window it was placed in, traced as the whole-ROM analysis traces it.
    Workspace viewWs;
    viewWs.options = ws.options;
    procCleanUp(viewWs, eng, 1);
    loadBankView(viewWs.game, rom, bank, r.window.start, kFiller);
    Game &g = viewWs.game;
    const std::int32_t vb = l.vectorsBank();
    const int vs = l.slotAt(kVectors);
    const bool vectorsInView =
        vb >= 0 && vs >= 0 &&
        (l.slotWindow(vs).start == r.window.start ? bank == vb
                                                  : fixedBankAt(l, kVectors, bank) == vb);
    if (vectorsInView && (bank == vb || r.window.fixed)) {
        auto at = [&](std::int32_t a) { return g.rom(a) | g.rom(a + 1) << 8; };
        g.nmiVector = at(0xFFFA);
        g.resetVector = at(0xFFFC);
        g.irqVector = at(0xFFFE);
        if (g.irqVector == 0) viewWs.options.NoIrqVector = 1;
    }
    // The entry points the whole-ROM analysis gives the bank, in the order it finds them: the
    // vectors of other banks, the project's entry points and code ranges, then every call into
    // the bank's window. Those it kept last time are not taken as such: a project edit may have
    // taken away what led to them.
    std::vector<EntryPoint> found;
    CrossBankCalls calls;
    calls.initial(rom, found);
    for (std::int64_t off : rom.project.starts)
        if (off / l.bankSize() == bank)
            found.push_back(
                {r.window.start + static_cast<std::int32_t>(off % l.bankSize()), bank, -1});
    for (const BankAnalysis &b : rom.banks)
        if (b.bank != bank) calls.fromBank(rom, b, found);
    std::vector<std::int32_t> entries;
    for (const EntryPoint &e : found) {
        const int s = l.slotAt(e.addr);
        if ((e.bank >= 0 && e.bank != bank) || !r.holds(e.addr) || s < 0 || !l.canSit(bank, s))
            continue;
        // A bank wired elsewhere is not tried in a switchable window.
        if (e.bank < 0 && l.homeWindow(bank).fixed && l.slot(s).fixed == kSwitchable) continue;
        if (std::find(entries.begin(), entries.end(), e.addr) == entries.end())
            entries.push_back(e.addr);
    }
    eng.entryPoints.clear();
    for (std::int32_t t : entries)
        if (flowOf(g.rom(t)) != Flow::Break) eng.entryPoints.push_back(t);
    eng.linearFallback = 0;
    OutsideFacts saved;
    std::swap(saved, eng.outside);
    if (rom.project.given)
        projectView(rom.project, viewOffsets(rom, bank, r.window.start), eng.outside.project);
    const bool stopped = procAnalyse(viewWs, eng, true) == 1;
    std::swap(saved, eng.outside);
    std::vector<std::int32_t> kept = stopped ? std::vector<std::int32_t>{} : eng.entryPoints;
    // The places the project leads to in this bank are kept entry points too.
    if (!stopped)
        for (std::int32_t t : projectTargets(saved.project))
            if (r.holds(t) && std::find(kept.begin(), kept.end(), t) == kept.end())
                kept.push_back(t);
    eng.entryPoints.clear();
    r.linearFallback = eng.linearFallback == 1;
    const std::int32_t first = r.window.start;
    const std::int32_t last = r.end() - 1;
    r.model.reset(first, r.bytes.size());
    if (stopped) {
        for (std::int32_t s = first; s <= last; ++s)
            r.model.setRole(s, ByteRole::Data, ByteRole::Data, Provenance::None);
    } else {
        settleListedRoles(viewWs, eng, first, last, r.model);
        addProjectTables(saved.project, r.model);
    }
    r.instructionBytes = 0;
    for (std::int32_t s = first; s <= last; ++s) {
        const ByteAttr b = r.model.at(s);
        r.model.setRole(s, b.role, b.role, b.from);
        if (b.role != ByteRole::Data) ++r.instructionBytes;
    }
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](std::int32_t t) { return !r.model.listedAsInstruction(t); }),
               kept.end());
    r.entries = std::move(kept);
    procCleanUp(viewWs, eng, 1);
    placeLabels(ws, rom);
    for (std::size_t i = 0; i < rom.banks.size(); ++i)
        takeBank(rom.banks[i], view.banks[i]);
    return 0;
}

} // namespace orvane
