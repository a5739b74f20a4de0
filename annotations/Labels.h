// Label names and comments for places of the game, as debuggers and the assembler know them,
// and the rule that makes every name a usable assembler symbol.
#pragma once

#include "annotations/RomShape.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

class StatusLog;

enum class MemoryKind : std::uint8_t {
    PrgRom,      // offset into the PRG ROM
    InternalRam, // $0000-$07FF (the mirrors up to $1FFF fold onto it)
    SaveRam,     // offset from $6000, battery-backed cartridge RAM
    WorkRam,     // offset from $6000, cartridge RAM without a battery
    Register,    // a CPU address of $2000-$5FFF: picture, sound, input and mapper registers
};

struct Label {
    MemoryKind kind = MemoryKind::PrgRom;
    std::int32_t offset = 0;      // into the memory of `kind` (a CPU address for Register)
    std::int32_t cpuAddress = -1; // where the CPU sees it; -1 when the file does not say
    std::int32_t bank = -1;       // PrgRom: 16 KB bank (offset / 16384); -1 otherwise
    std::string name;             // empty for a comment without a name
    std::string comment;          // lines joined by "\n"
    std::int32_t size = 1;        // bytes named from `offset` on (arrays, .res)
    bool equate = false;          // an ld65 equate: the value may be a number rather than a place
    bool alias = false;           // a further name of a place that an earlier label already names
    std::string written;          // the name as the file wrote it, when it had to change
    std::string origin;           // "FILE line N", for reports
};

/// Two labels name the same place when kind and offset agree.
inline bool samePlace(const Label &a, const Label &b) {
    return a.kind == b.kind && a.offset == b.offset;
}

/// The text with each control character and NUL shown as "\xNN", for status lines: names read
/// from label files must not reach a terminal as raw control bytes.
std::string printable(const std::string &text);

/// Kind and offset of a CPU address below $8000; false for ROM addresses.
bool placeOfCpuAddress(std::int32_t addr, const RomShape &rom, Label &label);

/// True for a name ca65 takes as a label: a letter or "_", then letters, digits and "_", and
/// not a mnemonic or a register name.
bool isAssemblerSymbol(const std::string &name);
/// The renaming rule: every run of characters a symbol cannot hold becomes one "_"; a name that
/// then starts with a digit, is empty, or is a mnemonic or register name gets "_" in front.
std::string toAssemblerSymbol(const std::string &name);

/// Settles the names of labels read from one or more files, in their order:
/// 1. a name that is not an assembler symbol is renamed by toAssemblerSymbol;
/// 2. a name already given to another place gets "_2", "_3", ... (the first suffix no label
///    uses);
/// 3. a further name for a place that already has one is kept and marked as an alias;
/// 4. the same name for the same place again is folded into the first (its comment kept when
///    the first had none).
/// Each rename and alias is posted as a warning; nothing is dropped.
void settleLabelNames(std::vector<Label> &labels, StatusLog &status);

} // namespace orvane
