// Pieces shared by the label file readers: lines, hex numbers and ROM places.
#pragma once

#include "annotations/Labels.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::labeltext {

/// What one reader learns beside its labels.
struct Reading {
    std::string fileName;
    const RomShape &rom;
    std::string refusal;               // set when the file is refused
    std::vector<std::string> warnings; // posted when it is not
    std::string at(std::size_t line) const { return fileName + " line " + std::to_string(line); }
    int refuse(std::size_t line) {
        refusal = "Attempt failed: Line " + std::to_string(line) + " of " + fileName +
                  " is not understood.";
        return 1;
    }
    int refuseOutside(std::size_t line) {
        refusal = "Attempt failed: Line " + std::to_string(line) + " of " + fileName +
                  " names a place outside the game.";
        return 1;
    }
};

/// The file's lines without line ends (a leading byte-order mark dropped).
std::vector<std::string_view> splitLines(std::string_view text);
std::string_view trim(std::string_view s);
/// One to `maxDigits` hex digits, nothing else.
bool parseHex(std::string_view s, std::size_t maxDigits, std::uint32_t &value);
/// A PRG ROM label at PRG offset `offset` seen at `cpu` (-1: unknown).
void setRomPlace(Label &label, std::int32_t offset, std::int32_t cpu);
/// The PRG offset of a CPU address of $8000-$FFFF in a game of up to 32 KB, as mapper 0 shows
/// it; -1 for larger games, where the address alone does not say which bank.
std::int32_t flatRomOffset(std::int32_t cpu, const RomShape &rom);
/// True when `size` bytes from the label's place lie inside its memory.
bool fits(const Label &label, const RomShape &rom);

int parseNl(std::string_view text, Reading &r, std::vector<Label> &out);
int parseMlb(std::string_view text, Reading &r, std::vector<Label> &out);
int parseDbg(std::string_view text, Reading &r, std::vector<Label> &out);

} // namespace orvane::labeltext
