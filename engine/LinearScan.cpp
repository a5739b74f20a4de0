// The linear scan: decodes the program area as one run of instructions and takes the code
// to begin at the first label or vector target.
#include "engine/Steps.h"

namespace orvane {

void procLinearScan(Workspace &ws, Engine &eng) {
    const Game &g = ws.game;
    ws.enableGo(false);
    procCleanUp(ws, eng, 0);
    eng.clearCodeMap();
    eng.clearLabelMap();

    // Scan mode writes no text and needs no style.
    const DecodeStyle style;
    std::string none;
    for (std::int32_t a = eng.scanBottom; a <= g.gameEnd; ++a)
        a = decodeAt(ws, eng, style, a, false, false, none);

    eng.curAddr = 0;
    eng.firstLabelPosition = -1;
    for (std::int32_t a = 0x8000; a <= 0xFFFF; ++a) {
        if (eng.labelAt(a) != LabelKind::None || a == g.resetVector || a == g.nmiVector ||
            a == g.irqVector) {
            eng.firstLabelPosition = a;
            break;
        }
    }
    if (eng.firstLabelPosition == -1 || eng.firstLabelPosition == 0x8000) return;
    // Whatever lies before the first known entry is taken to be tables.
    for (std::int32_t a = 0x8000; a < eng.firstLabelPosition; ++a) {
        const std::int32_t i = g.retRomIndex(a);
        eng.setInvalidAt(i, 1);
        eng.setCodeAt(i, ByteRole::Data, Provenance::LinearScan);
    }
}

} // namespace orvane
