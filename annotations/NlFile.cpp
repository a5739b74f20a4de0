// FCEUX name lists, as its ".nl files format" help page describes them: one file per 16 KB PRG
// bank (GAME.nes.<hex bank>.nl, CPU addresses as the bank was seen) and GAME.nes.ram.nl for
// $0000-$7FFF; lines "$ADDR#name#comment" or "$ADDR/SIZE#name#comment" (size in hex), and
// lines starting with "\" going on with the comment above.
#include "annotations/LabelFiles.h"
#include "annotations/LabelText.h"

#include "core/Hex.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace orvane {

namespace labeltext {

namespace {

// -1 for the RAM file or a name without a bank, else the bank the name gives.
std::int32_t bankOfFileName(const std::string &fileName) {
    std::string lower = fileName;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() < 4 || lower.compare(lower.size() - 3, 3, ".nl") != 0) return -1;
    const std::string stem = lower.substr(0, lower.size() - 3);
    const std::size_t dot = stem.find_last_of('.');
    if (dot == std::string::npos) return -1;
    std::uint32_t bank = 0;
    if (!parseHex(std::string_view(stem).substr(dot + 1), 4, bank)) return -1;
    return static_cast<std::int32_t>(bank);
}

} // namespace

int parseNl(std::string_view text, Reading &r, std::vector<Label> &out) {
    const std::int32_t bank = bankOfFileName(r.fileName);
    if (bank >= 0 && bank >= r.rom.prgBanks()) {
        r.refusal = "Attempt failed: " + r.fileName + " is for PRG bank " + dec(bank) +
                    "; the game has " + dec(r.rom.prgBanks()) + ".";
        return 1;
    }
    const std::vector<std::string_view> lines = splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t n = i + 1;
        const std::string_view line = trim(lines[i]);
        if (line.empty()) continue;
        if (line[0] == '\\') {
            if (out.empty()) return r.refuse(n);
            out.back().comment += "\n";
            out.back().comment += line.substr(1);
            continue;
        }
        const std::size_t hash = line.find('#');
        if (line[0] != '$' || hash == std::string_view::npos) return r.refuse(n);
        std::string_view where = line.substr(1, hash - 1);
        std::uint32_t addr = 0, size = 1;
        const std::size_t slash = where.find('/');
        if (slash != std::string_view::npos) {
            if (!parseHex(where.substr(slash + 1), 4, size) || size == 0) return r.refuse(n);
            where = where.substr(0, slash);
        }
        if (!parseHex(where, 4, addr)) return r.refuse(n);
        const std::string_view rest = line.substr(hash + 1);
        const std::size_t hash2 = rest.find('#');
        Label l;
        l.name = std::string(trim(rest.substr(0, hash2)));
        if (hash2 != std::string_view::npos) l.comment = std::string(rest.substr(hash2 + 1));
        l.size = static_cast<std::int32_t>(size);
        l.origin = r.at(n);
        const std::int32_t cpu = static_cast<std::int32_t>(addr);
        if (!placeOfCpuAddress(cpu, r.rom, l)) {
            const std::int32_t offset =
                bank >= 0 ? bank * RomShape::kBankSize + (cpu & 0x3FFF) : flatRomOffset(cpu, r.rom);
            if (offset < 0) {
                r.refusal = "Attempt failed: Line " + std::to_string(n) + " of " + r.fileName +
                            " names a ROM address, but the file name gives no bank "
                            "(GAME.nes.<bank>.nl).";
                return 1;
            }
            setRomPlace(l, offset, cpu);
        }
        if (!fits(l, r.rom)) return r.refuseOutside(n);
        out.push_back(std::move(l));
    }
    // "$C000##" names nothing and says nothing.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const Label &l) { return l.name.empty() && l.comment.empty(); }),
              out.end());
    return 0;
}

} // namespace labeltext

namespace {

std::string nlLine(const Label &l, std::int32_t addr) {
    std::string s = "$" + retHexLong(addr, 4);
    if (l.size > 1) s += "/" + retHexLong(l.size, 1);
    s += "#" + l.name + "#";
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const std::size_t end = l.comment.find('\n', start);
        if (!first) s += "\\";
        s += l.comment.substr(start, end == std::string::npos ? std::string::npos : end - start);
        s += "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return s;
}

// Where a ROM label is written: its own CPU address when it has one in this bank, else the
// window the bank most likely sits in.
std::int32_t romAddress(const Label &l, const RomShape &rom) {
    if (l.cpuAddress >= 0x8000 && l.cpuAddress <= 0xFFFF &&
        (l.cpuAddress & 0x3FFF) == (l.offset & 0x3FFF))
        return l.cpuAddress;
    const bool last = l.offset / RomShape::kBankSize == rom.prgBanks() - 1;
    return (last ? 0xC000 : 0x8000) | (l.offset & 0x3FFF);
}

// The CPU address of a label of $0000-$7FFF, or -1 when the CPU cannot see it there.
std::int32_t ramAddress(const Label &l) {
    switch (l.kind) {
    case MemoryKind::InternalRam:
        return (l.cpuAddress >= 0 && l.cpuAddress < 0x2000 && (l.cpuAddress & 0x7FF) == l.offset)
                   ? l.cpuAddress
                   : l.offset;
    case MemoryKind::Register:
        return l.offset;
    case MemoryKind::SaveRam:
    case MemoryKind::WorkRam:
        return l.offset < 0x2000 ? 0x6000 + l.offset : -1;
    case MemoryKind::PrgRom:
        break;
    }
    return -1;
}

} // namespace

std::vector<LabelFileText> writeNlFiles(const std::vector<Label> &labels,
                                        const std::string &romFileName, const RomShape &rom,
                                        std::vector<Label> *skipped) {
    std::map<std::int32_t, std::vector<std::pair<std::int32_t, const Label *>>> files;
    constexpr std::int32_t kRam = -1;
    for (const Label &l : labels) {
        if (l.kind == MemoryKind::PrgRom) {
            files[l.offset / RomShape::kBankSize].emplace_back(romAddress(l, rom), &l);
        } else {
            const std::int32_t addr = ramAddress(l);
            if (addr >= 0)
                files[kRam].emplace_back(addr, &l);
            else if (skipped)
                skipped->push_back(l);
        }
    }
    std::vector<LabelFileText> out;
    for (auto &[bank, entries] : files) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        LabelFileText f;
        f.fileName = romFileName + "." + (bank == kRam ? "ram" : retHexLong(bank, 1)) + ".nl";
        for (const auto &[addr, l] : entries)
            f.text += nlLine(*l, addr);
        out.push_back(std::move(f));
    }
    return out;
}

} // namespace orvane
