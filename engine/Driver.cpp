// The disassembly driver: checks, loading, analysis and the line pass.
#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/Paths.h"
#include "engine/Parts.h"

#include <array>
#include <vector>

namespace orvane {

namespace {

// No instruction that would run over CPU address t may start just before it.
void guardEntry(const Workspace &ws, Engine &eng, std::int32_t t) {
    const Game &g = ws.game;
    const std::int32_t i1 = eng.romIndex(t - 1);
    const std::int32_t i2 = eng.romIndex(t - 2);
    if (eng.OpSizeTable[g.rom(i1)] >= 2) eng.setInvalidAt(i1, 1);
    if (eng.OpSizeTable[g.rom(i2)] == 3) eng.setInvalidAt(i2, 1);
}

void guardVector(const Workspace &ws, Engine &eng, std::int32_t vector) {
    // A target below $8002 (RAM, or the first image bytes) has no image bytes before it.
    const std::int32_t t = foldCpu(ws.game, vector);
    if (t >= 0x8002) guardEntry(ws, eng, t);
}

void linePass(Workspace &ws, Engine &eng) {
    const Game &g = ws.game;
    const Options &opt = ws.options;
    int dbCount = 0;
    int inDbRun = 0;
    const std::int32_t last = 0x8000 + g.prgEnd;
    std::string &buf = eng.lineBuf;
    for (eng.curAddr = 0x8000; eng.curAddr <= last; ++eng.curAddr) {
        buf.clear();
        const std::int32_t s = eng.curAddr;
        const std::int32_t i = cpc(ws, eng);
        const std::uint8_t b = g.rom(i);
        const int size = eng.OpSizeTable[b];
        eng.setLineAddrAt(eng.lineIdx, s);
        const bool isData = eng.codeAt(i) == 1 || size == 0 || eng.invalidAt(i) == 1;
        // The first byte of each vector carries its comment on a line of its own.
        const std::int32_t k = s - g.gameEnd;
        const bool vectorLine = isData && opt.valCommentCode == 1 && (k == 1 || k == 3 || k == 5);
        if (isData) {
            ++dbCount;
            inDbRun = 1;
            if (vectorLine) dbCount = inDbRun = 0;
        }
        if (dbCount > 1 && opt.GroupDB == 1 && inDbRun == 1) {
            // Joins the data line before it; the opcode prefix is not repeated.
            eng.lineIdx -= 1;
            buf = ",";
            buf += opt.hSymb;
            appendHexByte(buf, b);
            eng.appendLineText(eng.lineIdx, buf);
        } else {
            if (opt.IncludeOpVal == 1) {
                appendHexByte(buf, b);
                if (opt.DataWithOp == 1 && eng.codeAt(i) != 1) {
                    buf += ' ';
                    if (size >= 2)
                        appendHexByte(buf, g.rom(eng.romIndex(s + 1)));
                    else
                        buf += "  ";
                    buf += ' ';
                    if (size == 3)
                        appendHexByte(buf, g.rom(eng.romIndex(s + 2)));
                    else
                        buf += "  ";
                }
                buf += ": ";
            }
            if (!isData) {
                const std::int32_t w = retAddr16noInc(ws, eng);
                scanPos(ws, eng, s, 1, 1);
                if (size == 3 && eng.codeAt(i) == 4 && w > 0 && opt.valCommentCode == 1)
                    appendRegisterComment(ws, w, buf);
            } else {
                buf += opt.textDB;
                buf += opt.cSep;
                buf += opt.hSymb;
                appendHexByte(buf, b);
                if (vectorLine) {
                    if (k == 1)
                        buf +=
                            opt.commSymb + " NMI / VBLANK vector: $" + retHexLong(g.nmiVector, 4);
                    if (k == 3)
                        buf += opt.commSymb + " Reset vector: $" + retHexLong(g.resetVector, 4);
                    if (k == 5) {
                        buf += opt.commSymb + " IRQ / BRK vector: $" + retHexLong(g.irqVector, 4);
                        if (opt.NoIrqVector == 1) buf += " (Not Used)";
                    }
                }
            }
            eng.setLineText(eng.lineIdx, buf);
            if (opt.GroupDB == 0 || inDbRun == 0) dbCount = 0;
        }
        eng.lineIdx += 1;
        if (eng.lineIdx > eng.lineCount) eng.lineCount = eng.lineIdx;
        inDbRun = 0;
        if (dbCount >= 8) dbCount = 0;
    }
}

} // namespace

namespace {

// The positions whose marks can change the verdict of the unmarked position s: the ones
// procScanPosValid reads from InvalidMap apart from s itself. ROM bytes do not change while
// the passes run, so this is worked out once.
std::array<std::int32_t, 4> validityDeps(const Workspace &ws, const Engine &eng, std::int32_t s) {
    const Game &g = ws.game;
    std::array<std::int32_t, 4> d{-1, -1, -1, -1};
    const std::uint8_t o = g.rom(eng.romIndex(s));
    auto target = [&](std::int32_t t) { return t >= 0x8000 && t <= g.gameEnd ? t : -1; };
    if ((o & 0x1F) == 0x10) {
        d[0] = target(s + 2 + retTrueVal(g.rom(eng.romIndex(s + 1))));
        return d;
    }
    switch (o) {
    case 0x20:
    case 0x4C:
    case 0x6C:
        return {o == 0x6C ? -1 : target(retAddr16At(ws, eng, s)), s - 1, s - 2, s - 3};
    case 0x40:
    case 0x60:
        return d;
    default:
        d[0] = s + eng.OpSizeTable[o];
        return d;
    }
}

} // namespace

void runValidityPasses(Workspace &ws, Engine &eng) {
    const Game &g = ws.game;
    for (std::int32_t a = g.gameEnd; a >= eng.scanBottom; --a)
        scanPosValid(ws, eng, a);
    // The later passes look again only at positions still unmarked (a step marks nothing but
    // its own position, and a marked one has nothing left to learn), and of those only at the
    // ones where a position they read was marked since they were last looked at: any other
    // would come to the same verdict. Order stays descending, so the map ends as eight plain
    // passes leave it.
    struct Live {
        std::int32_t addr;
        std::uint32_t lastLook;
        std::array<std::int32_t, 4> deps;
    };
    std::vector<Live> live;
    live.reserve(static_cast<std::size_t>(g.gameEnd + 2 - 0x8000));
    for (std::int32_t a = g.gameEnd + 1; a >= 0x8000; --a)
        if (eng.invalidAt(eng.romIndex(a)) == 0) live.push_back({a, 0, validityDeps(ws, eng, a)});
    constexpr std::int32_t kStepLow = 0x7FF0;
    std::vector<std::uint32_t> markedAt(0x10010 - kStepLow, 0);
    auto markedAfter = [&](std::int32_t d, std::uint32_t step) {
        return d >= kStepLow && d < 0x10010 &&
               markedAt[static_cast<std::size_t>(d - kStepLow)] > step;
    };
    std::uint32_t step = 0;
    for (eng.scanPass = 1; eng.scanPass <= 7; ++eng.scanPass) {
        std::size_t kept = 0;
        for (Live &p : live) {
            const bool look = eng.scanPass == 1 || markedAfter(p.deps[0], p.lastLook) ||
                              markedAfter(p.deps[1], p.lastLook) ||
                              markedAfter(p.deps[2], p.lastLook) ||
                              markedAfter(p.deps[3], p.lastLook);
            if (look) {
                p.lastLook = ++step;
                if (scanPosValid(ws, eng, p.addr)) {
                    if (p.addr >= kStepLow && p.addr < 0x10010)
                        markedAt[static_cast<std::size_t>(p.addr - kStepLow)] = step;
                    continue;
                }
            }
            live[kept++] = p;
        }
        // A pass that marks nothing leaves the same map for the next one to read: done early.
        if (kept == live.size()) eng.scanPass = 7;
        live.resize(kept);
    }
    eng.curAddr = 0x8000;
}

std::int32_t retDisplayOffset(const Workspace &ws) {
    const Game &g = ws.game;
    if (g.prgPages != 1) return 0;
    switch (ws.options.valAddrStart16k) {
    case 1:
        return 0;
    case 2:
        return 0x4000;
    default:
        return g.resetVector >= 0xC000 ? 0x4000 : 0;
    }
}

int procProcess(Workspace &ws, Engine &eng) {
    Game &g = ws.game;
    Options &opt = ws.options;
    eng.bindGame(g);
    ws.enableGo(false);

    guardVector(ws, eng, g.resetVector);
    guardVector(ws, eng, g.nmiVector);
    if (opt.NoIrqVector == 0) guardVector(ws, eng, g.irqVector);
    guardEntry(ws, eng, g.gameEnd + 1); // nothing may run into the vector table

    ws.updateStatus("Preliminary scan...");
    runValidityPasses(ws, eng);

    if (opt.RunTrace == 1) {
        if (procTrace(ws, eng) == 1) {
            if (opt.valLinearOnTraceFail == 1) {
                ws.updateStatus(" Trace aborted, reverting to linear scan...", 1);
                ws.updateStatus("Alternate attempt: Running linear scan...");
                eng.scanBottom = 0x8000;
                eng.linearFallback = 1;
                procLinearScan(ws, eng);
            } else {
                ws.updateStatus(" Disassembly stopped. No output file created.", 1);
                procCleanUp(ws, eng, 1);
                return 1;
            }
        }
    } else {
        ws.updateStatus("Running linear scan...");
        eng.scanBottom = 0x8000;
        procLinearScan(ws, eng);
    }

    // The six vector bytes are always data.
    if (eng.OpSizeTable[g.rom(eng.romIndex(g.gameEnd - 1))] == 3 ||
        eng.OpSizeTable[g.rom(eng.romIndex(g.gameEnd))] >= 2)
        eng.setCodeAt(eng.romIndex(g.gameEnd), 1);
    for (int k = 1; k <= 6; ++k) {
        const std::int32_t i = eng.romIndex(g.gameEnd + k);
        eng.setCodeAt(i, 1);
        eng.setInvalidAt(i, 1);
    }

    procCleanUp(ws, eng, 0);
    eng.labelsReferenced = 0;
    eng.scanBottom = 0x8000;
    ws.updateStatus("Interpreting Opcodes...");
    eng.addToThisPos = retDisplayOffset(ws);
    if (opt.valTabSpaceCode == 1) {
        opt.cSep = opt.cTab;
        opt.cLSep = opt.cTab;
    } else {
        opt.cSep = " ";
        opt.cLSep = " ";
    }
    eng.lineBuf.clear();

    linePass(ws, eng);

    for (std::int32_t a = 0x8000; a <= 0x10000; ++a)
        if (eng.labelAt(a) > 0) ++eng.labelsReferenced;
    eng.lineIdx = 0;
    eng.curAddr = 0;
    return 0;
}

int GoClickDisassemble(Workspace &ws, Engine &eng) {
    Options &opt = ws.options;
    opt.setSymbols();
    eng.OpSizeTable[0x00] = opt.valBRKas1byte == 1 ? 1 : 2;
    eng.OpSizeTable[0xF8] = opt.SEDasInvalid == 1 ? 0 : 1;
    ws.updateStatus("Process Started: Checking directories and files");

    const bool inMissing = !dirExists(retPath(ws.txtInPathAndFln, ws.pathStyle));
    const bool outMissing = !dirExists(ws.txtOutPath);
    if (inMissing || outMissing) {
        ws.updateStatus("Attempt failed:");
        if (inMissing) ws.updateStatus(" Input directory not found.", 1);
        if (outMissing) ws.updateStatus(" Output directory not found.", 1);
        return 1;
    }
    // A missing or empty game is reported; an empty file found there is left alone.
    if (fileLength(ws.txtInPathAndFln) <= 0) {
        ws.updateStatus("Attempt failed: NES game not found.");
        return 1;
    }
    ws.updateStatus("Reading input file");
    if (procLoadRom(ws) == 1) return 1;
    if (procProcess(ws, eng) == 1) return 1;
    ws.updateStatus("Writing output file");
    return procWrite(ws, eng);
}

} // namespace orvane
