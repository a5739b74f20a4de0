// The linear scan: decodes the program area as one run of instructions and takes the code
// to begin at the first label or vector target.
#include "engine/Parts.h"

namespace orvane {

void procLinearScan(Workspace &ws, Engine &eng) {
    const Game &g = ws.game;
    eng.bindGame(g);
    ws.enableGo(false);
    procCleanUp(ws, eng, 0);
    eng.clearCodeMap();
    eng.clearLabelMap();

    for (eng.curAddr = eng.scanBottom; eng.curAddr <= g.gameEnd; ++eng.curAddr)
        scanPos(ws, eng, 0, 0, 0);

    eng.curAddr = 0;
    eng.firstLabelPosition = -1;
    for (std::int32_t a = 0x8000; a <= 0xFFFF; ++a) {
        if (eng.labelAt(a) > 0 || a == g.resetVector || a == g.nmiVector || a == g.irqVector) {
            eng.firstLabelPosition = a;
            break;
        }
    }
    if (eng.firstLabelPosition == -1 || eng.firstLabelPosition == 0x8000) return;
    // Whatever lies before the first known entry is taken to be tables.
    for (std::int32_t a = 0x8000; a < eng.firstLabelPosition; ++a) {
        const std::int32_t i = eng.romIndex(a);
        eng.setInvalidAt(i, 1);
        eng.setCodeAt(i, 1);
    }
}

} // namespace orvane
