// What the exported source is made of: the game file cut into its parts, and for the CPU
// window the listing shows, the role of every byte (instruction start, operand, data) as the
// engine's model lists it. A code/data log and label files reach it through the analysis, as
// they reach the listing. The writer only reads it.
#pragma once

#include "engine/Engine.h"
#include "engine/WholeRom.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvane {

/// One run of the file: where it sits in the file, and at which CPU address it is assembled.
struct FilePart {
    enum class Kind : std::uint8_t { Header, Trainer, Window, Bank, Chr, Extra };
    Kind kind;
    std::int64_t fileOffset;
    std::int64_t size;
    std::int32_t cpu; // assembly address of the first byte
    int bank;         // PRG page of a Bank part, or of a Window part's first byte
};

/// Program bytes at CPU addresses and the role of each: the listing's window, or one PRG bank
/// of the whole-ROM export.
struct CodeSpan {
    std::int32_t base = 0x8000;      // CPU address of the first byte
    std::vector<std::uint8_t> bytes; // from base upward
    std::vector<ByteRole> role;      // per byte: Start, Operand or Data
    std::vector<std::uint8_t> size;  // instruction size at a Start, else 0
    std::vector<LabelKind> labelMap; // the listing's label kind per byte

    std::int32_t vectorStart = 0; // CPU address of the six vector bytes; -1 when none are here
    bool labelsOnBranches = true; // branch targets carry labels in the listing

    // What leads from data to code, at the span's addresses: the source writes them from the
    // labels of their targets.
    std::vector<FoundTable> tables;
    std::vector<PushedAddress> pushed;

    std::int32_t end() const { return base + static_cast<std::int32_t>(bytes.size()); }
    bool inWindow(std::int32_t cpu) const { return cpu >= base && cpu < end(); }
    std::size_t at(std::int32_t cpu) const { return static_cast<std::size_t>(cpu - base); }
    /// The start of the instruction or data byte that holds the address cpu.
    std::int32_t startOf(std::int32_t cpu) const;
};

struct SourceModel : CodeSpan {
    std::vector<std::uint8_t> file; // the whole game file
    std::vector<FilePart> parts;    // in file order, covering the file without gaps

    // The span is the CPU window of the listing ($8000-$FFFF, or one 16 KB page at $8000 or
    // $C000).
    std::int32_t engineShift = 0; // window address minus the engine's (folded) address
    /// Bytes the listing shows as instructions.
    long long listedInstructionBytes = 0;
    /// Comments of label files at the window's addresses.
    std::map<std::int32_t, std::string> comments;

    /// True when the window addresses a and b lie in the same file part.
    bool samePart(std::int32_t a, std::int32_t b) const;
};

/// The whole-ROM export's model: the game file in parts (one Window part per PRG bank, at the
/// CPU window the analysis put it in) and one span per bank.
struct BankedModel {
    std::vector<FilePart> parts; // in file order, covering the file without gaps
    std::vector<CodeSpan> banks; // per PRG bank, in file order
    /// Bytes the analysis marked as instructions, whether or not the export can take them.
    long long listedInstructionBytes = 0;
};

/// Builds the model from the engine's model of the window after procProcess and the game file.
/// Returns false when the game file cannot be read.
bool buildSourceModel(const Workspace &ws, const Engine &eng, SourceModel &m);

/// Builds the banked model from a whole-ROM analysis. An instruction is taken as the analysis
/// lists it where it stays off the vectors; other bytes are data. Returns false when the banks do
/// not lie inside the file.
bool buildBankedModel(const Engine &eng, const WholeRomAnalysis &a, bool labelsOnBranches,
                      BankedModel &m);

} // namespace orvane
