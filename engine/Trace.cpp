// The trace: follows every route from the vectors and marks what it walks through as code.
#include "core/Hex.h"
#include "engine/Steps.h"

#include <vector>

namespace orvane {

namespace {

constexpr std::size_t kQueueMax = 66000;
constexpr std::int32_t kVisitLow = 0x8000;
constexpr std::int32_t kVisitHigh = 0x10100; // past every position a step can reach

// Trace-local lists: allocated once per trace, indexed by CPU address.
struct TraceLists {
    std::vector<std::int32_t> queue;
    std::vector<std::int32_t> broken;
    CheckedTable<std::uint8_t> visited{kVisitLow, kVisitHigh};
    TraceLists() { queue.reserve(1024); }
    std::uint8_t seen(std::int32_t p) const { return visited[p]; }
    void see(std::int32_t p) { visited.set(p, 1); }
    void push(std::int32_t t) {
        if (queue.size() < kQueueMax) queue.push_back(t);
    }
};

bool isBranch(std::uint8_t o) {
    return (o & 0x1F) == 0x10;
}

void threadBurn(const Workspace &ws, Engine &eng, const std::vector<std::int32_t> &broken) {
    for (std::int32_t p : broken) {
        for (;;) {
            if (testForBranch(ws, p) == 1) break;
            std::int32_t start = -1;
            for (int k = 1; k <= 3; ++k)
                if (eng.codeAt(ws.game.retRomIndex(p - k)) == 4) {
                    start = p - k;
                    break;
                }
            if (start < 0) break;
            eng.setCodeAt(ws.game.retRomIndex(p), 1);
            p = start;
            if (p < 0x8000) break;
        }
    }
}

} // namespace

int testForBranch(const Workspace &ws, std::int32_t wAddr) {
    switch (ws.game.rom(ws.game.retRomIndex(wAddr))) {
    case 0x10:
    case 0x20:
    case 0x30:
    case 0x4C:
    case 0x50:
    case 0x60:
    case 0x6C:
    case 0x70:
    case 0x90:
    case 0xB0:
    case 0xD0:
    case 0xF0:
        return 1;
    default:
        return 0;
    }
}

int checkForStackTrick(const Workspace &ws, const Engine &eng, std::int32_t addr) {
    const Game &g = ws.game;
    std::int32_t a = addr;
    for (;;) {
        const std::int32_t i = ws.game.retRomIndex(a);
        const std::uint8_t b = g.rom(i);
        if (eng.invalidAt(i) == 1 || b == 0x48) return 0;
        if (b == 0x68) return 1;
        const int n = eng.OpSizeTable[b];
        a += n == 0 ? 1 : n;
        if (a >= addr + 6) return 0;
    }
}

int procTrace(Workspace &ws, Engine &eng) {
    const Game &g = ws.game;
    const Options &opt = ws.options;
    eng.traceFailed = 0;
    procCleanUp(ws, eng, 0);
    ws.enableGo(false);
    for (std::int32_t a = 0x8000; a <= g.gameEnd; ++a)
        eng.setCodeAt(ws.game.retRomIndex(a), 1);

    TraceLists L;
    // A vector into RAM starts no thread: there is nothing of the image to trace there.
    auto addVector = [&](std::int32_t v) {
        const std::int32_t t = foldCpu(g, v);
        if (t >= 0x8000) L.push(t);
    };
    addVector(g.resetVector);
    addVector(g.nmiVector);
    if (opt.NoIrqVector == 0) addVector(g.irqVector);
    for (std::int32_t t : eng.entryPoints)
        if (foldCpu(g, t) <= g.gameEnd) addVector(t);
    ws.updateStatus("Tracing from Vectors...");

    auto abandon = [&] {
        eng.traceFailed = 1;
        return 1;
    };

    for (std::size_t k = 0; k < L.queue.size(); ++k) {
        std::int32_t p = L.queue[k];
        std::int32_t s = p;
        for (;;) {
            s = p;
            if (L.seen(p) == 1) break;
            if (p > g.gameEnd) {
                ws.updateStatus("Error during trace: End of file reached.");
                if (opt.StopTraceOnEnd == 1) return abandon();
                break;
            }
            const std::int32_t i = ws.game.retRomIndex(p);
            if (eng.invalidAt(i) == 1) {
                if (opt.StopTraceOnInvalidOp == 1) {
                    ws.updateStatus("Error during trace - Invalid opcode found @ $" +
                                    retHexLong(p, 4) + ".");
                    return abandon();
                }
                L.broken.push_back(p);
                break;
            }
            const std::uint8_t o = g.rom(i);
            const int n = eng.OpSizeTable[o];
            eng.setCodeAt(i, 4);
            for (int m = 1; m < n; ++m)
                eng.setCodeAt(ws.game.retRomIndex(p + m), 5);

            bool ends = false;
            if (isBranch(o)) {
                p += 1;
                const std::int32_t t = p + retTrueVal(g.rom(ws.game.retRomIndex(p))) + 1;
                if (eng.labelAt(t) == 0) {
                    eng.setLabelAt(t, 1);
                    if (L.seen(t) == 0) L.push(t);
                }
            } else if (o == 0x20) {
                const std::int32_t t = retAddr16(g, p);
                p += 2;
                if (t < 0x8000) {
                    ends = true; // a call into RAM: nothing to follow, no label
                } else {
                    if (eng.labelAt(t) == 0 && L.seen(t) == 0) L.push(t);
                    eng.setLabelAt(t, 2);
                }
            } else if (o == 0x40 || o == 0x60) {
                ends = true;
            } else if (o == 0x4C) {
                const std::int32_t t = retAddr16(g, p);
                p += 2;
                eng.setLabelAt(t, 2);
                if (t >= 0x8000 && t != p - 2 && L.seen(t) == 0) L.push(t);
                ends = true;
            } else if (o == 0x6C) {
                p += 2; // the pointer is not followed
            } else if (n > 1) {
                p += n - 1;
            }
            if (ends) break;
            L.see(s);
            p += 1;
        }
        L.see(s);
    }

    if (!L.broken.empty()) {
        ws.updateStatus("Initial trace complete. " + dec(static_cast<long long>(L.broken.size())) +
                        " threads stopped due to invalid opcodes");
        if (opt.UseThreadBurn == 1) {
            threadBurn(ws, eng, L.broken);
            ws.updateStatus("ThreadBurn complete - Broken thread endings removed");
        }
    }
    return 0;
}

} // namespace orvane
