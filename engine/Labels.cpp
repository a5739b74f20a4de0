// Which listing line carries a label.
#include "engine/Steps.h"

namespace orvane {

std::int32_t IsALabel(const Workspace &ws, const Engine &eng, std::int32_t wPos) {
    const Game &g = ws.game;
    const Options &opt = ws.options;
    const std::int32_t a = eng.lineAddrAt(wPos);
    std::int32_t r = -1;
    if (opt.valVectorsAsLabels == 1) {
        // Line addresses of a one-page game are folded; fold the vectors the same way, so a
        // vector written as $Cxxx or as $8xxx names the same line.
        auto hits = [&](std::int32_t v) { return foldCpu(g, v) == a; };
        if (hits(g.irqVector) && opt.NoIrqVector == 0) r = -4;
        if (hits(g.nmiVector)) r = -3;
        if (hits(g.resetVector)) r = -2;
    }
    const LabelKind l = eng.model.label(a);
    if (l == LabelKind::Jump || (l == LabelKind::Branch && opt.BranchToLabels == 1)) r = a;
    return r;
}

} // namespace orvane
