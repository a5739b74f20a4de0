// What the analysis knows of every byte of a CPU window: the role it is listed in, the label
// it gets and which step said so. The analysis writes it; the line pass, the listing writer,
// the label files and the export only read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace orvane {

/// What a byte is. The values are the ones CodeMap has always held.
enum class ByteRole : std::uint8_t {
    Unknown = 0, // no step has looked at it
    Data = 1,
    Start = 4,   // first byte of an instruction, the opcode
    Operand = 5, // a later byte of an instruction
    // Kinds of table entries (words, split tables) get values of their own here.
};

/// The label a place gets. The values are the ones LabelMap has always held.
enum class LabelKind : std::uint8_t {
    None = 0,
    Branch = 1, // only branches lead here
    Jump = 2,   // a call or jump leads here, or code enters here from outside
};

/// The step that decided a byte's role or label.
enum class Provenance : std::uint8_t {
    None,
    VectorTrace,      // the trace from the vectors and the entry points, the vector bytes
    ValidityScan,     // no instruction may start here
    LinearScan,       // the linear scan (RunTrace off, or after a trace was abandoned)
    CodeDataLog,      // an emulator's code/data log saw it run or read
    LabelFile,        // a label file
    ReachabilityRule, // reachability first: a jump table behind JMP (ind)
    ListingRule,      // the listing keeps it data (stack-trick argument, end of the bank)
    User,             // the user's own choice
    ProjectFile,      // a saved project
    TableWalk,        // reached through a table, a pushed address or past inline data
};

/// How the entries of a table found in the program lead to places.
enum class TableKind : std::uint8_t {
    Words,    // 16-bit little-endian addresses (JMP (ptr) tables, inline addresses)
    RtsWords, // 16-bit little-endian addresses minus one, pushed and reached through RTS
    Split,    // low bytes in one run, high bytes in another of the same length
    RtsSplit, // as Split, each address minus one
};

/// A table of addresses the analysis found or was told of. Its bytes keep the role Data; the
/// export writes them from labels.
struct FoundTable {
    TableKind kind = TableKind::Words;
    std::int32_t lo = 0;     // first byte (Words, RtsWords) or first low byte (Split, RtsSplit)
    std::int32_t hi = -1;    // first high byte (Split, RtsSplit); -1 otherwise
    std::int32_t count = 0;  // entries
    std::int32_t stride = 2; // bytes from one entry to the next (Words: 2; Split: 1; more for
                             // entries that carry other bytes between the addresses)
    std::vector<std::int32_t> targets; // per entry, the CPU address it leads to (adjust undone)
    Provenance from = Provenance::TableWalk;
};

/// A return address pushed as two immediates (LDA #>(target-1) / PHA / LDA #<(target-1) / PHA).
struct PushedAddress {
    std::int32_t hiOperand = 0; // CPU address of the immediate operand holding the high byte
    std::int32_t loOperand = 0; // ... and the low byte
    std::int32_t target = 0;    // where the RTS lands (pushed value + 1)
};

/// Bytes that follow a JSR and are read by the routine it calls, not run.
struct InlineData {
    std::int32_t start = 0;   // first byte after the JSR's operand
    std::int32_t end = 0;     // last byte of the data (inclusive); code resumes at end + 1
    std::int32_t routine = 0; // the routine that reads it
};

/// A block of PRG that a loop copies to RAM and the program runs there.
struct RunsElsewhere {
    std::int32_t start = 0, end = 0; // where it lies in the window (inclusive)
    std::int32_t runAt = 0;          // the RAM address its first byte runs at
};

/// One byte of the model.
struct ByteAttr {
    ByteRole role = ByteRole::Unknown; // as the listing lists it
    ByteRole mark = ByteRole::Unknown; // as the analysis steps marked it (the CodeMap's value)
    LabelKind label = LabelKind::None;
    Provenance from = Provenance::None; // the step that decided the role
};

/// The label a listed reference of kind `k` adds to a place already labelled `l`: a call or
/// jump target is one whatever else leads there; a branch target only where nothing does.
constexpr LabelKind mergeLabel(LabelKind l, LabelKind k) {
    return k == LabelKind::Jump || l == LabelKind::None ? k : l;
}

/// The bytes of one CPU window (the one-window listing's, or one PRG bank's), and the labels
/// its listed code gives places outside it (RAM, registers, other windows).
class ByteModel {
  public:
    /// count bytes from CPU address base, all unknown, no labels.
    void reset(std::int32_t base, std::size_t count) {
        base_ = base;
        bytes_.assign(count, ByteAttr{});
        outside_.clear();
        tables.clear();
        pushed.clear();
        inlineData.clear();
        copies.clear();
    }

    std::int32_t base() const { return base_; }
    std::int32_t end() const { return base_ + static_cast<std::int32_t>(bytes_.size()); }
    std::size_t size() const { return bytes_.size(); }
    bool holds(std::int32_t cpu) const { return cpu >= base_ && cpu < end(); }

    /// The byte at CPU address cpu; all unknown outside the window.
    ByteAttr at(std::int32_t cpu) const { return holds(cpu) ? bytes_[index(cpu)] : ByteAttr{}; }
    ByteRole role(std::int32_t cpu) const { return at(cpu).role; }
    /// The rule every reader follows: an instruction is listed where its first byte is.
    bool listedAsInstruction(std::int32_t cpu) const { return role(cpu) == ByteRole::Start; }
    LabelKind label(std::int32_t cpu) const {
        if (holds(cpu)) return bytes_[index(cpu)].label;
        const auto l = outside_.find(cpu);
        return l == outside_.end() ? LabelKind::None : l->second;
    }

    void setRole(std::int32_t cpu, ByteRole role, ByteRole mark, Provenance from) {
        if (!holds(cpu)) return;
        ByteAttr &b = bytes_[index(cpu)];
        b.role = role;
        b.mark = mark;
        b.from = from;
    }
    void setLabel(std::int32_t cpu, LabelKind l) {
        if (holds(cpu))
            bytes_[index(cpu)].label = l;
        else if (l == LabelKind::None)
            outside_.erase(cpu);
        else
            outside_[cpu] = l;
    }
    /// A listed reference of kind k to cpu (mergeLabel).
    void addLabel(std::int32_t cpu, LabelKind k) { setLabel(cpu, mergeLabel(label(cpu), k)); }
    void clearLabels() {
        for (ByteAttr &b : bytes_)
            b.label = LabelKind::None;
        outside_.clear();
    }
    /// Labels of places outside the window, by CPU address.
    const std::map<std::int32_t, LabelKind> &labelsOutside() const { return outside_; }

    // What the analysis found that leads from data to code, in address order.
    std::vector<FoundTable> tables;
    std::vector<PushedAddress> pushed;
    std::vector<InlineData> inlineData;
    std::vector<RunsElsewhere> copies;

  private:
    std::size_t index(std::int32_t cpu) const { return static_cast<std::size_t>(cpu - base_); }

    std::int32_t base_ = 0;
    std::vector<ByteAttr> bytes_;
    std::map<std::int32_t, LabelKind> outside_;
};

} // namespace orvane
