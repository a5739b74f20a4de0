// Whole-ROM mode: every PRG bank of the game, each at the CPU window its mapper puts it in.
// The analysis fills one BankAnalysis per bank in file order; the banked listing and the
// banked export both read that result and nothing else of the engine.
#pragma once

#include "core/BankLayout.h"
#include "engine/Engine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

/// One PRG bank as the whole-ROM analysis left it.
struct BankAnalysis {
    std::int32_t bank = 0;
    BankWindow window;               // the CPU window the listing and the export put it in
    std::int64_t fileOffset = 0;     // file offset of the bank's first byte
    std::vector<std::uint8_t> bytes; // the bank's bytes from window.start upward
    /// Role, label and provenance of every byte at the window, as the banked listing lists it,
    /// and the labels its code gives RAM and registers.
    ByteModel model;
    long long instructionBytes = 0; // bytes listed as instructions, starts and operands
    /// CPU addresses where entry points from outside the bank were kept (traced from).
    std::vector<std::int32_t> entries;
    bool linearFallback = false; // its trace failed and the linear scan took over

    std::int32_t start() const { return window.start; }
    std::int32_t end() const { return window.start + static_cast<std::int32_t>(bytes.size()); }
    bool holds(std::int32_t cpu) const { return cpu >= start() && cpu < end(); }
    std::size_t at(std::int32_t cpu) const { return static_cast<std::size_t>(cpu - start()); }
    /// The role of byte k (from the window's start).
    ByteRole roleAt(std::size_t k) const {
        return model.role(start() + static_cast<std::int32_t>(k));
    }
    LabelKind labelAt(std::size_t k) const {
        return model.label(start() + static_cast<std::int32_t>(k));
    }
};

struct WholeRomAnalysis {
    BankLayout layout;
    std::vector<std::uint8_t> file;  // the whole game file
    std::vector<BankAnalysis> banks; // in file order
    /// The code/data log's attribute (cdl::k...) per PRG byte, by PRG file offset; empty: none.
    std::vector<std::uint8_t> prgMarks;
    /// The project of the run (its ranges, entry points, names and bank placements); not
    /// given when there is none.
    ProjectFacts project;

    /// The log's mark of byte k of bank b (0 when there is no log).
    std::uint8_t markAt(const BankAnalysis &b, std::size_t k) const;
    bool loggedCode(const BankAnalysis &b) const;

    /// The bank a reference from bank `from` to CPU address addr names: `from` itself when its
    /// window holds addr, else the bank that alone sits at addr in its window, else the one
    /// bank among those placed at addr that has a label there; -1 when none is known (RAM,
    /// registers, or more than one candidate).
    std::int32_t targetBank(std::int32_t from, std::int32_t addr) const;
};

/// A CPU address where code may start, found outside the bank that holds it.
struct EntryPoint {
    std::int32_t addr = 0;
    std::int32_t bank = -1; // the bank it lies in, or -1: every bank that can sit at addr
    std::int32_t from = -1; // the bank whose code names it; -1: known from outside the banks
};

/// Where the whole-ROM analysis gets the entry points of banks the vectors do not lead to.
class EntrySource {
  public:
    virtual ~EntrySource() = default;
    /// Entry points known before any bank is traced.
    virtual void initial(const WholeRomAnalysis &rom, std::vector<EntryPoint> &out) = 0;
    /// Entry points one bank's analysis reveals (`bank` as it was analysed, at its window).
    virtual void fromBank(const WholeRomAnalysis &rom, const BankAnalysis &bank,
                          std::vector<EntryPoint> &out) = 0;
};

/// The source the trace gives: every call or jump a bank's listed code makes out of its own
/// window, and the vector words of banks that carry vectors but are not the power-on bank.
class CrossBankCalls : public EntrySource {
  public:
    void initial(const WholeRomAnalysis &rom, std::vector<EntryPoint> &out) override;
    void fromBank(const WholeRomAnalysis &rom, const BankAnalysis &bank,
                  std::vector<EntryPoint> &out) override;
};

/// The bank fixed in the slot holding CPU address addr that goes with bank `near` (the same
/// outer bank where the mapper has them); -1 when the slot is switchable.
std::int32_t fixedBankAt(const BankLayout &layout, std::int32_t addr, std::int32_t near);

/// Fills g as a 32 KB mapper-0 game showing `bank` at the window starting at windowStart, the
/// banks fixed beside it in their slots and `filler` in every other slot; vectors 0.
void loadBankView(Game &g, const WholeRomAnalysis &rom, std::int32_t bank, std::int32_t windowStart,
                  std::uint8_t filler);

/// One status line for a bank, "Bank 03 at $8000: 6120 of 8192 bytes listed as code."
std::string bankStatusLine(const WholeRomAnalysis &rom, const BankAnalysis &bank);

/// Reads the game named by ws.txtInPathAndFln whole and analyses every PRG bank, with the
/// code/data log and project of eng.factSources when they name them: in each bank's view,
/// logged code is listed as instructions traced from its starts, logged data as data, and the
/// project's ranges beat the log; a bank the project places is listed at that window. Any mapper
/// and PRG size is taken (a mapper missing from the bank table gets the fallback layout, with
/// one status line saying so). Posts each step and every refusal on the status log. Returns 0
/// when `out` holds the analysis, 1 when the game was refused (reported).
int analyseWholeRom(Workspace &ws, Engine &eng, WholeRomAnalysis &out);
/// The same with the entry-point sources given (tried in order, every round).
int analyseWholeRom(Workspace &ws, Engine &eng, WholeRomAnalysis &out,
                    const std::vector<EntrySource *> &sources);

} // namespace orvane
