// The banked listing: every bank of the whole-ROM analysis in file order, each at its window,
// written by the one-window line pass and listing writer; a naming hook adds the bank numbers.
#include "annotations/Labels.h"
#include "core/Hex.h"
#include "engine/OutsideFacts.h"
#include "engine/Steps.h"
#include "engine/WholeRom.h"

#include <memory>
#include <set>

namespace orvane {

namespace {

class BankNames : public ListingNames {
  public:
    explicit BankNames(const WholeRomAnalysis &rom) : rom_(rom) {}

    /// The bank being listed.
    void setBank(std::int32_t b) {
        bank_ = b;
        colon_.clear();
        appendHex(colon_, b, rom_.layout.bankDigits());
        underscore_ = colon_ + '_';
        colon_ += ':';
        slotEnd_ = -1;
    }

    // The lines of a bank come in address order, so whether the bank is the only one at an
    // address is worked out once per slot.
    void appendAddress(std::string &out, std::int32_t addr, int width) const override {
        if (!onlyHere(addr)) out += colon_;
        appendHex(out, addr, width);
    }
    void appendLabel(std::string &out, std::int32_t addr, int width) const override {
        if (!onlyHere(addr)) out += underscore_;
        appendHex(out, addr, width);
    }
    bool appendTarget(std::string &out, std::int32_t target, int width) const override {
        if (target < 0x8000 || target > 0xFFFF) {
            appendHex(out, target, width); // RAM and registers: as in the one-window listing
            return true;
        }
        const std::int32_t tb = rom_.targetBank(bank_, target);
        if (tb < 0) return false;
        appendBanked(out, tb, target, width, '_');
        return true;
    }

  private:
    bool onlyHere(std::int32_t addr) const {
        if (addr < slotStart_ || addr > slotEnd_) {
            const BankLayout &l = rom_.layout;
            const int s = l.slotAt(addr);
            if (s < 0) return l.isOnlyBankAt(bank_, addr);
            const BankWindow w = l.slotWindow(s);
            slotStart_ = w.start;
            slotEnd_ = w.end;
            only_ = l.isOnlyBankAt(bank_, addr);
        }
        return only_;
    }
    void appendBanked(std::string &out, std::int32_t b, std::int32_t addr, int width,
                      char sep) const {
        if (!rom_.layout.isOnlyBankAt(b, addr)) {
            appendHex(out, b, rom_.layout.bankDigits());
            out += sep;
        }
        appendHex(out, addr, width);
    }

    const WholeRomAnalysis &rom_;
    std::int32_t bank_ = 0;
    std::string colon_, underscore_; // "03:" and "03_"
    mutable std::int32_t slotStart_ = 0, slotEnd_ = -1;
    mutable bool only_ = false;
};

// Loads one analysed bank into the view engine and runs the line pass over it.
void listBank(Workspace &view, Engine &eng, const WholeRomAnalysis &rom, const BankAnalysis &b) {
    procCleanUp(view, eng, 1);
    Game &g = view.game;
    loadBankView(g, rom, b.bank, b.start(), 0x00);
    // The vectors name lines in the bank that holds them and in the banks fixed beside it.
    if (b.holds(0xFFFF) || b.window.fixed) {
        auto at = [&](std::int32_t a) { return g.rom(a) | g.rom(a + 1) << 8; };
        g.nmiVector = at(0xFFFA);
        g.resetVector = at(0xFFFC);
        g.irqVector = at(0xFFFE);
    }
    if (g.irqVector == 0) view.options.NoIrqVector = 1;
    loadModel(eng, b.model);
    eng.addToThisPos = 0;
    eng.lineBuf.clear();
    // Operand bytes of an instruction that runs in from the bank before are listed with it.
    std::int32_t first = b.start();
    while (first < b.end() && b.model.role(first) == ByteRole::Operand)
        ++first;
    procLinePass(view, eng, first, b.end() - 1);
}

} // namespace

int wholeRomLabels(Workspace &ws, Engine &eng, RomShape &shape, std::vector<Label> &out) {
    const Options &opt = ws.options;
    WholeRomAnalysis rom;
    BankedNames given;
    if (analyseWholeRom(ws, eng, rom) == 1 ||
        readBankedNames(ws, rom, eng.factSources.labelPaths, given) == 1)
        return 1;
    shape = wholeFileShape(rom.file, rom.layout);
    out.clear();
    if (opt.UseLabels == 0) return 0;
    std::set<std::pair<int, std::int32_t>> placed;
    auto add = [&](Label l) {
        if (placed.insert({static_cast<int>(l.kind), l.offset}).second) out.push_back(std::move(l));
    };
    auto view = std::make_unique<Workspace>();
    BankNames names(rom);
    eng.names = &names;
    for (const BankAnalysis &b : rom.banks) {
        view->options = opt;
        names.setBank(b.bank);
        viewNames(rom, given, b.bank, eng.outside);
        listBank(*view, eng, rom, b);
        // Named as the banked listing names each label line.
        for (std::int32_t i = 0; i < eng.lineCount; ++i) {
            const std::int32_t r = IsALabel(*view, eng, i);
            if (r == -1) continue;
            const std::int32_t a = eng.lineAddrAt(i);
            if (!b.holds(a)) continue; // a fixed bank's lines belong to that bank
            Label l;
            l.kind = MemoryKind::PrgRom;
            l.offset = static_cast<std::int32_t>(b.fileOffset - rom.layout.prgFileOffset()) +
                       (a - b.start());
            l.bank = l.offset / RomShape::kBankSize;
            l.cpuAddress = a;
            if (const std::string *own = outsideName(eng, a)) {
                l.name = *own;
            } else {
                l.name = opt.labelPrefix;
                if (r <= -2)
                    l.name += vectorLabel(r);
                else
                    names.appendLabel(l.name, a, opt.inOpAddrLen);
            }
            auto c = eng.outside.comments.find(a);
            if (c != eng.outside.comments.end()) l.comment = c->second;
            add(std::move(l));
        }
        // Calls and jumps into RAM and registers, as the bank's lines name them.
        for (Label &l : ramCallLabels(eng, opt.labelPrefix, shape))
            add(std::move(l));
    }
    eng.names = nullptr;
    eng.outside = OutsideFacts{};
    // The names read that no label line of the listing shows are carried through.
    for (const auto &[place, name] : given.rom) {
        Label l;
        l.kind = MemoryKind::PrgRom;
        const BankAnalysis &b = rom.banks[static_cast<std::size_t>(place.first)];
        l.offset = static_cast<std::int32_t>(b.fileOffset - rom.layout.prgFileOffset()) +
                   (place.second - b.start());
        l.bank = l.offset / RomShape::kBankSize;
        l.cpuAddress = place.second;
        l.name = name;
        add(std::move(l));
    }
    for (const auto &[addr, name] : given.other) {
        Label l;
        if (!placeOfCpuAddress(addr, shape, l)) continue;
        l.name = name;
        add(std::move(l));
    }
    procCleanUp(*view, eng, 1);
    return 0;
}

int GoClickDisassembleAllBanks(Workspace &ws, Engine &eng) {
    const StrongerByDefault analysis(ws.options);
    if (startListingJob(ws, eng) == 1) return 1;
    Options &opt = ws.options;
    // The header block reads the game's header fields; the banks come from the analysis.
    procReadHeader(ws, 0);
    ws.enableGo(false);
    WholeRomAnalysis rom;
    BankedNames given;
    if (analyseWholeRom(ws, eng, rom) == 1 ||
        readBankedNames(ws, rom, eng.factSources.labelPaths, given) == 1) {
        ws.enableGo(true);
        return 1;
    }
    long long labels = 0;
    bool fallback = false;
    for (const BankAnalysis &b : rom.banks) {
        ws.updateStatus(bankStatusLine(rom, b));
        for (std::size_t k = 0; k < b.bytes.size(); ++k)
            labels += b.labelAt(k) != LabelKind::None;
        fallback = fallback || b.linearFallback;
    }
    ws.updateStatus("Writing output file");

    std::string out;
    if (opt.valIncludeHeader == 1) procWriteHeader(ws, out);
    auto view = std::make_unique<Workspace>();
    BankNames names(rom);
    eng.names = &names;
    for (const BankAnalysis &b : rom.banks) {
        view->options = opt;
        if (b.bank > 0) out += "\r\n";
        out += opt.commCoreSymb + " Bank " + retHexLong(b.bank, rom.layout.bankDigits()) + " at $" +
               retHexLong(b.start(), 4) + "\r\n";
        names.setBank(b.bank);
        viewNames(rom, given, b.bank, eng.outside);
        listBank(*view, eng, rom, b);
        procWriteLines(*view, eng, out);
    }
    eng.names = nullptr;
    eng.outside = OutsideFacts{};
    procCleanUp(*view, eng, 1);
    eng.labelsReferenced = static_cast<std::int32_t>(labels);
    eng.linearFallback = fallback ? 1 : 0;
    return procWriteFile(ws, eng, out);
}

} // namespace orvane
