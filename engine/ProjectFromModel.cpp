/*
 * Writes a listing's byte model back as project entries. Consecutive bytes are grouped into code
 * and data ranges, and every labelled address becomes a named project label. All addresses are
 * moved by the placement's shift and tagged with the given source.
 */
#include "engine/ProjectFromModel.h"

#include <cstdio>

namespace orvane {

namespace {

// The prefix plus hex bank and address: bank 3 at $C010 gives prefix + "03_C010", and no bank
// gives prefix + "C010".
std::string labelName(const ModelPlacement &at, std::int32_t bank, std::int32_t addr) {
    char buf[24];
    if (bank >= 0)
        std::snprintf(buf, sizeof buf, "%02X_%04X", static_cast<unsigned>(bank),
                      static_cast<unsigned>(addr));
    else
        std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(addr));
    return at.labelPrefix + buf;
}

bool listedCode(ByteRole r) {
    return r == ByteRole::Start || r == ByteRole::Operand;
}

} // namespace

void addModelToProject(const ByteModel &m, const ModelPlacement &at, EntrySource source,
                       Project &out) {
    // Each run becomes one range moved by at.shift. A code run at $8000-$8004 with shift $4000
    // becomes $C000-$C004.
    for (std::int32_t s = m.base(); s < m.end();) {
        const bool code = listedCode(m.role(s));
        std::int32_t e = s + 1;
        // An instruction's operands belong to it: a run of code ends where an opcode starts a
        // run of data, never inside an instruction.
        while (e < m.end() && listedCode(m.role(e)) == code)
            ++e;
        ProjectRange r;
        r.bank = at.bank;
        r.start = s + at.shift;
        r.end = e - 1 + at.shift;
        r.type = code ? RangeType::Code : RangeType::Data;
        r.source = source;
        out.ranges.push_back(r);
        s = e;
    }
    auto addLabel = [&](std::int32_t bank, std::int32_t addr) {
        ProjectLabel l;
        l.at = {bank, addr};
        l.name = labelName(at, bank, addr);
        l.source = source;
        out.labels.push_back(std::move(l));
    };
    for (std::int32_t s = m.base(); s < m.end(); ++s)
        if (m.label(s) != LabelKind::None) addLabel(at.bank, s + at.shift);
    for (const auto &[addr, kind] : m.labelsOutside())
        if (addr >= 0 && addr < 0x8000 && kind != LabelKind::None) addLabel(-1, addr);
}

} // namespace orvane
