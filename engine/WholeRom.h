// Whole-ROM mode: every PRG bank of the game, each at the CPU window its mapper puts it in.
// The analysis fills one BankAnalysis per bank in file order; the banked listing and the
// banked export both read that result and nothing else of the engine.
#pragma once

#include "core/BankLayout.h"
#include "engine/Engine.h"

#include <cstdint>
#include <vector>

namespace orvane {

/// One PRG bank as the whole-ROM analysis left it.
struct BankAnalysis {
    std::int32_t bank = 0;
    BankWindow window;               // the CPU window the listing and the export put it in
    std::int64_t fileOffset = 0;     // file offset of the bank's first byte
    std::vector<std::uint8_t> bytes; // the bank's bytes from window.start upward
    /// Per byte: 1 data, 4 first byte of an instruction, 5 operand byte (CodeMap's values).
    std::vector<std::uint8_t> code;
    /// Per byte: 0 no label, 1 branch target, 2 jump or call target (LabelMap's values).
    std::vector<std::uint8_t> label;
    long long instructionBytes = 0; // bytes listed as instructions, starts and operands

    std::int32_t start() const { return window.start; }
    std::int32_t end() const { return window.start + static_cast<std::int32_t>(bytes.size()); }
    bool holds(std::int32_t cpu) const { return cpu >= start() && cpu < end(); }
    std::size_t at(std::int32_t cpu) const { return static_cast<std::size_t>(cpu - start()); }
};

struct WholeRomAnalysis {
    BankLayout layout;
    std::vector<std::uint8_t> file;  // the whole game file
    std::vector<BankAnalysis> banks; // in file order

    /// The bank a reference from bank `from` to CPU address addr names: `from` itself when its
    /// window holds addr, else the bank that alone sits at addr in its window, else the one
    /// bank among those placed at addr that has a label there; -1 when none is known (RAM,
    /// registers, or more than one candidate).
    std::int32_t targetBank(std::int32_t from, std::int32_t addr) const;
};

/// Reads the game named by ws.txtInPathAndFln whole and analyses every PRG bank. Any mapper
/// and PRG size is taken (a mapper missing from the bank table gets the fallback layout, with
/// one status line saying so). Posts each step and every refusal on the status log. Returns 0
/// when `out` holds the analysis, 1 when the game was refused (reported).
int analyseWholeRom(Workspace &ws, Engine &eng, WholeRomAnalysis &out);

} // namespace orvane
