// How the program bytes of an exported source lie in the linked file so that an edit does not
// move what must stay put. A part of the program is cut into memory areas: the padding at the
// end of an area (a run of one byte that nothing names or reads) is left to ld65's fill, so the
// code before it may grow into it or shrink without moving the next area, and the six vector
// bytes are an area of their own at $FFFA. Growth past the padding is ld65's overflow error.
#pragma once

#include "export/AsmSyntax.h"
#include "export/SourceModel.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace orvane {

/// One memory area of a program part, with the segment of the same name.
struct LayoutArea {
    std::string name;     // memory area and segment
    std::int32_t cpu = 0; // CPU address of its first byte
    std::int32_t size = 0;
    std::int32_t content = 0; // bytes the source writes from cpu; the rest is padding
    int fill = 0;             // the byte ld65 pads with: the game's own padding byte
};

/// The areas of each program part, by the part's segment name.
using SourceLayout = std::map<std::string, std::vector<LayoutArea>>;

/// A run of one byte this long or longer is written as one reservation, and inside a part it
/// is padding the code before it may grow into.
constexpr std::int32_t kFillRunBytes = 32;
/// Inside a part, a run after data ends an area only when it is this long.
constexpr std::int32_t kLongPadBytes = 256;
/// How far an indexed read reaches past the address it names.
constexpr std::int32_t kTableReach = 256;
/// At the end of a part (or just before its vectors) a shorter run is padding too.
constexpr std::int32_t kTrailingPadBytes = 8;

/// Cuts the span's bytes first..last (exclusive) into areas named after `segment` (the first
/// keeps that name). `named`: addresses the source defines a name at; a run with a name, a
/// label or an absolute operand pointing into it is never padding.
std::vector<LayoutArea> planAreas(const CodeSpan &s, std::int32_t first, std::int32_t last,
                                  const std::string &segment, const std::set<std::int32_t> &named);

/// Bytes from `bytes` on (at most `count`) equal to the first.
std::int64_t sameByteRun(const std::uint8_t *bytes, std::int64_t count);

/// A reservation of `count` bytes of `value`: ".res N, $xx".
std::string fillLine(const AsmSyntax &syn, std::int64_t count, std::uint8_t value);

} // namespace orvane
