// The validity scan: marks in InvalidMap every position where no instruction can start.
#include "engine/OpcodeTable.h"
#include "engine/Steps.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace orvane {

namespace {

// Some instruction of matching length ends right before CPU address a.
bool hasProperPredecessor(const Workspace &ws, const Engine &eng, std::int32_t a) {
    const Game &g = ws.game;
    for (int n = 1; n <= 3; ++n) {
        const std::int32_t i = g.retRomIndex(a - n);
        if (eng.OpSizeTable[g.rom(i)] == n && eng.invalidAt(i) != 1) return true;
    }
    return false;
}

// The positions whose marks can change the verdict of the unmarked position s: the ones
// scanPosValid reads from InvalidMap apart from s itself. ROM bytes do not change while
// the passes run, so this is worked out once.
std::array<std::int32_t, 4> validityDeps(const Workspace &ws, const Engine &eng, std::int32_t s) {
    const Game &g = ws.game;
    std::array<std::int32_t, 4> d{-1, -1, -1, -1};
    const std::uint8_t o = g.rom(g.retRomIndex(s));
    auto target = [&](std::int32_t t) { return t >= 0x8000 && t <= g.gameEnd ? t : -1; };
    const Flow flow = flowOf(o);
    switch (flow) {
    case Flow::Branch:
        d[0] = target(branchTarget(s, g.rom(g.retRomIndex(s + 1))));
        return d;
    case Flow::Call:
    case Flow::Jump:
    case Flow::IndirectJump:
        return {flow == Flow::IndirectJump ? -1 : target(retAddr16(g, s)), s - 1, s - 2, s - 3};
    case Flow::Return:
    case Flow::ReturnFromInterrupt:
        return d;
    default:
        d[0] = s + eng.OpSizeTable[o];
        return d;
    }
}

// Reachability first. Two of the rules above reject real code: a call into RAM or zero page
// (code the game copied there) poisons its caller and the straight-line code before it, and
// a routine that begins with a JSR or JMP right after a table has no proper predecessor. With
// the setting on, a JSR/JMP into RAM is accepted, and a JSR/JMP/JMP (ind) that some JSR or
// JMP of the image names may start after anything. Both stay within the other rules.

bool reachRamTarget(const Options &opt, std::int32_t t) {
    if (opt.ReachabilityFirst == 0 || opt.NoCodeBelow8000 == 1) return false;
    return (t >= 0 && t < 0x2000) || (t >= 0x6000 && t < 0x8000);
}

bool reachNeedsNoPredecessor(const Options &opt, const Engine &eng, std::int32_t s) {
    return opt.ReachabilityFirst == 1 && eng.callTargets[s] == 1;
}

void markCallTargets(const Workspace &ws, Engine &eng) {
    const Game &g = ws.game;
    eng.callTargets.clear();
    if (ws.options.ReachabilityFirst == 0) return;
    for (std::int32_t a = 0x8000; a <= g.gameEnd; ++a) {
        const std::uint8_t o = g.rom(g.retRomIndex(a));
        if (hasWordTarget(flowOf(o))) eng.callTargets.set(retAddr16(g, a), 1);
    }
    IndirectCode(ws, eng).markLikelyStarts();
}

} // namespace

int inRangeAndValid(const Workspace &ws, const Engine &eng, std::int32_t wAddr) {
    if (ws.options.NoCodeBelow8000 == 0 && wAddr >= 0x0200 && wAddr < 0x07FC) return 1; // work RAM
    if (wAddr >= 0x8000 && wAddr <= ws.game.gameEnd) {
        const std::int32_t i = ws.game.retRomIndex(wAddr);
        return eng.OpSizeTable[ws.game.rom(i)] != 0 && eng.invalidAt(i) == 0 ? 1 : 0;
    }
    return 0;
}

void procScanPosValid(Workspace &ws, Engine &eng, std::int32_t wAddr) {
    eng.curAddr = wAddr;
    scanPosValid(ws, eng, wAddr);
}

bool scanPosValid(const Workspace &ws, Engine &eng, std::int32_t s) {
    const Game &g = ws.game;
    const std::int32_t a = g.retRomIndex(s);
    // Marks are never taken back, so a marked position has nothing left to learn.
    if (eng.invalidAt(a) == 1) return false;
    bool marked = false;
    auto mark = [&] {
        eng.setInvalidAt(a, 1);
        marked = Game::inImage(a);
    };
    // inRangeAndValid(s), short for a program address whose own mark is known to be clear.
    const bool startOk = s >= 0x8000 ? s <= g.gameEnd && eng.OpSizeTable[g.rom(a)] != 0
                                     : inRangeAndValid(ws, eng, s) == 1;
    if (!startOk) {
        mark();
        return marked;
    }
    const std::uint8_t o = g.rom(a);
    switch (flowOf(o)) {
    case Flow::Branch: {
        const std::int32_t t = branchTarget(s, g.rom(g.retRomIndex(s + 1)));
        if (t == s || t == s + 1)
            mark(); // to itself or into its own operand
        else if (inRangeAndValid(ws, eng, t) == 0)
            mark();
        return marked;
    }
    case Flow::Call: {
        const std::int32_t t = retAddr16(g, s);
        if (t >= s && t <= s + 2) mark();
        if (!hasProperPredecessor(ws, eng, s) && !reachNeedsNoPredecessor(ws.options, eng, s))
            mark();
        if (inRangeAndValid(ws, eng, t) == 0 && !reachRamTarget(ws.options, t)) mark();
        return marked;
    }
    case Flow::Return:
    case Flow::ReturnFromInterrupt:
        return false;
    case Flow::Jump: { // JMP to itself is allowed: it is the usual wait loop
        const std::int32_t t = retAddr16(g, s);
        if (!hasProperPredecessor(ws, eng, s) && !reachNeedsNoPredecessor(ws.options, eng, s))
            mark();
        if (inRangeAndValid(ws, eng, t) == 0 && !reachRamTarget(ws.options, t)) mark();
        return marked;
    }
    case Flow::IndirectJump: {
        const std::int32_t p = retAddr16(g, s);
        if (!hasProperPredecessor(ws, eng, s) && !reachNeedsNoPredecessor(ws.options, eng, s))
            mark();
        if (p >= 0x2000 && p < 0x8000) mark(); // pointer in I/O or cartridge RAM
        return marked;
    }
    default: {
        // Falling through into a position where nothing may start makes this one invalid too.
        const int n = eng.OpSizeTable[o];
        if (eng.invalidAt(g.retRomIndex(s + n)) == 1) mark();
        return marked;
    }
    }
}

void runValidityPasses(Workspace &ws, Engine &eng) {
    const Game &g = ws.game;
    markCallTargets(ws, eng);
    // The step at which each position was marked; positions outside were never looked at.
    CheckedTable<std::uint32_t> markedAt(0x7FF0, 0x1000F);
    std::uint32_t step = 0;
    for (std::int32_t a = g.gameEnd; a >= eng.scanBottom; --a)
        if (scanPosValid(ws, eng, a)) markedAt.set(a, g.gameEnd - a + 1);
    step = static_cast<std::uint32_t>(std::max(0, g.gameEnd - eng.scanBottom + 1));
    // The first pass looked at a in step gameEnd - a + 1; 0: not looked at yet.
    auto firstLook = [&](std::int32_t a) -> std::uint32_t {
        return a >= eng.scanBottom && a <= g.gameEnd ? static_cast<std::uint32_t>(g.gameEnd - a + 1)
                                                     : 0;
    };
    // The later passes look again only at positions still unmarked (a step marks nothing but
    // its own position, and a marked one has nothing left to learn), and of those only at the
    // ones where a position they read was marked since they were last looked at: any other
    // would come to the same verdict. Order stays descending, so the map ends as eight plain
    // passes leave it.
    // Dependencies are kept as distances from the position (both lie in $8000-$FFFF, so the
    // distance fits 16 bits); kNoDep stands for none.
    constexpr std::int16_t kNoDep = INT16_MIN;
    struct Live {
        std::int32_t addr;
        std::uint32_t lastLook;
        std::array<std::int16_t, 4> rel;
        std::uint32_t marked(const CheckedTable<std::uint32_t> &m, int k) const {
            return rel[k] == kNoDep ? 0 : m[addr + rel[k]];
        }
    };
    std::vector<Live> live;
    live.reserve(static_cast<std::size_t>(g.gameEnd + 2 - 0x8000));
    for (std::int32_t a = g.gameEnd + 1; a >= 0x8000; --a) {
        if (eng.invalidAt(g.retRomIndex(a)) != 0) continue;
        Live p{a, firstLook(a), {kNoDep, kNoDep, kNoDep, kNoDep}};
        const std::array<std::int32_t, 4> deps = validityDeps(ws, eng, a);
        for (int k = 0; k < 4; ++k)
            if (deps[k] >= 0x8000) p.rel[k] = static_cast<std::int16_t>(deps[k] - a);
        live.push_back(p);
    }
    for (eng.scanPass = 1; eng.scanPass <= 7; ++eng.scanPass) {
        std::size_t kept = 0;
        for (Live &p : live) {
            const bool look = p.lastLook == 0 || p.marked(markedAt, 0) > p.lastLook ||
                              p.marked(markedAt, 1) > p.lastLook ||
                              p.marked(markedAt, 2) > p.lastLook ||
                              p.marked(markedAt, 3) > p.lastLook;
            if (look) {
                p.lastLook = ++step;
                if (scanPosValid(ws, eng, p.addr)) {
                    markedAt.set(p.addr, step);
                    continue;
                }
            }
            live[kept++] = p;
        }
        // A pass that marks nothing leaves the same map for the next one to read: done early.
        if (kept == live.size()) eng.scanPass = 7;
        live.resize(kept);
    }
}

} // namespace orvane
