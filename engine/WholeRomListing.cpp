// The banked listing: every bank of the whole-ROM analysis in file order, each at its window,
// written by the one-window line pass and listing writer; a naming hook adds the bank numbers.
#include "core/Hex.h"
#include "engine/Steps.h"
#include "engine/WholeRom.h"

#include <memory>

namespace orvane {

namespace {

class BankNames : public ListingNames {
  public:
    explicit BankNames(const WholeRomAnalysis &rom) : rom_(rom) {}
    std::int32_t bank = 0; // the bank being listed

    void appendAddress(std::string &out, std::int32_t addr, int width) const override {
        appendBanked(out, bank, addr, width, ':');
    }
    void appendLabel(std::string &out, std::int32_t addr, int width) const override {
        appendBanked(out, bank, addr, width, '_');
    }
    bool appendTarget(std::string &out, std::int32_t target, int width) const override {
        if (target < 0x8000 || target > 0xFFFF) {
            appendHex(out, target, width); // RAM and registers: as in the one-window listing
            return true;
        }
        const std::int32_t tb = rom_.targetBank(bank, target);
        if (tb < 0) return false;
        appendBanked(out, tb, target, width, '_');
        return true;
    }

  private:
    void appendBanked(std::string &out, std::int32_t b, std::int32_t addr, int width,
                      char sep) const {
        if (!rom_.layout.isOnlyBankAt(b, addr)) {
            appendHex(out, b, rom_.layout.bankDigits());
            out += sep;
        }
        appendHex(out, addr, width);
    }

    const WholeRomAnalysis &rom_;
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
    for (std::size_t k = 0; k < b.bytes.size(); ++k) {
        const std::int32_t a = b.start() + static_cast<std::int32_t>(k);
        eng.setCodeAt(a, b.code[k]);
        eng.setInvalidAt(a, b.code[k] == 1 ? 1 : 0);
        eng.setLabelAt(a, b.label[k]);
    }
    eng.addToThisPos = 0;
    eng.lineBuf.clear();
    procLinePass(view, eng, b.start(), b.end() - 1);
}

} // namespace

int GoClickDisassembleAllBanks(Workspace &ws, Engine &eng) {
    if (startListingJob(ws, eng) == 1) return 1;
    Options &opt = ws.options;
    // The header block reads the game's header fields; the banks come from the analysis.
    procReadHeader(ws, 0);
    ws.enableGo(false);
    WholeRomAnalysis rom;
    if (analyseWholeRom(ws, eng, rom) == 1) {
        ws.enableGo(true);
        return 1;
    }
    long long labels = 0;
    bool fallback = false;
    for (const BankAnalysis &b : rom.banks) {
        ws.updateStatus(bankStatusLine(rom, b));
        for (std::uint8_t l : b.label)
            labels += l > 0;
        fallback = fallback || b.linearFallback;
    }
    ws.updateStatus("Writing output file");

    opt.cSep = opt.cLSep = opt.codeSeparator();
    std::string out;
    opt.indent = opt.valTabNonLabels == 1 ? opt.cTab : std::string();
    if (opt.valIncludeHeader == 1) procWriteHeader(ws, out);
    auto view = std::make_unique<Workspace>();
    BankNames names(rom);
    eng.names = &names;
    for (const BankAnalysis &b : rom.banks) {
        view->options = opt;
        if (b.bank > 0) out += "\r\n";
        out += opt.commCoreSymb + " Bank " + retHexLong(b.bank, rom.layout.bankDigits()) +
               " at $" + retHexLong(b.start(), 4) + "\r\n";
        names.bank = b.bank;
        listBank(*view, eng, rom, b);
        procWriteLines(*view, eng, out);
    }
    eng.names = nullptr;
    procCleanUp(*view, eng, 1);
    eng.labelsReferenced = static_cast<std::int32_t>(labels);
    eng.linearFallback = fallback ? 1 : 0;
    return procWriteFile(ws, eng, out);
}

} // namespace orvane
