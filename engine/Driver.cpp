// The disassembly driver: checks, loading, analysis and the line pass.
#include "core/Hex.h"
#include "engine/PlainWindow.h"
#include "engine/Steps.h"
#include "engine/TextAppend.h"

#include <algorithm>

namespace orvane {

namespace {

// No instruction that would run over CPU address t may start just before it.
void guardEntry(const Workspace &ws, Engine &eng, std::int32_t t) {
    const Game &g = ws.game;
    const std::int32_t i1 = g.retRomIndex(t - 1);
    const std::int32_t i2 = g.retRomIndex(t - 2);
    if (eng.OpSizeTable[g.rom(i1)] >= 2) eng.setInvalidAt(i1, 1);
    if (eng.OpSizeTable[g.rom(i2)] == 3) eng.setInvalidAt(i2, 1);
}

void guardVector(const Workspace &ws, Engine &eng, std::int32_t vector) {
    // A target below $8002 (RAM, or the first image bytes) has no image bytes before it.
    const std::int32_t t = foldCpu(ws.game, vector);
    if (t >= 0x8002) guardEntry(ws, eng, t);
}

} // namespace

void procLinePass(Workspace &ws, Engine &eng, std::int32_t first, std::int32_t last) {
    const Game &g = ws.game;
    const Options &opt = ws.options;
    const DecodeStyle style{opt.codeSeparator(), eng.addToThisPos};
    const ByteModel &m = eng.model;
    int dbCount = 0;
    int inDbRun = 0;
    std::string &buf = eng.lineBuf;
    for (std::int32_t s = first; s <= last; ++s) {
        buf.clear();
        const std::int32_t i = g.retRomIndex(s);
        const std::uint8_t b = g.rom(i);
        const int size = eng.OpSizeTable[b];
        eng.setLineAddrAt(eng.lineIdx, s);
        const ByteAttr attr = m.at(s);
        const bool isData = !m.listedAsInstruction(s);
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
            buf.push_back(',');
            put(buf, opt.hSymb);
            appendHexByte(buf, b);
            eng.appendLineText(eng.lineIdx, buf);
        } else {
            if (opt.IncludeOpVal == 1) {
                appendHexByte(buf, b);
                // Bytes a step took for code show their instruction's bytes even as data.
                if (opt.DataWithOp == 1 && attr.mark != ByteRole::Data) {
                    buf += ' ';
                    if (size >= 2)
                        appendHexByte(buf, g.rom(g.retRomIndex(s + 1)));
                    else
                        buf += "  ";
                    buf += ' ';
                    if (size == 3)
                        appendHexByte(buf, g.rom(g.retRomIndex(s + 2)));
                    else
                        buf += "  ";
                }
                buf += ": ";
            }
            if (!isData) {
                const std::int32_t w = size == 3 ? retAddr16(g, s) : 0;
                // The decoder steps past the instruction's operand bytes.
                s = decodeAt(ws, eng, style, s, true, true, buf);
                if (size == 3 && attr.mark == ByteRole::Start && w > 0 && opt.valCommentCode == 1)
                    appendRegisterComment(ws, w, buf);
            } else {
                put(buf, opt.textDB);
                put(buf, opt.codeSeparator());
                put(buf, opt.hSymb);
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

std::int32_t displayOffset(const Workspace &ws) {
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

namespace {

int analyseOnce(Workspace &ws, Engine &eng, bool dropInvalidEntries) {
    Game &g = ws.game;
    Options &opt = ws.options;
    ws.enableGo(false);

    guardVector(ws, eng, g.resetVector);
    guardVector(ws, eng, g.nmiVector);
    if (opt.NoIrqVector == 0) guardVector(ws, eng, g.irqVector);
    guardEntry(ws, eng, g.gameEnd + 1); // nothing may run into the vector table

    ws.updateStatus("Preliminary scan...");
    runValidityPasses(ws, eng);
    if (dropInvalidEntries) {
        std::vector<std::int32_t> &e = eng.entryPoints;
        e.erase(std::remove_if(e.begin(), e.end(),
                               [&](std::int32_t t) {
                                   const std::int32_t f = foldCpu(g, t);
                                   return f >= 0x8000 && inRangeAndValid(ws, eng, f) == 0;
                               }),
                e.end());
    }

    // A code/data log overrides the scans where it saw the game run; its starts are traced.
    const std::size_t plainEntries = eng.entryPoints.size();
    if (!eng.outside.prgMarks.empty())
        enterLoggedBytes(ws, eng, windowMarks(ws, eng.outside.prgMarks), eng.outside.loggedRoles);
    // A project's ranges beat the log; its entry points and address tables are traced.
    enterProjectBytes(ws, eng);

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
                eng.entryPoints.resize(plainEntries);
                procCleanUp(ws, eng, 1);
                return 1;
            }
        }
    } else {
        ws.updateStatus("Running linear scan...");
        eng.scanBottom = 0x8000;
        procLinearScan(ws, eng);
    }
    if (!eng.outside.loggedRoles.empty()) settleLoggedBytes(ws, eng, eng.outside.loggedRoles);
    settleProjectBytes(ws, eng);
    eng.entryPoints.resize(plainEntries);

    // The six vector bytes are always data.
    if (eng.OpSizeTable[g.rom(g.retRomIndex(g.gameEnd - 1))] == 3 ||
        eng.OpSizeTable[g.rom(g.retRomIndex(g.gameEnd))] >= 2)
        eng.setCodeAt(g.retRomIndex(g.gameEnd), ByteRole::Data, Provenance::VectorTrace);
    for (int k = 1; k <= 6; ++k) {
        const std::int32_t i = g.retRomIndex(g.gameEnd + k);
        eng.setCodeAt(i, ByteRole::Data, Provenance::VectorTrace);
        eng.setInvalidAt(i, 1);
    }
    return 0;
}

// An instruction the default rules found: its first byte and the step that found it.
struct FoundStart {
    std::int32_t at;
    Provenance from;
};

// The instructions the default rules leave in the window, found by a quiet run of them that
// leaves the engine's maps and entry points as it found them.
std::vector<FoundStart> defaultRulesCode(Workspace &ws, Engine &eng, bool dropInvalidEntries) {
    const Game &g = ws.game;
    Options &opt = ws.options;
    // The validity steps read and write these CPU addresses of the window and just below it.
    constexpr std::int32_t kLow = 0x7FF8;
    const std::int32_t high = g.gameEnd + 6;
    const PlainWindow w(g, false); // its translation alone
    std::vector<std::uint8_t> invalid;
    invalid.reserve(static_cast<std::size_t>(high - kLow + 1));
    for (std::int32_t a = kLow; a <= high; ++a)
        invalid.push_back(eng.invalidAt(w.index(a)));
    const std::vector<std::int32_t> entries = eng.entryPoints;
    const std::int32_t scanBottom = eng.scanBottom;
    const Options kept = opt;
    StatusLog quiet;
    std::swap(ws.status, quiet);
    opt.ReachabilityFirst = 0;
    // A trace the default rules give up on would stop the job there: no floor then (a full
    // clean-up would also empty the image this run still needs).
    opt.valLinearOnTraceFail = 1;
    eng.linearFallback = 0;
    std::vector<FoundStart> found;
    const bool listed = analyseOnce(ws, eng, dropInvalidEntries) == 0 &&
                        (eng.linearFallback == 0 || kept.valLinearOnTraceFail == 1);
    if (listed) {
        std::vector<ByteRole> roles;
        w.roles(eng, g.gameEnd, roles);
        for (std::int32_t s = 0x8000; s <= g.gameEnd; ++s) {
            if (roles[static_cast<std::size_t>(s - 0x8000)] != ByteRole::Start) continue;
            const std::int32_t i = w.index(s);
            if (eng.invalidAt(i) == 0) found.push_back({s, eng.codeFromAt(i)});
        }
    }
    std::swap(ws.status, quiet);
    opt = kept;
    eng.entryPoints = entries;
    eng.scanBottom = scanBottom;
    eng.linearFallback = 0;
    eng.traceFailed = 0;
    for (std::int32_t a = kLow; a <= high; ++a)
        eng.setInvalidAt(w.index(a), invalid[static_cast<std::size_t>(a - kLow)]);
    return found;
}

// Bytes the stronger analysis keeps as data on purpose: what a table, inline data, the user's
// project or a log made data. The default rules' instructions never take their place.
std::vector<bool> dataOnPurpose(const Workspace &ws, const Engine &eng) {
    const Game &g = ws.game;
    std::vector<bool> kept(static_cast<std::size_t>(g.gameEnd - 0x8000 + 1), false);
    auto keep = [&](std::int32_t from, std::int32_t to) {
        for (std::int32_t a = std::max(from, 0x8000); a <= std::min(to, g.gameEnd); ++a)
            kept[static_cast<std::size_t>(a - 0x8000)] = true;
    };
    for (const InlineData &d : eng.found.inlineData)
        keep(d.start, d.end);
    for (const FoundTable &t : eng.found.tables) {
        const bool split = t.kind == TableKind::Split || t.kind == TableKind::RtsSplit;
        for (std::int32_t k = 0; k < t.count; ++k) {
            const std::int32_t at = t.lo + k * t.stride;
            if (split) {
                keep(at, at);
                keep(t.hi + k * t.stride, t.hi + k * t.stride);
            } else {
                keep(at, at + 1);
            }
        }
    }
    const PlainWindow w(g, false); // its translation alone
    for (std::int32_t a = 0x8000; a <= g.gameEnd; ++a) {
        const Provenance p = eng.codeFromAt(w.index(a));
        if (p == Provenance::ProjectFile || p == Provenance::User || p == Provenance::CodeDataLog ||
            p == Provenance::TableWalk)
            keep(a, a);
    }
    return kept;
}

} // namespace

int procAnalyse(Workspace &ws, Engine &eng, bool dropInvalidEntries) {
    const Options &opt = ws.options;
    if (opt.ReachabilityFirst != 1 || opt.RunTrace != 1)
        return analyseOnce(ws, eng, dropInvalidEntries);
    // The stronger analysis never lists less than the default rules: their instructions lie
    // under what it finds, wherever it left the bytes data.
    const std::vector<FoundStart> floor = defaultRulesCode(ws, eng, dropInvalidEntries);
    if (analyseOnce(ws, eng, dropInvalidEntries) == 1) return 1;
    const Game &g = ws.game;
    const std::vector<bool> kept = dataOnPurpose(ws, eng);
    for (const FoundStart &f : floor) {
        const int n = eng.OpSizeTable[g.rom(g.retRomIndex(f.at))];
        bool free = n > 0 && f.at + n - 1 <= g.gameEnd;
        for (int k = 0; free && k < n; ++k)
            free = eng.codeAt(g.retRomIndex(f.at + k)) == ByteRole::Data &&
                   !kept[static_cast<std::size_t>(f.at + k - 0x8000)];
        if (!free) continue;
        eng.setCodeAt(g.retRomIndex(f.at), ByteRole::Start, f.from);
        eng.setInvalidAt(g.retRomIndex(f.at), 0);
        for (int k = 1; k < n; ++k)
            eng.setCodeAt(g.retRomIndex(f.at + k), ByteRole::Operand, f.from);
    }
    return 0;
}

int procProcess(Workspace &ws, Engine &eng) {
    Game &g = ws.game;
    if (procAnalyse(ws, eng, false) == 1) return 1;

    procCleanUp(ws, eng, 0);
    eng.labelsReferenced = 0;
    eng.scanBottom = 0x8000;
    ws.updateStatus("Interpreting Opcodes...");
    eng.addToThisPos = displayOffset(ws);
    eng.lineBuf.clear();

    settleListing(ws, eng, 0x8000, 0x8000 + g.prgEnd);
    addProjectPlaces(eng.outside.project, eng.model);
    procLinePass(ws, eng, 0x8000, 0x8000 + g.prgEnd);

    for (std::int32_t a = 0x8000; a <= 0x10000; ++a)
        if (eng.model.label(a) != LabelKind::None) ++eng.labelsReferenced;
    eng.lineIdx = 0;
    eng.curAddr = 0;
    return 0;
}

int startListingJob(Workspace &ws, Engine &eng) {
    Options &opt = ws.options;
    opt.setSymbols();
    setOpSizesFromSettings(eng, opt);
    ws.updateStatus("Process Started: Checking directories and files");
    if (checkJobPaths(ws) == 1) return 1;
    ws.updateStatus("Reading input file");
    return 0;
}

int GoClickDisassemble(Workspace &ws, Engine &eng) {
    if (startListingJob(ws, eng) == 1) return 1;
    if (procLoadRom(ws) == 1) return 1;
    if (readOutsideFacts(ws, eng.factSources, eng.outside) == 1) return 1;
    if (procProcess(ws, eng) == 1) return 1;
    ws.updateStatus("Writing output file");
    return procWrite(ws, eng);
}

} // namespace orvane
