// The labels job: the listing's label names as debugger files, so a game can be stepped through
// in an emulator with the names the listing gives it.
#include "annotations/LabelFiles.h"
#include "core/FileIo.h"
#include "core/Hex.h"
#include "core/Paths.h"
#include "engine/Steps.h"

#include <set>

namespace orvane {

namespace {

// Every label the listing defines or refers to, named as the listing names it, then the names
// read from label files that the listing does not show.
std::vector<Label> listingLabels(const Workspace &ws, const Engine &eng, const RomShape &shape) {
    const Game &g = ws.game;
    const Options &opt = ws.options;
    const std::int32_t shift = displayOffset(ws);
    std::vector<Label> out;
    std::set<std::pair<int, std::int32_t>> placed;
    auto add = [&](Label l) {
        if (placed.insert({static_cast<int>(l.kind), l.offset}).second) out.push_back(std::move(l));
    };
    if (opt.UseLabels == 1) {
        for (std::int32_t i = 0; i < eng.lineCount; ++i) {
            const std::int32_t r = IsALabel(ws, eng, i);
            if (r == -1) continue;
            const std::int32_t a = eng.lineAddrAt(i);
            Label l;
            l.kind = MemoryKind::PrgRom;
            l.offset = g.retRomIndex(a) - 0x8000;
            l.bank = l.offset / RomShape::kBankSize;
            l.cpuAddress = a + shift;
            if (const std::string *own = outsideName(eng, a)) {
                l.name = *own;
            } else if (r <= -2) {
                l.name = opt.labelPrefix + vectorLabel(r);
            } else {
                l.name = opt.labelPrefix;
                appendHex(l.name, a + shift, opt.inOpAddrLen);
            }
            auto c = eng.outside.comments.find(a);
            if (c != eng.outside.comments.end()) l.comment = c->second;
            add(std::move(l));
        }
        // Calls and jumps into RAM and registers carry a label name too.
        for (Label &l : ramCallLabels(eng, opt.labelPrefix, shape))
            add(std::move(l));
    }
    for (const Label &l : eng.outside.labels)
        if (!l.name.empty() && !l.alias) add(l);
    return out;
}

} // namespace

std::vector<Label> ramCallLabels(const Engine &eng, const std::string &prefix,
                                 const RomShape &shape) {
    std::vector<Label> out;
    for (std::int32_t a = 0; a < 0x8000; ++a) {
        if (eng.labelAt(a) != LabelKind::Jump) continue;
        Label l;
        if (!placeOfCpuAddress(a, shape, l)) continue;
        if (const std::string *own = outsideName(eng, a)) {
            l.name = *own;
        } else {
            l.name = prefix;
            appendHex(l.name, a, 4);
        }
        out.push_back(std::move(l));
    }
    return out;
}

namespace {

std::string withSeparator(std::string dir, PathStyle style) {
    if (!dir.empty() && dir.back() != separatorOf(style)) dir += separatorOf(style);
    return dir;
}

} // namespace

int GoClickLabels(Workspace &ws, Engine &eng, const std::string &format) {
    const StrongerByDefault analysis(ws.options);
    if (startListingJob(ws, eng) == 1) return 1;
    const Options &opt = ws.options;
    RomShape shape;
    std::vector<Label> labels;
    if (opt.AllBanks == 1) {
        procReadHeader(ws, 0);
        if (wholeRomLabels(ws, eng, shape, labels) == 1) {
            ws.enableGo(true);
            return 1;
        }
    } else {
        if (procLoadRom(ws) == 1) return 1;
        if (loadedRomShape(ws, shape) == 1) return 1;
        if (readOutsideFacts(ws, eng.factSources, eng.outside) == 1) return 1;
        if (procProcess(ws, eng) == 1) return 1;
        labels = listingLabels(ws, eng, shape);
    }
    std::vector<LabelFileText> files;
    std::vector<Label> skipped;
    if (format == "mlb") {
        files.push_back({opt.asmFileName + ".mlb", writeMlbText(labels)});
    } else {
        const std::string gameFile =
            ws.txtInPathAndFln.substr(retPath(ws.txtInPathAndFln, ws.pathStyle).size());
        files = writeNlFiles(labels, gameFile, shape, &skipped);
    }
    ws.updateStatus("Writing label files");
    const std::string dir = withSeparator(opt.outPathText, ws.pathStyle);
    // A game kept under a label file's name (game.mlb) would be replaced by its own labels.
    for (const LabelFileText &f : files)
        if (sameFile(dir + f.fileName, ws.txtInPathAndFln)) {
            ws.updateStatus("Attempt failed: The label file would replace the game file.");
            ws.enableGo(true);
            procCleanUp(ws, eng, 1);
            return 1;
        }
    const int rc = saveLabelFiles(files, dir, ws.status);
    if (rc == 0) {
        for (const Label &l : skipped)
            ws.updateStatus("Warning: Label \"" + printable(l.name) +
                            "\" names cartridge RAM above $7FFF; an .nl file cannot hold it.");
        ws.updateStatus("Complete. " + dec(static_cast<long long>(labels.size() - skipped.size())) +
                        " labels written.");
    }
    ws.enableGo(true);
    procCleanUp(ws, eng, 1);
    return rc;
}

} // namespace orvane
