#include "export/SourceLayout.h"

#include "core/Hex.h"
#include "engine/OpcodeTable.h"

#include <algorithm>
#include <string_view>

namespace orvane {

namespace {

// Addresses of the span an instruction points at, or the analysis labels: padding holds none.
std::vector<bool> pointedAt(const CodeSpan &s, const std::set<std::int32_t> &named) {
    std::vector<bool> hit(s.bytes.size(), false);
    auto mark = [&](std::int32_t a) {
        if (s.inWindow(a)) hit[s.at(a)] = true;
    };
    for (std::int32_t cpu = s.base; cpu < s.end(); ++cpu) {
        const std::size_t k = s.at(cpu);
        if (s.labelMap[k] != LabelKind::None) hit[k] = true;
        if (s.role[k] != ByteRole::Start || s.size[k] < 2 || k + s.size[k] > s.bytes.size())
            continue;
        const std::uint8_t o = s.bytes[k];
        const Mode m = kOpcodes[o].mode;
        if (m == Mode::Rel) {
            mark(cpu + 2 + static_cast<std::int8_t>(s.bytes[k + 1]));
        } else if (s.size[k] == 3 &&
                   (m == Mode::Abs || m == Mode::Abx || m == Mode::Aby || m == Mode::Ind)) {
            const std::int32_t w = s.bytes[k + 1] | s.bytes[k + 2] << 8;
            // A store into the program's addresses is a mapper register write, not a read.
            const std::string_view op = kOpcodes[o].mnemonic;
            if (op == "STA" || op == "STX" || op == "STY") continue;
            mark(w);
            if (m == Mode::Ind) mark(w + 1);
        }
    }
    for (std::int32_t a : named)
        mark(a);
    return hit;
}

} // namespace

std::int64_t sameByteRun(const std::uint8_t *bytes, std::int64_t count) {
    std::int64_t n = count > 0 ? 1 : 0;
    while (n < count && bytes[n] == bytes[0])
        ++n;
    return n;
}

std::string fillLine(const AsmSyntax &syn, std::int64_t count, std::uint8_t value) {
    return "\t.res " + std::to_string(count) + ", " + syn.hex(value, 2) + "\n";
}

std::vector<LayoutArea> planAreas(const CodeSpan &s, std::int32_t first, std::int32_t last,
                                  const std::string &segment, const std::set<std::int32_t> &named) {
    std::vector<LayoutArea> areas;
    if (first >= last || !s.inWindow(first) || last > s.end()) return areas;
    const std::vector<bool> hit = pointedAt(s, named);
    // The vectors stay at $FFFA whatever comes before them, unless an instruction runs into
    // them.
    const std::int32_t vectors = s.vectorStart >= first && s.vectorStart + 6 == last &&
                                         s.role[s.at(s.vectorStart)] != ByteRole::Operand
                                     ? s.vectorStart
                                     : last;
    auto free = [&](std::int32_t a) {
        const std::size_t k = s.at(a);
        return s.role[k] == ByteRole::Data && !hit[k];
    };
    // The nearest address before a run after data that is named or read, with only data
    // between, or -1: the run may be that table's tail (read with an index), which code added
    // after the table would overwrite.
    auto tableBefore = [&](std::int32_t run) {
        for (std::int32_t a = run - 1; a >= first && a > run - kTableReach; --a) {
            const std::size_t k = s.at(a);
            if (s.role[k] != ByteRole::Data) return -1;
            if (hit[k]) return a;
        }
        return -1;
    };
    // The padding byte of the part, for an area that has none of its own.
    int partFill = -1;
    std::int32_t start = first;
    auto close = [&](std::int32_t contentEnd, std::int32_t end, int fill) {
        LayoutArea a;
        a.name = areas.empty() ? segment : segment + "_" + retHexLong(start, 4);
        a.cpu = start;
        a.size = end - start;
        a.content = contentEnd - start;
        a.fill = fill;
        areas.push_back(a);
        start = end;
    };
    std::int32_t cpu = first;
    while (cpu < vectors) {
        if (!free(cpu) || cpu == start) {
            ++cpu;
            continue;
        }
        std::int32_t end = cpu + 1;
        while (end < vectors && free(end) && s.bytes[s.at(end)] == s.bytes[s.at(cpu)])
            ++end;
        // Inside the part, a run after data may be the middle of a table read from a name
        // before it, which must move as one: only a run after code, or one too long to be a
        // table's, ends an area there.
        const bool trailing = end == vectors;
        const bool afterCode = s.role[s.at(cpu - 1)] != ByteRole::Data;
        // The padding starts where no indexed read of a table before it reaches.
        const std::int32_t table = afterCode ? -1 : tableBefore(cpu);
        const std::int32_t pad = table < 0 ? cpu : std::max(cpu, table + kTableReach);
        if (end - pad >= (trailing ? kTrailingPadBytes : kFillRunBytes) &&
            (trailing || afterCode || end - pad >= kLongPadBytes)) {
            const int fill = s.bytes[s.at(cpu)];
            if (partFill < 0) partFill = fill;
            close(pad, end, fill);
        }
        cpu = end;
    }
    if (start < vectors) close(vectors, vectors, -1);
    if (vectors < last) {
        close(last, last, -1);
        areas.back().name = segment + "_VECTORS";
    }
    for (LayoutArea &a : areas)
        if (a.fill < 0) a.fill = partFill < 0 ? 0 : partFill;
    return areas;
}

} // namespace orvane
