// The listing rule: which bytes the listing shows as instructions and which places get labels.
// It runs once, at the end of the analysis, and leaves its answer in the engine's model; the
// line pass and every writer read that answer and decide nothing of their own.
#include "engine/OpcodeTable.h"
#include "engine/Steps.h"

namespace orvane {

LabelKind listedReferenceLabel(Flow flow, std::int32_t s, std::int32_t t, const Options &opt) {
    switch (flow) {
    case Flow::Branch:
        return LabelKind::Branch;
    case Flow::Call:
        return LabelKind::Jump;
    case Flow::Jump:
        // A jump to itself shown as HERE names no label.
        return t == s && opt.valRepJMPtoSelf == 1 ? LabelKind::None : LabelKind::Jump;
    default:
        return LabelKind::None;
    }
}

std::int32_t noteListedInstruction(const Workspace &ws, Engine &eng, std::int32_t s) {
    const Game &g = ws.game;
    const Options &opt = ws.options;
    if (s > g.gameEnd || eng.invalidAt(g.retRomIndex(s)) == 1) return -1;
    const Flow flow = flowOf(g.rom(g.retRomIndex(s)));
    std::int32_t t = -1;
    if (flow == Flow::Branch)
        t = branchTarget(s, g.rom(g.retRomIndex(s + 1)));
    else if (hasWordTarget(flow))
        t = retAddr16(g, s);
    const LabelKind k = listedReferenceLabel(flow, s, t, opt);
    if (k != LabelKind::None) eng.setLabelAt(t, mergeLabel(eng.labelAt(t), k));
    // The routine pulls its own return address: the byte after the call is its argument.
    if (flow == Flow::Call && opt.ByteAfterStackTrickJSRInv == 1 && t > 0x8000 &&
        checkForStackTrick(ws, eng, t) == 1) {
        eng.setInvalidAt(g.retRomIndex(s + 3), 1);
        return s + 3;
    }
    return -1;
}

void settleListedRoles(const Workspace &ws, Engine &eng, std::int32_t first, std::int32_t last,
                       ByteModel &m) {
    const Game &g = ws.game;
    m.reset(first, static_cast<std::size_t>(last - first + 1));
    std::int32_t argument = -1; // the byte after the last call to a stack-trick routine
    for (std::int32_t s = first; s <= last; ++s) {
        const std::int32_t i = g.retRomIndex(s);
        const ByteRole mark = eng.codeAt(i);
        const Provenance from = eng.codeFromAt(i);
        // A start the log saw run is an instruction whatever the validity settings say.
        const bool logged = mark == ByteRole::Start && from == Provenance::CodeDataLog;
        const int size = logged ? loggedSize(eng, g.rom(i)) : eng.OpSizeTable[g.rom(i)];
        // Data: where the steps left data, where no instruction may start (or none is), and
        // where the instruction would run past the vectors or the end of the window.
        if (mark == ByteRole::Data) {
            m.setRole(s, ByteRole::Data, mark, from);
            continue;
        }
        if (size == 0 || eng.invalidAt(i) == 1 || s > g.gameEnd || s + size - 1 > last) {
            const bool rule = s == argument || (size > 0 && eng.invalidAt(i) == 0);
            m.setRole(s, ByteRole::Data, mark,
                      rule ? Provenance::ListingRule : Provenance::ValidityScan);
            continue;
        }
        m.setRole(s, ByteRole::Start, mark, from);
        for (int k = 1; k < size; ++k)
            m.setRole(s + k, ByteRole::Operand, eng.codeAt(g.retRomIndex(s + k)), from);
        const std::int32_t a = noteListedInstruction(ws, eng, s);
        if (a >= 0) argument = a;
        s += size - 1;
    }
}

void settleListing(const Workspace &ws, Engine &eng, std::int32_t first, std::int32_t last) {
    ByteModel &m = eng.model;
    settleListedRoles(ws, eng, first, last, m);
    for (std::int32_t a = 0; a <= Engine::kLabelHigh; ++a)
        if (eng.labelAt(a) != LabelKind::None) m.setLabel(a, eng.labelAt(a));
}

void loadModel(Engine &eng, const ByteModel &m) {
    eng.model = m;
    eng.clearLabelMap();
    for (std::int32_t a = m.base(); a < m.end(); ++a)
        if (m.label(a) != LabelKind::None) eng.setLabelAt(a, m.label(a));
    for (const auto &[a, l] : m.labelsOutside())
        eng.setLabelAt(a, l);
}

} // namespace orvane
