// The trace: follows every route from the vectors and marks what it walks through as code.
#include "core/Hex.h"
#include "engine/OpcodeTable.h"
#include "engine/Steps.h"

#include <cstring>
#include <vector>

namespace orvane {

namespace {

constexpr std::size_t kQueueMax = 66000;
constexpr std::int32_t kVisitLow = 0x8000;
constexpr std::int32_t kVisitHigh = 0x10100; // past every position a step can reach

// Trace-local lists: allocated once per trace, indexed by CPU address.
struct TraceLists {
    std::vector<std::int32_t> queue;
    std::vector<Provenance> from; // per queue entry: what led the trace there
    std::vector<std::int32_t> broken;
    CheckedTable<std::uint8_t> visited{kVisitLow, kVisitHigh};
    TraceLists() {
        queue.reserve(1024);
        from.reserve(1024);
    }
    std::uint8_t seen(std::int32_t p) const { return visited[p]; }
    void see(std::int32_t p) { visited.set(p, 1); }
    void push(std::int32_t t, Provenance f = Provenance::VectorTrace) {
        if (queue.size() >= kQueueMax) return;
        queue.push_back(t);
        from.push_back(f);
    }
};

void threadBurn(const Workspace &ws, Engine &eng, const std::vector<std::int32_t> &broken) {
    for (std::int32_t p : broken) {
        for (;;) {
            if (testForBranch(ws, p) == 1) break;
            std::int32_t start = -1;
            for (int k = 1; k <= 3; ++k)
                if (eng.codeAt(ws.game.retRomIndex(p - k)) == ByteRole::Start) {
                    start = p - k;
                    break;
                }
            if (start < 0) break;
            eng.setCodeAt(ws.game.retRomIndex(p), ByteRole::Data, Provenance::VectorTrace);
            p = start;
            if (p < 0x8000) break;
        }
    }
}

// Reachability first: jump tables behind a JMP (ind). The one pattern followed is the table
// load that runs on the path right before the jump:
//     LDA lo,X|Y ; STA ptr ; LDA hi,X|Y ; STA ptr+1 ; (other instructions) ; JMP (ptr)
// in either order, both loads from absolute tables with the same index register, and nothing
// in between storing to the pointer again. hi == lo+1 is a table of words, read entry by entry
// until a word is not a plain code address or the table would run into code it points to;
// otherwise lo and hi are split tables of bytes lying one after the other, and the table is
// as long as the gap between them (at most 128 entries). An entry is kept only where the
// validity scan lets an instruction start; the others are skipped.
constexpr int kRecentMax = 8;
constexpr std::int32_t kTableMax = 128;

// The instruction starts of the current path, newest last; the oldest drop out.
struct Recent {
    std::int32_t at[kRecentMax] = {};
    int count = 0;
    void clear() { count = 0; }
    void add(std::int32_t s) {
        if (count == kRecentMax) {
            for (int k = 1; k < kRecentMax; ++k)
                at[k - 1] = at[k];
            --count;
        }
        at[count++] = s;
    }
};

constexpr std::uint8_t kPha = 0x48, kPla = 0x68; // the one opcode of each

bool is(std::uint8_t o, const char *mnemonic, Mode mode) {
    return kOpcodes[o].mode == mode && std::strcmp(kOpcodes[o].mnemonic, mnemonic) == 0;
}

// Operand of a store to a zero-page or absolute address (STA zp / STA abs), or -1.
std::int32_t storeTarget(const Game &g, std::int32_t s) {
    const std::uint8_t o = g.rom(g.retRomIndex(s));
    if (is(o, "STA", Mode::Zp)) return g.rom(g.retRomIndex(s + 1));
    if (is(o, "STA", Mode::Abs))
        return g.rom(g.retRomIndex(s + 1)) | (g.rom(g.retRomIndex(s + 2)) << 8);
    return -1;
}

std::vector<std::int32_t> jumpTableEntries(const Workspace &ws, const Engine &eng,
                                           const Recent &path, std::int32_t ptr) {
    const Game &g = ws.game;
    // The newest store to each pointer byte, and the table load right before it.
    std::int32_t table[2] = {-1, -1};
    std::uint8_t index[2] = {0, 0};
    bool found[2] = {false, false};
    for (int k = path.count - 2; k >= 1; --k) {
        const std::int32_t t = storeTarget(g, path.at[k]);
        const int half = t == ptr ? 0 : t == ptr + 1 ? 1 : -1;
        if (half < 0 || found[half]) continue;
        found[half] = true;
        const std::int32_t load = path.at[k - 1];
        const std::uint8_t o = g.rom(g.retRomIndex(load));
        if (!is(o, "LDA", Mode::Abx) && !is(o, "LDA", Mode::Aby)) return {};
        index[half] = o;
        table[half] = g.rom(g.retRomIndex(load + 1)) | (g.rom(g.retRomIndex(load + 2)) << 8);
    }
    if (!found[0] || !found[1] || index[0] != index[1]) return {};
    const std::int32_t lo = foldCpu(g, table[0]);
    const std::int32_t hi = foldCpu(g, table[1]);
    if (lo < 0x8000 || hi < 0x8000) return {};

    std::vector<std::int32_t> entries;
    auto byteAt = [&](std::int32_t a) { return g.rom(g.retRomIndex(a)); };
    auto plainCode = [&](std::int32_t t) {
        return t >= 0x8000 && inRangeAndValid(ws, eng, t) == 1;
    };
    if (hi == lo + 1) {
        std::int32_t end = g.gameEnd + 1; // the table stops short of the code it points to
        for (std::int32_t k = 0; k < kTableMax && lo + 2 * k + 1 < end; ++k) {
            const std::int32_t t = foldCpu(g, byteAt(lo + 2 * k) | (byteAt(hi + 2 * k) << 8));
            if (!plainCode(t)) break;
            entries.push_back(t);
            if (t > lo && t < end) end = t;
        }
        return entries;
    }
    const std::int32_t n = hi > lo ? hi - lo : lo - hi;
    if (n > kTableMax || hi + n - 1 > g.gameEnd || lo + n - 1 > g.gameEnd) return {};
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t t = foldCpu(g, byteAt(lo + k) | (byteAt(hi + k) << 8));
        if (plainCode(t)) entries.push_back(t);
    }
    return entries;
}

} // namespace

int testForBranch(const Workspace &ws, std::int32_t wAddr) {
    switch (flowOf(ws.game.rom(ws.game.retRomIndex(wAddr)))) {
    case Flow::Branch:
    case Flow::Call:
    case Flow::Jump:
    case Flow::Return:
    case Flow::IndirectJump:
        return 1;
    default: // RTI and BRK are not taken as the end of a thread
        return 0;
    }
}

int checkForStackTrick(const Workspace &ws, const Engine &eng, std::int32_t addr) {
    const Game &g = ws.game;
    std::int32_t a = addr;
    for (;;) {
        const std::int32_t i = ws.game.retRomIndex(a);
        const std::uint8_t b = g.rom(i);
        if (eng.invalidAt(i) == 1 || b == kPha) return 0;
        if (b == kPla) return 1;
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
        eng.setCodeAt(ws.game.retRomIndex(a), ByteRole::Data, Provenance::VectorTrace);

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

    IndirectCode indirect(ws, eng);
    auto abandon = [&] {
        eng.traceFailed = 1;
        eng.found.reset(0, 0);
        return 1;
    };

    const bool reach = opt.ReachabilityFirst == 1;
    eng.tableEntries.clear();
    Recent path;
    // Reachability first: once the queue is empty, a round over the code traced so far finds
    // the places its tables and pushed addresses lead to; the trace goes on from them until a
    // round finds nothing new.
    for (std::size_t k = 0;; ++k) {
        if (k == L.queue.size()) {
            if (!reach) break;
            std::vector<std::int32_t> more;
            while (k == L.queue.size() && indirect.round(more)) {
                for (std::int32_t t : more) {
                    if (L.seen(t) == 0) L.push(t, Provenance::TableWalk);
                    eng.tableEntries.push_back(t);
                }
                more.clear();
            }
            if (k == L.queue.size()) break;
        }
        std::int32_t p = L.queue[k];
        // Routes on from a jump-table entry are the reachability rule's finding.
        const Provenance from = L.from[k];
        std::int32_t s = p;
        path.clear();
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
            // Reachability first: BRK leaves through the IRQ/BRK vector and where, if at all,
            // it comes back is the handler's choice; met on a path it is more often a data
            // byte, so the path ends before it.
            const Flow flow = flowOf(o);
            if (reach && flow == Flow::Break) break;
            const int n = eng.OpSizeTable[o];
            eng.setCodeAt(i, ByteRole::Start, from);
            for (int m = 1; m < n; ++m)
                eng.setCodeAt(ws.game.retRomIndex(p + m), ByteRole::Operand, from);
            if (reach) path.add(p);

            bool ends = false;
            if (flow == Flow::Branch) {
                p += 1;
                const std::int32_t t = p + retTrueVal(g.rom(ws.game.retRomIndex(p))) + 1;
                if (eng.labelAt(t) == LabelKind::None) {
                    eng.setLabelAt(t, LabelKind::Branch);
                    if (L.seen(t) == 0) L.push(t, from);
                }
            } else if (flow == Flow::Call) {
                const std::int32_t t = retAddr16(g, p);
                p += 2;
                if (t < 0x8000) {
                    // A call into RAM: nothing to follow, no label. Reachability first takes
                    // it to return like any other call.
                    ends = !reach;
                } else {
                    if (eng.labelAt(t) == LabelKind::None && L.seen(t) == 0) L.push(t, from);
                    eng.setLabelAt(t, LabelKind::Jump);
                    // A routine that reads the bytes after the call, or jumps through them.
                    const std::int32_t after = reach ? indirect.afterCall(s, t) : -1;
                    if (after == IndirectCode::kEnds)
                        ends = true;
                    else if (after >= 0) {
                        p = after - 1;
                        eng.tableEntries.push_back(after);
                    }
                }
            } else if (flow == Flow::Return || flow == Flow::ReturnFromInterrupt) {
                ends = true;
            } else if (flow == Flow::Jump) {
                const std::int32_t t = retAddr16(g, p);
                p += 2;
                eng.setLabelAt(t, LabelKind::Jump);
                if (t >= 0x8000 && t != p - 2 && L.seen(t) == 0) L.push(t, from);
                ends = true;
            } else if (flow == Flow::IndirectJump && reach) {
                // An indirect jump never falls through; its table, where one is found, gives
                // the routes on.
                for (std::int32_t t : jumpTableEntries(ws, eng, path, retAddr16(g, p))) {
                    eng.setLabelAt(t, LabelKind::Jump);
                    if (L.seen(t) == 0) L.push(t, Provenance::ReachabilityRule);
                    eng.tableEntries.push_back(t);
                }
                p += 2;
                ends = true;
            } else if (flow == Flow::IndirectJump) {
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
