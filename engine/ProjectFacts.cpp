/*
 * Turns a project into facts the analysis can use, in stages. projectFacts resolves every range,
 * entry point, table and named place to a PRG file offset through the bank layout.
 * readProjectFacts loads or checks the project, builds those facts and reports any problems on the
 * status log. projectView maps the offsets onto one CPU window from $8000. enterProjectBytes
 * writes the view's roles into the engine before the trace, and settleProjectBytes puts them back
 * after it. The other functions let the project override a log, drop label-file labels, and add
 * its tables and jump labels to the listing model.
 */
#include "engine/ProjectFacts.h"

#include "core/BankLayout.h"
#include "core/FileIo.h"
#include "core/Hex.h"
#include "engine/OutsideFacts.h"
#include "engine/Steps.h"
#include "project/Project.h"
#include "project/ProjectFile.h"

#include <algorithm>
#include <map>

namespace orvane {

namespace {

// Takes the text after the last slash or backslash, or the whole path when neither appears, so
// both path styles give just the file name.
std::string baseName(const std::string &path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Joins texts with a newline between them. Empty text adds nothing, so a place with only some
// comments set gets no blank lines.
void addText(std::string &to, const std::string &text) {
    if (text.empty()) return;
    if (!to.empty()) to += '\n';
    to += text;
}

// Only these range types produce a ProjectTable. Code, Analysis and other data ranges are only
// marked.
bool isTable(RangeType t) {
    return t == RangeType::Words || t == RangeType::AddrTable || t == RangeType::RtsTable ||
           t == RangeType::Split;
}

// AddrTable falls to the default and is read as plain words, like Words. The two differ only in
// the leads flag that projectFacts sets.
TableKind tableKind(RangeType t) {
    switch (t) {
    case RangeType::RtsTable:
        return TableKind::RtsWords;
    case RangeType::Split:
        return TableKind::Split;
    default:
        return TableKind::Words;
    }
}

} // namespace

// A given bank resolves to bank × size + addr % size; bank 2 with size $4000 and $C123 gives $8000
// + $0123 = $8123. With no bank and at most $8000 PRG bytes, the window mirrors the PRG: $C123 in
// a $4000-byte game gives $4123 % $4000 = $0123. Otherwise exactly one bank must sit at the
// address.
std::int64_t projectPrgOffset(const BankLayout &layout, std::int32_t bank, std::int32_t addr) {
    const Place at{bank, addr};
    const std::int64_t prg = layout.prgBytes();
    const std::int32_t size = layout.bankSize();
    // Addresses outside $8000-$FFFF, and a layout with no PRG or no bank size, name no PRG byte.
    if (at.addr < 0x8000 || at.addr > 0xFFFF || prg <= 0 || size <= 0) return -1;
    std::int64_t off = -1;
    if (at.bank >= 0) {
        off = static_cast<std::int64_t>(at.bank) * size + at.addr % size;
    } else if (prg <= 0x8000) {
        off = (at.addr - 0x8000) % prg;
    } else {
        const std::vector<std::int32_t> banks = layout.banksAt(at.addr);
        // Without a bank, an address where no bank or several banks can sit is ambiguous, so it is
        // refused.
        if (banks.size() != 1) return -1;
        off = static_cast<std::int64_t>(banks.front()) * size + at.addr % size;
    }
    // A bank number past the last bank gives an offset past the PRG; it is refused here.
    return off < prg ? off : -1;
}

// Resets every part of out before filling it, so a reused ProjectFacts keeps nothing of an earlier
// project. Every PRG byte starts as kNone.
void projectFacts(const Project &p, const BankLayout &layout, const RomShape &shape,
                  ProjectFacts &out) {
    out.given = true;
    out.prg.assign(static_cast<std::size_t>(std::max<std::int64_t>(0, layout.prgBytes())),
                   projmark::kNone);
    out.starts.clear();
    out.tables.clear();
    out.labels.clear();
    out.placements.clear();
    out.unplaced = 0;
    auto offsetOf = [&](std::int32_t bank, std::int32_t addr) {
        return projectPrgOffset(layout, bank, addr);
    };
    // Counts only ROM places ($8000 up) that fail to resolve. Addresses below $8000 are never
    // counted here.
    auto lost = [&](std::int32_t bank, std::int32_t addr) {
        if (addr >= 0x8000 && offsetOf(bank, addr) < 0) ++out.unplaced;
    };
    for (const ProjectRange &r : p.ranges)
        lost(r.bank, r.start);
    for (const ProjectLabel &l : p.labels)
        lost(l.at.bank, l.at.addr);
    for (const ProjectEntry &e : p.entries)
        lost(e.at.bank, e.at.addr);
    // Marks byte by byte, so a range crossing unresolved addresses still marks the bytes that
    // resolve. Where ranges overlap, a later range overwrites an earlier one's marks.
    auto mark = [&](std::int32_t bank, std::int32_t from, std::int32_t to, std::uint8_t m) {
        for (std::int32_t a = from; a <= to; ++a) {
            const std::int64_t off = offsetOf(bank, a);
            if (off >= 0) out.prg[static_cast<std::size_t>(off)] = m;
        }
    };
    for (const ProjectRange &r : p.ranges) {
        switch (r.type) {
        case RangeType::Code:
            mark(r.bank, r.start, r.end, projmark::kCode);
            // A code range's start becomes a trace start only when it resolves.
            if (offsetOf(r.bank, r.start) >= 0) out.starts.push_back(offsetOf(r.bank, r.start));
            break;
        case RangeType::Analysis:
            mark(r.bank, r.start, r.end, projmark::kAnalysis);
            break;
        default:
            mark(r.bank, r.start, r.end, projmark::kData);
            break;
        }
        if (r.type == RangeType::Split && r.high >= 0)
            mark(r.bank, r.high, r.high + (r.end - r.start), projmark::kData);
        if (!isTable(r.type)) continue;
        ProjectTable t;
        t.kind = tableKind(r.type);
        // Words ranges hold plain values. Address, RTS and split tables lead the program to their
        // targets.
        t.leads = r.type != RangeType::Words;
        t.lo = offsetOf(r.bank, r.start);
        // A split table has one entry per low byte. A word table has two bytes per entry, so an
        // odd length drops its last byte: $9000-$9006 is 7 bytes and 3 entries.
        t.count = r.type == RangeType::Split ? r.end - r.start + 1 : (r.end - r.start + 1) / 2;
        if (r.type == RangeType::Split) t.hi = r.high >= 0 ? offsetOf(r.bank, r.high) : -1;
        // A table is kept only when its start resolves, it has at least one entry, and, if split,
        // its high half resolves too.
        if (t.lo >= 0 && t.count > 0 && (r.type != RangeType::Split || t.hi >= 0))
            out.tables.push_back(t);
    }
    for (const ProjectEntry &e : p.entries) {
        const std::int64_t off = offsetOf(e.at.bank, e.at.addr);
        if (off >= 0) out.starts.push_back(off);
    }
    // Placements are copied without checks; readProjectFacts warns about the ones the layout
    // cannot honour.
    for (const ProjectBank &b : p.banks)
        out.placements.emplace_back(b.bank, b.window);

    // One name and one comment per place: the block comment, the label's, the line comment.
    struct Named {
        // Points into p.labels and is only read while p is still in scope, inside this call.
        const ProjectLabel *label = nullptr;
        std::string comment;
    };
    // Holds one entry per place, gathering everything the project says of it, so each place yields
    // at most one Label.
    std::map<Place, Named> places;
    for (const ProjectComment &c : p.blockComments)
        addText(places[c.at].comment, c.text);
    for (const ProjectLabel &l : p.labels) {
        // A second label at the same place replaces the first one's name, but both comments are
        // kept.
        places[l.at].label = &l;
        addText(places[l.at].comment, l.comment);
    }
    for (const ProjectComment &c : p.lineComments)
        addText(places[c.at].comment, c.text);
    for (const auto &[at, named] : places) {
        Label l;
        // ROM places go through the project's bank resolution. Lower places (RAM, registers) go
        // through placeOfCpuAddress and are skipped when it finds no place.
        if (at.addr >= 0x8000) {
            const std::int64_t off = offsetOf(at.bank, at.addr);
            if (off < 0) continue;
            l.kind = MemoryKind::PrgRom;
            l.offset = static_cast<std::int32_t>(off);
            // The bank is counted from the offset in RomShape::kBankSize units, not in the
            // layout's bank size.
            l.bank = l.offset / RomShape::kBankSize;
            l.cpuAddress = at.addr;
        } else if (!placeOfCpuAddress(at.addr, shape, l)) {
            continue;
        }
        // A place that has only comments gets a label with an empty name and the default size.
        if (named.label) {
            l.name = named.label->name;
            l.size = named.label->size;
        }
        l.comment = named.comment;
        l.origin = "the project";
        out.labels.push_back(std::move(l));
    }
}

int readProjectFacts(Workspace &ws, const FactSources &sources, ProjectFacts &out) {
    // Reset first, so when no project is named the function returns 0 and given stays false.
    out = ProjectFacts{};
    if (!sources.project && sources.projectPath.empty()) return 0;
    const std::string &game = ws.txtInPathAndFln;
    Project read;
    const Project *p = sources.project;
    std::string note;
    std::vector<std::string> problems;
    // A project in memory is only checked against the game. Otherwise the file is read into `read`
    // and checked. Both paths fill note and problems.
    const bool fine = p ? checkProjectForGame(game, *p, note, problems)
                        : readProjectForGame(game, sources.projectPath, read, note, problems);
    if (!fine) {
        // The first problem goes on one status line, capitalised and ending in a period; the rest
        // follow as indented lines.
        std::string first = problems.empty() ? "the project is refused" : problems.front();
        if (!first.empty()) first[0] = static_cast<char>(std::toupper(first[0]));
        ws.updateStatus("Attempt failed: " + first + (first.back() == '.' ? "" : "."));
        for (std::size_t k = 1; k < problems.size(); ++k)
            ws.updateStatus(" " + problems[k]);
        return 1;
    }
    if (!p) p = &read;
    if (!note.empty()) ws.updateStatus("Note: " + note);
    std::vector<std::uint8_t> header;
    const std::int64_t size = fileLength(game);
    // The 16-byte header is needed to build the layout; a shorter or unreadable file fails the
    // run.
    if (!readBytes(game, 0, 16, header) || header.size() < 16) {
        ws.updateStatus("Attempt failed: Cannot read the game file.");
        return 1;
    }
    const BankLayout layout = BankLayout::fromHeader(header.data(), size);
    std::vector<std::uint8_t> file;
    RomShape shape;
    // The shape is worked out only when the whole file reads. Otherwise a default RomShape is
    // used, which affects only how places below $8000 are resolved.
    if (readFile(game, file) && file.size() >= 16) shape = wholeFileShape(file, layout);
    projectFacts(*p, layout, shape, out);
    // A project read from its file, or the user's own choices held by the window.
    out.from = sources.projectPath.empty() ? Provenance::User : Provenance::ProjectFile;
    const std::string name =
        sources.projectPath.empty() ? std::string("in use") : baseName(sources.projectPath);
    ws.updateStatus("Project " + name + ": " + dec(static_cast<long long>(p->ranges.size())) +
                    " ranges, " + dec(static_cast<long long>(p->labels.size())) + " labels, " +
                    dec(static_cast<long long>(p->entries.size())) + " entry points.");
    if (out.unplaced > 0)
        ws.updateStatus("Warning: " + dec(out.unplaced) +
                        " project entries name no PRG byte of this game (a bank is needed where "
                        "several can sit); not used.");
    // A placement passes only when the bank exists, the window starts one of the layout's slots,
    // and the bank can sit in that slot. A failing one is reported but stays in the facts.
    for (const auto &[bank, window] : out.placements) {
        const int s = layout.slotAt(window);
        if (bank >= layout.bankCount() || s < 0 || layout.slotWindow(s).start != window ||
            !layout.canSit(bank, s))
            ws.updateStatus("Warning: Bank " + dec(bank) + " cannot be shown at $" +
                            retHexLong(window, 4) + "; it is listed where the analysis puts it.");
    }
    return 0;
}

// Entry k is the image index of $8000 + k minus $8000, taken as the PRG offset shown there. The
// vector spans indexes 0 through prgEnd.
std::vector<std::int64_t> windowOffsets(const Workspace &ws) {
    const Game &g = ws.game;
    std::vector<std::int64_t> out(static_cast<std::size_t>(g.prgEnd + 1), -1);
    for (std::int32_t k = 0; k <= g.prgEnd; ++k)
        out[static_cast<std::size_t>(k)] = g.retRomIndex(0x8000 + k) - 0x8000;
    return out;
}

void projectView(const ProjectFacts &facts, const std::vector<std::int64_t> &offsets,
                 ProjectView &out) {
    // Reset first; a facts object with no project leaves marks empty, so the view reports empty().
    out = ProjectView{};
    if (!facts.given) return;
    out.from = facts.from;
    out.marks.assign(offsets.size(), projmark::kNone);
    // Bytes that show no PRG byte keep kNone.
    for (std::size_t k = 0; k < offsets.size(); ++k)
        if (offsets[k] >= 0) out.marks[k] = facts.markAt(offsets[k]);
    // PRG offset -> the first address showing it, sorted by offset; worked out only when the
    // project names places (most views of a project of ranges alone never ask).
    std::vector<std::pair<std::int64_t, std::int32_t>> first;
    bool sorted = false;
    auto firstShowing = [&](std::int64_t off) {
        // Built on first use only. If offset $0100 shows at $8100 and at $C100, the stable sort
        // keeps $8100 first and unique keeps only $8100; later lookups are binary searches.
        if (!sorted) {
            for (std::size_t k = 0; k < offsets.size(); ++k)
                if (offsets[k] >= 0)
                    first.emplace_back(offsets[k], 0x8000 + static_cast<std::int32_t>(k));
            // Stable: of the addresses showing one offset, the lowest comes first and is kept.
            std::stable_sort(first.begin(), first.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            first.erase(
                std::unique(first.begin(), first.end(),
                            [](const auto &a, const auto &b) { return a.first == b.first; }),
                first.end());
            sorted = true;
        }
        const auto f = std::lower_bound(first.begin(), first.end(), off,
                                        [](const auto &e, std::int64_t o) { return e.first < o; });
        return f != first.end() && f->first == off ? f->second : -1;
    };
    // The address of `off` where the `n` bytes from it are all in view, in order; else -1.
    auto placed = [&](std::int64_t off, std::int32_t n) {
        // The bytes must also follow one another in the window. A table whose bytes continue into
        // a part of the window showing other PRG bytes gets -1.
        const std::int32_t at = firstShowing(off);
        if (at < 0) return -1;
        for (std::int32_t j = 0; j < n; ++j) {
            const std::size_t k = static_cast<std::size_t>(at - 0x8000 + j);
            if (k >= offsets.size() || offsets[k] != off + j) return -1;
        }
        return at;
    };
    // Entry points this window does not show are dropped without a report.
    for (std::int64_t off : facts.starts) {
        const std::int32_t a = placed(off, 1);
        if (a >= 0) out.entries.push_back(a);
    }
    std::vector<std::pair<FoundTable, bool>> tables;
    for (const ProjectTable &t : facts.tables) {
        FoundTable f;
        const bool split = t.kind == TableKind::Split;
        f.kind = t.kind;
        f.count = t.count;
        f.stride = split ? 1 : 2;
        f.from = facts.from;
        // A word table needs two bytes per entry in view; a split table needs count bytes in each
        // half.
        f.lo = placed(t.lo, split ? t.count : t.count * 2);
        if (split) f.hi = placed(t.hi, t.count);
        if (f.lo < 0 || (split && f.hi < 0)) continue;
        tables.emplace_back(std::move(f), t.leads);
    }
    // Sorted by low address; the sort is stable, so tables with the same start keep project order.
    // leads is pushed in the same order, so leads[n] stays paired with tables[n].
    std::stable_sort(tables.begin(), tables.end(),
                     [](const auto &a, const auto &b) { return a.first.lo < b.first.lo; });
    for (auto &[t, leads] : tables) {
        out.tables.push_back(std::move(t));
        out.leads.push_back(leads);
    }
}

// Clears the log's mark on every byte the project marked, kAnalysis included. Bytes past the end
// of either vector are left as they are.
void maskLoggedMarks(const ProjectFacts &facts, std::vector<std::uint8_t> &prgMarks) {
    const std::size_t n = std::min(prgMarks.size(), facts.prg.size());
    for (std::size_t k = 0; k < n; ++k)
        if (facts.prg[k] != projmark::kNone) prgMarks[k] = 0;
}

// Only PRG ROM labels inside kAnalysis ranges are removed; all other labels stay.
void dropLabelsLeftToAnalysis(const ProjectFacts &facts, std::vector<Label> &labels) {
    labels.erase(std::remove_if(labels.begin(), labels.end(),
                                [&](const Label &l) {
                                    return l.kind == MemoryKind::PrgRom &&
                                           facts.markAt(l.offset) == projmark::kAnalysis;
                                }),
                 labels.end());
}

// Works on the view held in eng.outside.project and writes roles back into it.
void enterProjectBytes(const Workspace &ws, Engine &eng) {
    ProjectView &v = eng.outside.project;
    if (v.empty()) return;
    const Game &g = ws.game;
    const std::int32_t count = static_cast<std::int32_t>(v.marks.size());
    const std::int32_t codeEnd = g.gameEnd - 0x8000; // code may not run into the vectors
    auto markAt = [&](std::int32_t k) {
        return k >= 0 && k < count ? v.marks[static_cast<std::size_t>(k)] : projmark::kNone;
    };
    v.roles.assign(v.marks.size(), ByteRole::Unknown);
    // Only kCode bytes are decoded, one instruction after another; other bytes advance by one. A
    // 3-byte opcode at k needs k+1 and k+2 marked code and k+2 <= codeEnd. Otherwise k becomes
    // data and decoding resumes at k+1.
    for (std::int32_t k = 0; k < count;) {
        const std::uint8_t m = markAt(k);
        if (m == projmark::kData) v.roles[static_cast<std::size_t>(k)] = ByteRole::Data;
        if (m != projmark::kCode) {
            ++k;
            continue;
        }
        // A code range is decoded in order from its start; an instruction that would leave
        // the range is data.
        const int n = eng.OpSizeTable[g.rom(g.retRomIndex(0x8000 + k))];
        // A table size of 0 counts as not fitting, so that byte becomes data.
        bool fits = n > 0 && k + n - 1 <= codeEnd;
        for (int j = 1; fits && j < n; ++j)
            fits = markAt(k + j) == projmark::kCode;
        if (!fits) {
            v.roles[static_cast<std::size_t>(k++)] = ByteRole::Data;
            continue;
        }
        v.roles[static_cast<std::size_t>(k)] = ByteRole::Start;
        for (int j = 1; j < n; ++j)
            v.roles[static_cast<std::size_t>(k + j)] = ByteRole::Operand;
        k += n;
    }
    // Data roles become invalid and Start roles valid; Operand and Unknown bytes keep their
    // current flag.
    for (std::int32_t k = 0; k < count; ++k) {
        const ByteRole r = v.roles[static_cast<std::size_t>(k)];
        const std::int32_t i = g.retRomIndex(0x8000 + k);
        if (r == ByteRole::Data) eng.setInvalidAt(i, 1);
        if (r == ByteRole::Start) eng.setInvalidAt(i, 0);
        // An unmarked byte whose instruction would cover a byte with a project role is made
        // invalid. A 3-byte opcode at k with a Start at k+2 is one such case. Bytes past the
        // window end are not checked.
        if (markAt(k) != projmark::kNone) continue;
        // A byte outside the ranges may start no instruction that runs into one.
        const int n = eng.OpSizeTable[g.rom(i)];
        for (int j = 1; j < n; ++j)
            if (k + j < count && v.roles[static_cast<std::size_t>(k + j)] != ByteRole::Unknown) {
                eng.setInvalidAt(i, 1);
                break;
            }
    }
    // Addresses outside the code area, or on a Data or Operand byte, are ignored. Any other
    // address is made valid and queued as an entry point.
    auto trace = [&](std::int32_t a) {
        if (a < 0x8000 || a > 0x8000 + codeEnd) return;
        const std::int32_t k = a - 0x8000;
        if (v.roles[static_cast<std::size_t>(k)] == ByteRole::Data ||
            v.roles[static_cast<std::size_t>(k)] == ByteRole::Operand)
            return;
        eng.setInvalidAt(g.retRomIndex(a), 0);
        eng.entryPoints.push_back(a);
    };
    for (std::int32_t a : v.entries)
        trace(a);
    auto byteAt = [&](std::int32_t a) { return g.rom(g.retRomIndex(a)); };
    // Targets are worked out for every table, plain words included, but only tables that lead are
    // traced.
    for (FoundTable &t : v.tables) {
        t.targets.clear();
        for (std::int32_t e = 0; e < t.count; ++e) {
            std::int32_t value = 0;
            if (t.kind == TableKind::Split)
                value = byteAt(t.lo + e) | byteAt(t.hi + e) << 8;
            else
                value = byteAt(t.lo + 2 * e) | byteAt(t.lo + 2 * e + 1) << 8;
            // RTS tables hold the target minus one: $80FF becomes $8100, and $FFFF wraps to 0.
            if (t.kind == TableKind::RtsWords) value = (value + 1) & 0xFFFF;
            // ROM targets go through foldCpu, so a one-page game's $C000-$FFFF targets land in
            // $8000-$BFFF. Targets below $8000 stay as they are.
            const std::int32_t target = value >= 0x8000 ? foldCpu(g, value) : value;
            t.targets.push_back(target);
        }
    }
    // Addresses in address tables (not plain words) are places the program goes to.
    for (std::size_t n = 0; n < v.tables.size(); ++n)
        if (v.leads[n])
            for (std::int32_t target : v.tables[n].targets)
                trace(target);
}

void settleProjectBytes(Workspace &ws, Engine &eng) {
    const ProjectView &v = eng.outside.project;
    const Game &g = ws.game;
    // An entry point on a byte the project gave no role is reported if the trace did not make it a
    // Start. An entry inside a range is settled by that range. The address shown includes the
    // display offset.
    for (std::int32_t a : v.entries) {
        const std::size_t k = static_cast<std::size_t>(a - 0x8000);
        if (k >= v.roles.size() || v.roles[k] != ByteRole::Unknown) continue;
        if (eng.codeAt(g.retRomIndex(a)) != ByteRole::Start)
            ws.updateStatus("Warning: The trace cannot follow the entry point $" +
                            retHexLong(a + displayOffset(ws), 4) +
                            "; it stays data unless a code range says otherwise.");
    }
    // Every byte with a project role overrides what the trace decided, tagged with the view's
    // provenance, and its invalid flag is set to match the role.
    for (std::size_t k = 0; k < v.roles.size(); ++k) {
        const ByteRole r = v.roles[k];
        if (r == ByteRole::Unknown) continue;
        const std::int32_t i = g.retRomIndex(0x8000 + static_cast<std::int32_t>(k));
        eng.setCodeAt(i, r, v.from);
        eng.setInvalidAt(i, r == ByteRole::Data ? 1 : 0);
    }
}

// Tables whose low address the model does not hold are skipped. The others are inserted in lo
// order, ahead of any table already there with the same start.
void addProjectTables(const ProjectView &view, ByteModel &model) {
    for (const FoundTable &t : view.tables) {
        if (!model.holds(t.lo)) continue;
        const auto at =
            std::lower_bound(model.tables.begin(), model.tables.end(), t.lo,
                             [](const FoundTable &a, std::int32_t lo) { return a.lo < lo; });
        model.tables.insert(at, t);
    }
}

// Entry points come first, then the targets of leading tables in table order. Duplicates are kept.
std::vector<std::int32_t> projectTargets(const ProjectView &view) {
    std::vector<std::int32_t> out = view.entries;
    for (std::size_t n = 0; n < view.tables.size(); ++n)
        if (view.leads[n])
            out.insert(out.end(), view.tables[n].targets.begin(), view.tables[n].targets.end());
    return out;
}

void addProjectPlaces(const ProjectView &view, ByteModel &model) {
    addProjectTables(view, model);
    // Labels go only where the model lists an instruction. Targets in data or outside the model
    // get none.
    for (std::int32_t a : projectTargets(view))
        if (model.listedAsInstruction(a)) model.addLabel(a, LabelKind::Jump);
}

} // namespace orvane
