// The disassembler's state and its public entry points. No Qt types: the Go button, the
// command line and the byte editor all drive the same functions.
#pragma once

#include "core/CheckedTable.h"
#include "core/Game.h"
#include "core/Workspace.h"
#include "engine/ByteModel.h"
#include "engine/OutsideFacts.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

/// How a listing names its line addresses, its labels and the targets its instructions name.
/// The one-window listing has none (plain CPU addresses); the whole-ROM listing adds the bank
/// number wherever a CPU address alone is ambiguous.
class ListingNames {
  public:
    virtual ~ListingNames() = default;
    /// Appends the address column of the line at CPU address addr (width hex digits).
    virtual void appendAddress(std::string &out, std::int32_t addr, int width) const = 0;
    /// Appends the label of the line at CPU address addr, after the prefix.
    virtual void appendLabel(std::string &out, std::int32_t addr, int width) const = 0;
    /// Appends the label a call, jump or branch to CPU address target names, after the prefix;
    /// false (nothing appended) when no one label can name it.
    virtual bool appendTarget(std::string &out, std::int32_t target, int width) const = 0;
};

/// All engine state of one program run: current position, the line being built, the listing
/// lines, and the per-address maps. Tables are allocated once; every map is a CheckedTable (a
/// read outside gives 0, or -1 for branchLabelMap; a write outside is ignored).
///
/// Address rule: curAddr, LabelMap, branchLabelMap and lineAddr hold CPU addresses ($8000-$FFFF,
/// folded into $8000-$BFFF for a one-page game); InvalidMap and CodeMap are indexed by RomImage
/// index, reached from a CPU address through Game::retRomIndex exactly once. The inner steps
/// take the address they work on as an argument; curAddr is only the public decoder's cursor.
class Engine {
  public:
    static constexpr std::int32_t kLineMax = 98000;   // highest line index
    static constexpr std::int32_t kLabelHigh = 99000; // highest LabelMap index
    static constexpr std::int32_t kBranchLow = 0x8000;
    static constexpr std::int32_t kBranchHigh = 200000;

    Engine();

    // Scalar state.
    std::int32_t curAddr = 0;
    std::string lineBuf;
    std::int32_t lineIdx = 0;
    std::int32_t lineCount = 0;
    std::int32_t addToThisPos = 0;
    std::int32_t labelsReferenced = 0;
    std::int32_t linearFallback = 0;
    std::int16_t traceFailed = 0;
    std::int32_t firstLabelPosition = -1;
    std::int16_t scanPass = 0;
    std::int32_t scanBottom = 0x8000;
    /// CPU addresses the trace starts from after the vectors: entry points known from outside
    /// the trace (calls from other banks, a code/data log). Empty in a plain run; the caller
    /// that fills it also empties it.
    std::vector<std::int32_t> entryPoints;
    /// A code/data log and label files to take (set by the caller before Go), and what was read
    /// from them for the current run.
    FactSources factSources;
    OutsideFacts outside;
    /// Reachability first: 1 at each CPU address ($8000-$FFFF, folded) that a JSR or JMP byte
    /// of the image names. Filled by the validity passes while the setting is on, else empty.
    CheckedTable<std::uint8_t> callTargets{0x8000, 0xFFFF};
    /// Reachability first: the jump-table entries the last trace followed, in the order found,
    /// and the places tables, pushed addresses and inline data after a call led it to.
    std::vector<std::int32_t> tableEntries;
    /// Reachability first: the tables, pushed return addresses and inline data the last trace
    /// found, for the whole view (a model of no bytes holding only those records).
    ByteModel found;
    /// The listing's naming hook; null for the one-window listing.
    const ListingNames *names = nullptr;
    /// The window the line pass lists, as the analysis left it: the role and label of every
    /// byte. Written by the listing rule (settleListing) or taken from a whole-ROM bank; the
    /// line pass and the writers only read it.
    ByteModel model;

    /// Byte count of each opcode, 0 for values that are not instructions.
    std::uint8_t OpSizeTable[256] = {};

    // InvalidMap: 1 = no instruction may start here. Indexed by RomImage index.
    std::uint8_t invalidAt(std::int32_t index) const { return InvalidMap[index]; }
    void setInvalidAt(std::int32_t index, std::uint8_t v) { InvalidMap.set(index, v); }
    // CodeMap: what the analysis steps made of each byte and which step marked it. Indexed by
    // RomImage index.
    ByteRole codeAt(std::int32_t index) const { return CodeMap[index].role; }
    Provenance codeFromAt(std::int32_t index) const { return CodeMap[index].from; }
    /// The role of each of n bytes from RomImage index on, for a walk over a stretch of the
    /// window: out[k] is codeAt(index + k).
    void codeRolesAt(std::int32_t index, std::size_t n, ByteRole *out) const {
        if (const CodeMark *m = CodeMap.span(index, n)) {
            for (std::size_t k = 0; k < n; ++k)
                out[k] = m[k].role;
            return;
        }
        for (std::size_t k = 0; k < n; ++k)
            out[k] = codeAt(index + static_cast<std::int32_t>(k));
    }
    void setCodeAt(std::int32_t index, ByteRole role, Provenance from) {
        CodeMap.set(index, {role, from});
    }
    // LabelMap: the label of each place. Indexed by CPU address 0-99000. The steps use it while
    // they work; once the listing rule has run it holds the labels of `model`.
    LabelKind labelAt(std::int32_t addr) const { return LabelMap[addr]; }
    void setLabelAt(std::int32_t addr, LabelKind v) { LabelMap.set(addr, v); }
    // branchLabelMap: -1, or the address itself when a listed branch targets it. A branch target
    // is only ever stored at its own index, so one flag byte per address holds it.
    std::int32_t branchLabelAt(std::int32_t addr) const { return branchLabelMap[addr] ? addr : -1; }
    void setBranchLabelAt(std::int32_t addr) { branchLabelMap.set(addr, 1); }

    // Listing lines: the text built by the line pass and the CPU address of its first byte.
    std::string_view lineTextAt(std::int32_t i) const {
        if (i < 0 || i >= linesStored_) return {};
        const std::size_t b = lineStart_[i];
        return std::string_view(lineChars_.data() + b, lineStart_[i + 1] - b);
    }
    std::int32_t lineAddrAt(std::int32_t i) const { return lineAddr[i]; }
    void setLineAddrAt(std::int32_t i, std::int32_t addr) { lineAddr.set(i, addr); }
    /// Stores the text of line i; lines are filled in order, so i is at most one past the last.
    void setLineText(std::int32_t i, std::string_view text);
    /// Characters of all stored line texts together.
    std::size_t lineTextBytes() const { return lineChars_.size(); }
    /// Adds text to the end of line i, which must be the last one stored.
    void appendLineText(std::int32_t i, std::string_view text);

    void clearInvalidMap();
    void clearCodeMap();
    void clearLabelMap();
    void clearBranchLabelMap();
    void clearLineAddr();

  private:
    struct CodeMark {
        ByteRole role;
        Provenance from;
    };
    CheckedTable<std::uint8_t> InvalidMap;
    CheckedTable<CodeMark> CodeMap;
    CheckedTable<LabelKind> LabelMap;
    CheckedTable<std::uint8_t> branchLabelMap;
    CheckedTable<std::int32_t> lineAddr;
    // lineText: all lines in one buffer; line i runs from lineStart[i] to lineStart[i + 1].
    std::string lineChars_;
    CheckedTable<std::uint32_t> lineStart_;
    std::int32_t linesStored_ = 0;
};

/// The Go action of the Disassemble page: checks, loads, analyses and writes the listing.
/// Returns 0 when the listing was written, 1 when the run was refused or stopped (reported).
int GoClickDisassemble(Workspace &ws, Engine &eng);
/// The same with All Banks on: every PRG bank analysed and listed at its mapper's window, any
/// mapper and size. Returns 0 when the listing was written, 1 when refused (reported).
int GoClickDisassembleAllBanks(Workspace &ws, Engine &eng);

/// Fills OpSizeTable with the documented NMOS 6502 sizes (BRK 1, SED 1).
void procSetOpSize(Engine &eng);

/// Resets the engine state: 1 = full (also zeroes RomImage and InvalidMap), else partial.
void procCleanUp(Workspace &ws, Engine &eng, int partOrFull);

/// One step of the validity scan at CPU address wAddr: marks InvalidMap where no instruction
/// can start.
void procScanPosValid(Workspace &ws, Engine &eng, std::int32_t wAddr);

/// Decodes the instruction at CPU address wAddr (0 = at curAddr) as the last run set the
/// separator and display offset. scanType 1 appends its text to lineBuf and settles what
/// listing it settles (its target's label, a stack-trick argument); 0 marks CodeMap.
/// Leaves curAddr on the instruction's last byte.
void procScanPos(Workspace &ws, Engine &eng, std::int32_t wAddr, int scanType, int withComments);

} // namespace orvane
