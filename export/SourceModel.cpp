#include "export/SourceModel.h"

#include "core/FileIo.h"
#include "engine/Disassembly.h"

#include <algorithm>

namespace orvane {

std::int32_t CodeSpan::startOf(std::int32_t cpu) const {
    while (cpu > base && role[at(cpu)] == ByteRole::Operand)
        --cpu;
    return cpu;
}

bool SourceModel::samePart(std::int32_t a, std::int32_t b) const {
    for (const FilePart &p : parts) {
        if (p.kind != FilePart::Kind::Window) continue;
        const bool hasA = a >= p.cpu && a < p.cpu + p.size;
        const bool hasB = b >= p.cpu && b < p.cpu + p.size;
        if (hasA || hasB) return hasA && hasB;
    }
    return false;
}

namespace {

// The CPU window as file runs: one run for a 16 or 32 KB window held in one piece of the
// file, two when a mapper keeps its last page at $C000 with other pages between.
void addWindowParts(const Workspace &ws, SourceModel &m) {
    const Game &g = ws.game;
    const std::int32_t last = 0x8000 + g.prgEnd;
    for (std::int32_t e = 0x8000; e <= last; ++e) {
        const std::int64_t off = g.prgFileOffset() + g.retRomIndex(e) - 0x8000;
        FilePart *run = m.parts.empty() ? nullptr : &m.parts.back();
        if (run && run->kind == FilePart::Kind::Window && run->fileOffset + run->size == off) {
            ++run->size;
            continue;
        }
        const int bank = static_cast<int>((off - g.prgFileOffset()) / Game::kPrgPageSize);
        m.parts.push_back({FilePart::Kind::Window, off, 1, e + m.engineShift, bank});
    }
}

// The parts around the PRG: the header, a trainer, the CHR and whatever follows it.
void addOuterParts(std::vector<FilePart> &parts, std::int64_t fileSize, bool trainer,
                   std::int64_t chr, std::int64_t chrBytes) {
    parts.push_back({FilePart::Kind::Header, 0, 16, 0, 0});
    if (trainer) parts.push_back({FilePart::Kind::Trainer, 16, 512, 0x7000, 0});
    const std::int64_t chrSize = std::min<std::int64_t>(chrBytes, fileSize - chr);
    if (chrSize > 0) parts.push_back({FilePart::Kind::Chr, chr, chrSize, 0, 0});
    const std::int64_t tail = chr + std::max<std::int64_t>(chrSize, 0);
    if (tail < fileSize) parts.push_back({FilePart::Kind::Extra, tail, fileSize - tail, 0, 0});
    std::sort(parts.begin(), parts.end(),
              [](const FilePart &a, const FilePart &b) { return a.fileOffset < b.fileOffset; });
}

void addOtherParts(const Workspace &ws, SourceModel &m) {
    const Game &g = ws.game;
    for (int p = 0; p < g.prgPages; ++p) {
        const std::int64_t off = g.prgFileOffset() + static_cast<std::int64_t>(p) * 16384;
        const bool shown = std::any_of(m.parts.begin(), m.parts.end(), [&](const FilePart &w) {
            return w.kind == FilePart::Kind::Window && off >= w.fileOffset &&
                   off < w.fileOffset + w.size;
        });
        if (!shown) m.parts.push_back({FilePart::Kind::Bank, off, 16384, 0x8000, p});
    }
    addOuterParts(m.parts, static_cast<std::int64_t>(m.file.size()), g.hasTrainer(),
                  g.chrFileOffset(), static_cast<std::int64_t>(g.chrPages) * 8192);
}

void markInstruction(CodeSpan &m, std::int32_t cpu, int n) {
    m.role[m.at(cpu)] = ByteRole::Start;
    m.size[m.at(cpu)] = static_cast<std::uint8_t>(n);
    for (int k = 1; k < n; ++k)
        m.role[m.at(cpu + k)] = ByteRole::Operand;
}

// One bank as the analysis left it, with only the instructions the bytes can hold.
void takeBank(const Engine &eng, const WholeRomAnalysis &a, const BankAnalysis &b,
              bool labelsOnBranches, CodeSpan &s, long long &listed) {
    const std::int32_t count = static_cast<std::int32_t>(b.bytes.size());
    s.base = b.start();
    s.bytes = b.bytes;
    s.labelMap.resize(b.bytes.size());
    for (std::size_t k = 0; k < b.bytes.size(); ++k)
        s.labelMap[k] = b.labelAt(k);
    s.role.assign(b.bytes.size(), ByteRole::Data);
    s.size.assign(b.bytes.size(), 0);
    s.labelsOnBranches = labelsOnBranches;
    // The vectors: the last six bytes of a bank placed up to $FFFF, and of the bank the CPU
    // reads them from at power-on wherever it is placed (a 16 KB game at $8000 too).
    const bool vectors = s.end() == 0x10000 || b.bank == a.layout.vectorsBank();
    s.vectorStart = vectors && count >= 6 ? s.end() - 6 : -1;
    s.tables = b.model.tables;
    s.pushed = b.model.pushed;
    for (std::int32_t k = 0; k < count; ++k) {
        const ByteRole r = b.roleAt(static_cast<std::size_t>(k));
        listed += r == ByteRole::Start || r == ByteRole::Operand;
    }
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t cpu = s.base + k;
        if (!b.model.listedAsInstruction(cpu)) continue;
        const int n = eng.OpSizeTable[b.bytes[static_cast<std::size_t>(k)]];
        bool whole = n > 0 && k + n <= count &&
                     !(s.vectorStart >= 0 && cpu < s.vectorStart && cpu + n > s.vectorStart);
        for (int j = 1; whole && j < n; ++j)
            whole = b.model.role(cpu + j) == ByteRole::Operand;
        if (!whole) continue;
        markInstruction(s, cpu, n);
        k += n - 1;
    }
}

// Between two banks that always sit side by side (both windows fixed, one right after the
// other), an instruction the analysis lists across the seam is written whole in the first
// bank's part: the part grows by its operand bytes and the next one starts after them.
void joinSeam(const Engine &eng, const WholeRomAnalysis &a, std::size_t i, BankedModel &m) {
    const BankAnalysis &b = a.banks[i];
    const BankAnalysis &n = a.banks[i + 1];
    if (!b.window.fixed || !n.window.fixed || n.start() != b.end() || b.bytes.size() < 2) return;
    CodeSpan &s = m.banks[i];
    CodeSpan &t = m.banks[i + 1];
    for (std::int32_t cpu = b.end() - 2; cpu < b.end(); ++cpu) {
        if (!b.model.listedAsInstruction(cpu)) continue;
        const int size = eng.OpSizeTable[b.bytes[b.at(cpu)]];
        const std::int32_t over = cpu + size - b.end();
        if (over <= 0 || static_cast<std::size_t>(over) >= t.bytes.size()) continue;
        bool operands = true;
        for (std::int32_t j = 0; j < over; ++j)
            operands = operands && n.model.role(n.start() + j) == ByteRole::Operand;
        if (!operands) continue;
        const auto cut = static_cast<std::ptrdiff_t>(over);
        s.bytes.insert(s.bytes.end(), t.bytes.begin(), t.bytes.begin() + cut);
        s.role.resize(s.bytes.size(), ByteRole::Data);
        s.size.resize(s.bytes.size(), 0);
        s.labelMap.resize(s.bytes.size(), LabelKind::None);
        markInstruction(s, cpu, size);
        t.bytes.erase(t.bytes.begin(), t.bytes.begin() + cut);
        t.role.erase(t.role.begin(), t.role.begin() + cut);
        t.size.erase(t.size.begin(), t.size.begin() + cut);
        t.labelMap.erase(t.labelMap.begin(), t.labelMap.begin() + cut);
        t.base += over;
        m.parts[i].size += over;
        m.parts[i + 1].fileOffset += over;
        m.parts[i + 1].size -= over;
        m.parts[i + 1].cpu += over;
        return;
    }
}

} // namespace

bool buildBankedModel(const Engine &eng, const WholeRomAnalysis &a, bool labelsOnBranches,
                      BankedModel &m) {
    m = BankedModel{};
    const BankLayout &l = a.layout;
    const std::int64_t fileSize = static_cast<std::int64_t>(a.file.size());
    std::int64_t prgEnd = l.prgFileOffset();
    for (const BankAnalysis &b : a.banks) {
        // The banks follow each other in the file; ld65 lays them out in the same order.
        if (b.fileOffset != prgEnd ||
            b.fileOffset + static_cast<std::int64_t>(b.bytes.size()) > fileSize)
            return false;
        prgEnd += static_cast<std::int64_t>(b.bytes.size());
        m.parts.push_back({FilePart::Kind::Window, b.fileOffset,
                           static_cast<std::int64_t>(b.bytes.size()), b.start(), b.bank});
        m.banks.emplace_back();
        takeBank(eng, a, b, labelsOnBranches, m.banks.back(), m.listedInstructionBytes);
    }
    for (std::size_t i = 0; i + 1 < a.banks.size(); ++i)
        joinSeam(eng, a, i, m);
    if (a.file.size() < 16) return false;
    const bool trainer = (a.file[6] & 0x04) != 0;
    addOuterParts(m.parts, fileSize, trainer, prgEnd, static_cast<std::int64_t>(a.file[5]) * 8192);
    return true;
}

bool buildSourceModel(const Workspace &ws, const Engine &eng, SourceModel &m) {
    const Game &g = ws.game;
    m = SourceModel{};
    if (!readFile(ws.txtInPathAndFln, m.file)) return false;
    m.engineShift = displayOffset(ws);
    m.base = 0x8000 + m.engineShift;
    m.vectorStart = g.gameEnd + 1 + m.engineShift;
    m.labelsOnBranches = ws.options.BranchToLabels == 1;
    addWindowParts(ws, m);
    addOtherParts(ws, m);
    for (const FilePart &p : m.parts)
        if (p.fileOffset + p.size > static_cast<std::int64_t>(m.file.size())) return false;

    const std::int32_t count = g.prgEnd + 1;
    m.bytes.resize(static_cast<std::size_t>(count));
    m.role.assign(static_cast<std::size_t>(count), ByteRole::Data);
    m.size.assign(static_cast<std::size_t>(count), 0);
    m.labelMap.assign(static_cast<std::size_t>(count), LabelKind::None);
    for (std::int32_t k = 0; k < count; ++k) {
        m.bytes[static_cast<std::size_t>(k)] = g.rom(g.retRomIndex(0x8000 + k));
        m.labelMap[static_cast<std::size_t>(k)] = eng.model.label(0x8000 + k);
    }
    // The instructions as the listing lists them.
    for (std::int32_t k = 0; k < count; ++k) {
        if (!eng.model.listedAsInstruction(0x8000 + k)) continue;
        const int n = eng.OpSizeTable[m.bytes[static_cast<std::size_t>(k)]];
        markInstruction(m, m.base + k, n);
        m.listedInstructionBytes += n;
        k += n - 1;
    }
    // The engine's addresses of the program moved to where the source places the window.
    auto place = [&](std::int32_t &cpu) {
        if (cpu >= 0x8000) cpu += m.engineShift;
    };
    m.tables = eng.model.tables;
    for (FoundTable &t : m.tables) {
        place(t.lo);
        if (t.hi >= 0) place(t.hi);
        for (std::int32_t &target : t.targets)
            place(target);
    }
    m.pushed = eng.model.pushed;
    for (PushedAddress &p : m.pushed) {
        place(p.hiOperand);
        place(p.loOperand);
        place(p.target);
    }
    for (const auto &[at, text] : eng.outside.comments) {
        std::int32_t cpu = at;
        place(cpu);
        m.comments.emplace(cpu, text);
    }
    // A window in two file runs cannot hold an instruction across the seam: ld65 places each
    // run on its own, so such bytes are kept as data.
    for (std::int32_t k = 0; k < count; ++k) {
        const std::int32_t cpu = m.base + k;
        const int n = m.size[static_cast<std::size_t>(k)];
        if (n > 1 && !m.samePart(cpu, cpu + n - 1))
            for (int j = 0; j < n; ++j) {
                m.role[m.at(cpu + j)] = ByteRole::Data;
                m.size[m.at(cpu + j)] = 0;
            }
    }
    return true;
}

} // namespace orvane
