// Code/data logs and label files into the engine: reading them for the loaded game, and the one
// place where the log's marks enter the maps.
#include "engine/OutsideFacts.h"

#include "annotations/CodeDataLog.h"
#include "annotations/LabelFiles.h"
#include "annotations/RomShape.h"
#include "core/FileIo.h"
#include "core/Hex.h"
#include "engine/Steps.h"
#include "engine/WholeRom.h"

#include <memory>
#include <set>

namespace orvane {

namespace {

std::string baseName(const std::string &path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The CPU address at which the listing shows a label's place, or -1 when it cannot.
std::int32_t placeAddress(const Label &l, const std::map<std::int32_t, std::int32_t> &window) {
    switch (l.kind) {
    case MemoryKind::PrgRom: {
        auto w = window.find(l.offset);
        return w == window.end() ? -1 : w->second;
    }
    case MemoryKind::InternalRam:
        return l.offset & 0x7FF;
    case MemoryKind::SaveRam:
    case MemoryKind::WorkRam:
        return l.offset < 0x2000 ? 0x6000 + l.offset : -1;
    case MemoryKind::Register:
        return l.offset;
    }
    return -1;
}

// The value of upper-case hex digits, as generated names write them; false for anything else
// or a value past $FFFFF.
bool upperHex(const std::string &text, std::int32_t &v) {
    v = 0;
    for (char c : text) {
        const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
        if (d < 0) return false;
        v = v * 16 + d;
        if (v > 0xFFFFF) return false;
    }
    return !text.empty();
}

// The address whose generated name `name` is ("LBL_8123", "LBL_vRST"), or -1.
std::int32_t generatedFor(const Workspace &ws, const std::string &name) {
    const Options &opt = ws.options;
    const std::string &prefix = opt.labelPrefix;
    if (prefix.empty() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    const std::string rest = name.substr(prefix.size());
    const Game &g = ws.game;
    if (rest == "vRST") return foldCpu(g, g.resetVector);
    if (rest == "vNMI") return foldCpu(g, g.nmiVector);
    if (rest == "vIRQ") return foldCpu(g, g.irqVector);
    std::int32_t v = 0;
    return rest.size() >= 4 && upperHex(rest, v) ? v : -1;
}

// Renames a label file's name that is the listing's own name for another place, with a
// warning; `where` names that place.
void renameClash(Workspace &ws, Label &l, std::set<std::string> &taken, const std::string &where) {
    std::string fresh;
    for (int n = 2;; ++n) {
        fresh = l.name + "_" + std::to_string(n);
        if (!taken.count(fresh)) break;
    }
    taken.insert(fresh);
    ws.updateStatus("Warning: Label \"" + l.name + "\" (" + l.origin +
                    ") is the listing's name for " + where + "; renamed " + fresh + ".");
    if (l.written.empty()) l.written = l.name;
    l.name = fresh;
}

// The bank and address whose generated name in the whole-ROM listing `name` is
// ("LBL_03_A000", or "LBL_E000" where one bank alone sits), or bank -1.
std::pair<std::int32_t, std::int32_t>
bankedGeneratedFor(const Workspace &ws, const WholeRomAnalysis &rom, const std::string &name) {
    const std::string &prefix = ws.options.labelPrefix;
    const std::pair<std::int32_t, std::int32_t> none{-1, -1};
    if (prefix.empty() || name.compare(0, prefix.size(), prefix) != 0) return none;
    const std::string rest = name.substr(prefix.size());
    const BankLayout &layout = rom.layout;
    std::int32_t bank = -1, addr = -1;
    const std::size_t cut = rest.find('_');
    if (cut == std::string::npos) {
        if (rest.size() != 4 || !upperHex(rest, addr)) return none;
        for (std::int32_t b = 0; b < layout.bankCount(); ++b)
            if (rom.banks[static_cast<std::size_t>(b)].holds(addr) && layout.isOnlyBankAt(b, addr))
                bank = b;
    } else if (cut == static_cast<std::size_t>(layout.bankDigits()) && rest.size() == cut + 5 &&
               upperHex(rest.substr(0, cut), bank) && upperHex(rest.substr(cut + 1), addr)) {
        if (bank >= layout.bankCount() || !rom.banks[static_cast<std::size_t>(bank)].holds(addr) ||
            layout.isOnlyBankAt(bank, addr))
            return none;
    } else {
        return none;
    }
    return bank < 0 ? none : std::make_pair(bank, addr);
}

} // namespace

RomShape wholeFileShape(const std::vector<std::uint8_t> &file, const BankLayout &layout) {
    auto g = std::make_unique<Game>();
    g->takeHeader(file.data(), static_cast<std::int64_t>(file.size()));
    const auto prgAt = file.begin() + layout.prgFileOffset();
    return romShape(*g, std::vector<std::uint8_t>(prgAt, prgAt + layout.prgBytes()));
}

int readBankedNames(Workspace &ws, const WholeRomAnalysis &rom,
                    const std::vector<std::string> &paths, BankedNames &out) {
    out = BankedNames{};
    if (paths.empty() && rom.project.labels.empty()) return 0;
    const BankLayout &layout = rom.layout;
    const RomShape shape = wholeFileShape(rom.file, layout);
    // The project's names and comments first, as in the one-window listing.
    std::vector<Label> labels;
    for (const std::string &path : paths)
        if (readLabelFile(path, shape, labels, ws.status) == 1) return 1;
    dropLabelsLeftToAnalysis(rom.project, labels);
    labels.insert(labels.begin(), rom.project.labels.begin(), rom.project.labels.end());
    settleLabelNames(labels, ws.status);
    std::set<std::string> taken;
    for (const Label &l : labels)
        if (!l.name.empty()) taken.insert(l.name);
    long long used = 0;
    for (Label &l : labels) {
        std::int32_t bank = -1, at = -1;
        if (l.kind == MemoryKind::PrgRom) {
            bank = l.offset / layout.bankSize();
            if (bank < 0 || bank >= layout.bankCount()) continue;
            const BankAnalysis &b = rom.banks[static_cast<std::size_t>(bank)];
            at = b.start() + l.offset % layout.bankSize();
            if (!b.holds(at)) continue; // past the end of a short last bank
            if (!l.comment.empty()) out.comments.emplace(std::make_pair(bank, at), l.comment);
        } else {
            at = placeAddress(l, {});
            if (at < 0) continue;
        }
        if (l.name.empty() || l.alias) continue;
        const auto owner = bankedGeneratedFor(ws, rom, l.name);
        if (owner.first >= 0 && owner != std::make_pair(bank, at))
            renameClash(ws, l, taken, "$" + layout.bankAddress(owner.first, owner.second));
        ++used;
        if (bank < 0) {
            out.other.emplace(at, l.name);
        } else if (l.name != layout.labelName(ws.options.labelPrefix, bank, at)) {
            out.rom.emplace(std::make_pair(bank, at), l.name);
        }
    }
    if (!paths.empty())
        ws.updateStatus("Labels: " + dec(used) + " names placed from " +
                        dec(static_cast<long long>(paths.size())) + " label files.");
    return 0;
}

void viewNames(const WholeRomAnalysis &rom, const BankedNames &names, std::int32_t bank,
               OutsideFacts &facts) {
    facts.names.clear();
    facts.comments.clear();
    for (const auto &[place, name] : names.rom)
        if (rom.targetBank(bank, place.second) == place.first) facts.names[place.second] = name;
    for (const auto &[place, text] : names.comments)
        if (rom.targetBank(bank, place.second) == place.first) facts.comments[place.second] = text;
    for (const auto &[addr, name] : names.other)
        facts.names.emplace(addr, name);
}

std::vector<std::uint8_t> windowMarks(const Workspace &ws,
                                      const std::vector<std::uint8_t> &prgMarks) {
    const Game &g = ws.game;
    std::vector<std::uint8_t> marks(static_cast<std::size_t>(g.prgEnd + 1), 0);
    for (std::int32_t k = 0; k <= g.prgEnd; ++k) {
        const std::int32_t p = g.retRomIndex(0x8000 + k) - 0x8000;
        if (p >= 0 && static_cast<std::size_t>(p) < prgMarks.size())
            marks[static_cast<std::size_t>(k)] = prgMarks[static_cast<std::size_t>(p)];
    }
    return marks;
}

int loadedRomShape(Workspace &ws, RomShape &shape) {
    const Game &g = ws.game;
    std::vector<std::uint8_t> prg;
    if (!readBytes(ws.txtInPathAndFln, g.prgFileOffset(),
                   static_cast<std::size_t>(g.prgPages) * Game::kPrgPageSize, prg)) {
        ws.updateStatus("Attempt failed: Cannot read the game file.");
        return 1;
    }
    shape = romShape(g, prg);
    return 0;
}

int readLoggedMarks(Workspace &ws, const std::string &path, const RomShape &shape,
                    std::vector<std::uint8_t> &prgMarks) {
    CodeDataLog log;
    if (readCodeDataLog(path, shape, log, ws.status) == 1) return 1;
    long long code = 0, data = 0;
    for (std::uint8_t m : log.prg) {
        if (m & cdl::kCode)
            ++code;
        else if (m & cdl::kData)
            ++data;
    }
    ws.updateStatus("Code/data log " + baseName(path) + ": " + dec(code) + " code bytes, " +
                    dec(data) + " data bytes, " +
                    dec(static_cast<long long>(log.prg.size()) - code - data) + " unseen.");
    prgMarks = std::move(log.prg);
    return 0;
}

int readOutsideFacts(Workspace &ws, const FactSources &sources, OutsideFacts &facts) {
    facts = OutsideFacts{};
    if (sources.empty()) return 0;
    const Game &g = ws.game;
    RomShape shape;
    if (loadedRomShape(ws, shape) == 1) return 1;
    OutsideFacts f;
    ProjectFacts project;
    if (readProjectFacts(ws, sources, project) == 1) return 1;
    if (!sources.cdlPath.empty() && readLoggedMarks(ws, sources.cdlPath, shape, f.prgMarks) == 1)
        return 1;
    if (project.given) {
        maskLoggedMarks(project, f.prgMarks);
        projectView(project, windowOffsets(ws), f.project);
    }
    if (sources.labelPaths.empty() && project.labels.empty()) {
        facts = std::move(f);
        return 0;
    }
    // The project's names and comments first: a label file's name for a place it names is an
    // alias, and a name it gives another place is renamed.
    for (const std::string &path : sources.labelPaths)
        if (readLabelFile(path, shape, f.labels, ws.status) == 1) return 1;
    dropLabelsLeftToAnalysis(project, f.labels);
    f.labels.insert(f.labels.begin(), project.labels.begin(), project.labels.end());
    settleLabelNames(f.labels, ws.status);

    // PRG offset -> the first window address that shows it.
    std::map<std::int32_t, std::int32_t> window;
    for (std::int32_t s = 0x8000; s <= 0x8000 + g.prgEnd; ++s)
        window.emplace(g.retRomIndex(s) - 0x8000, s);
    const std::int32_t shift = displayOffset(ws);
    std::set<std::string> taken;
    for (const Label &l : f.labels)
        if (!l.name.empty()) taken.insert(l.name);
    long long used = 0, outside = 0;
    for (Label &l : f.labels) {
        const std::int32_t at = placeAddress(l, window);
        if (at < 0) {
            if (l.kind == MemoryKind::PrgRom) ++outside;
            continue;
        }
        const bool rom = l.kind == MemoryKind::PrgRom;
        if (rom && !l.comment.empty() && !f.comments.count(at)) f.comments[at] = l.comment;
        if (l.name.empty() || l.alias) continue;
        const std::int32_t shown = rom ? at + shift : at;
        // A name the listing itself gives another place would name two places.
        const std::int32_t owner = generatedFor(ws, l.name);
        if (owner >= 0 && owner != shown && owner != at)
            renameClash(ws, l, taken, "$" + retHexLong(owner, 4));
        if (f.names.count(at)) continue;
        ++used;
        // The listing's own name for the place changes nothing.
        std::string generated = ws.options.labelPrefix;
        appendHex(generated, shown, 4);
        if (l.name != generated) f.names[at] = l.name;
    }
    if (!sources.labelPaths.empty())
        ws.updateStatus("Labels: " + dec(used) + " names placed from " +
                        dec(static_cast<long long>(sources.labelPaths.size())) + " label files.");
    if (outside > 0)
        ws.updateStatus("Warning: " + dec(outside) +
                        " labels name PRG bytes outside the listing's window; not used.");
    facts = std::move(f);
    return 0;
}

void enterLoggedBytes(const Workspace &ws, Engine &eng, const std::vector<std::uint8_t> &marks,
                      std::vector<ByteRole> &roles) {
    const Game &g = ws.game;
    const std::int32_t count = static_cast<std::int32_t>(marks.size());
    const std::int32_t codeEnd = g.gameEnd - 0x8000; // code may not run into the vectors
    roles.assign(marks.size(), ByteRole::Unknown);
    auto mark = [&](std::int32_t k) {
        return k >= 0 && k < count ? marks[static_cast<std::size_t>(k)] : 0;
    };
    for (std::int32_t k = 0; k < count;) {
        const std::uint8_t m = mark(k);
        if (!(m & (cdl::kCode | cdl::kData))) {
            ++k;
            continue;
        }
        if (!(m & cdl::kCode)) {
            roles[static_cast<std::size_t>(k++)] = ByteRole::Data;
            continue;
        }
        // Executed bytes are decoded in order from where the run starts. The opcode byte seen
        // run proves its instruction: whatever the settings make of its value (SED as invalid)
        // and whatever the log says of its operands (an emulator clears the mark of a ROM byte
        // the game writes to). Only a known instruction start inside an operand wins over it.
        const int n = loggedSize(eng, g.rom(g.retRomIndex(0x8000 + k)));
        bool fits = n > 0 && k + n - 1 <= codeEnd;
        for (int j = 1; fits && j < n; ++j)
            fits = !(mark(k + j) & cdl::kCodeStart);
        if (!fits) {
            roles[static_cast<std::size_t>(k++)] = ByteRole::Data;
            continue;
        }
        roles[static_cast<std::size_t>(k)] = ByteRole::Start;
        for (int j = 1; j < n; ++j)
            roles[static_cast<std::size_t>(k + j)] = ByteRole::Operand;
        k += n;
    }
    for (std::int32_t k = 0; k < count; ++k) {
        const ByteRole r = roles[static_cast<std::size_t>(k)];
        const std::int32_t s = 0x8000 + k;
        const std::int32_t i = g.retRomIndex(s);
        if (r == ByteRole::Data) eng.setInvalidAt(i, 1);
        if (r == ByteRole::Start) {
            eng.setInvalidAt(i, 0);
            eng.entryPoints.push_back(s);
        }
        if (r == ByteRole::Unknown) {
            // An unseen byte may start no instruction that runs into a logged one.
            const int n = eng.OpSizeTable[g.rom(i)];
            for (int j = 1; j < n; ++j)
                if (k + j < count && roles[static_cast<std::size_t>(k + j)] != ByteRole::Unknown) {
                    eng.setInvalidAt(i, 1);
                    break;
                }
        }
    }
}

void settleLoggedBytes(const Workspace &ws, Engine &eng, const std::vector<ByteRole> &roles) {
    const Game &g = ws.game;
    for (std::size_t k = 0; k < roles.size(); ++k) {
        const ByteRole r = roles[k];
        if (r == ByteRole::Unknown) continue;
        const std::int32_t i = g.retRomIndex(0x8000 + static_cast<std::int32_t>(k));
        eng.setCodeAt(i, r, Provenance::CodeDataLog);
        if (r == ByteRole::Start) eng.setInvalidAt(i, 0);
    }
}

const std::string *outsideName(const Engine &eng, std::int32_t addr) {
    const auto &names = eng.outside.names;
    if (names.empty()) return nullptr;
    auto n = names.find(addr);
    return n == names.end() ? nullptr : &n->second;
}

} // namespace orvane
