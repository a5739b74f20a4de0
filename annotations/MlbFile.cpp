// Mesen label files: lines "TYPE:ADDRESS[-END]:name[:comment]", END inclusive, "\n" in a
// comment written as the two characters \ and n. Mesen 1 writes one-letter types (P PRG ROM
// offset, R internal RAM, S save RAM, W work RAM, G register, a CPU address); Mesen 2 writes its
// memory type names (NesPrgRom, NesInternalRam, NesSaveRam, NesWorkRam, NesMemory) and still
// reads the letters, which is why the letters are what we write.
#include "annotations/LabelFiles.h"
#include "annotations/LabelText.h"

#include "core/Hex.h"

#include <algorithm>

namespace orvane {

namespace labeltext {

namespace {

enum class MlbType { Prg, InternalRam, SaveRam, WorkRam, Cpu, Unused, Unknown };

MlbType typeOf(std::string_view t) {
    if (t == "P" || t == "NesPrgRom") return MlbType::Prg;
    if (t == "R" || t == "NesInternalRam") return MlbType::InternalRam;
    if (t == "S" || t == "NesSaveRam") return MlbType::SaveRam;
    if (t == "W" || t == "NesWorkRam") return MlbType::WorkRam;
    if (t == "G" || t == "NesMemory") return MlbType::Cpu;
    // Graphics-side memories: real Mesen types, but nothing of the listing.
    static const std::string_view unused[] = {
        "NesChrRom",       "NesChrRam",    "NesPaletteRam", "NesSpriteRam", "NesSecondarySpriteRam",
        "NesNametableRam", "NesPpuMemory", "NesMapperRam"};
    if (std::find(std::begin(unused), std::end(unused), t) != std::end(unused))
        return MlbType::Unused;
    return MlbType::Unknown;
}

std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

int parseMlb(std::string_view text, Reading &r, std::vector<Label> &out) {
    const std::vector<std::string_view> lines = splitLines(text);
    std::size_t unused = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t n = i + 1;
        const std::string_view line = trim(lines[i]);
        if (line.empty()) continue;
        std::string_view parts[4];
        std::size_t count = 0, start = 0;
        while (count < 3) {
            const std::size_t colon = line.find(':', start);
            if (colon == std::string_view::npos) break;
            parts[count++] = line.substr(start, colon - start);
            start = colon + 1;
        }
        if (count < 2) return r.refuse(n);
        parts[count++] = line.substr(start); // the name, or the comment with its colons
        const MlbType type = typeOf(trim(parts[0]));
        if (type == MlbType::Unknown) return r.refuse(n);
        std::uint32_t first = 0, last = 0;
        const std::string_view where = trim(parts[1]);
        const std::size_t dash = where.find('-');
        if (dash == std::string_view::npos) {
            if (!parseHex(where, 8, first)) return r.refuse(n);
            last = first;
        } else if (!parseHex(where.substr(0, dash), 8, first) ||
                   !parseHex(where.substr(dash + 1), 8, last) || last <= first) {
            return r.refuse(n);
        }
        if (type == MlbType::Unused) {
            ++unused;
            continue;
        }
        if (last - first >= 0x100000) return r.refuseOutside(n);
        Label l;
        l.name = std::string(trim(parts[2]));
        if (count == 4) l.comment = unescape(parts[3]);
        if (l.name.empty() && l.comment.empty()) continue;
        l.size = static_cast<std::int32_t>(last - first + 1);
        l.origin = r.at(n);
        if (first > 0xFFFFFF) return r.refuseOutside(n);
        const std::int32_t a = static_cast<std::int32_t>(first);
        switch (type) {
        case MlbType::Prg:
            setRomPlace(l, a, -1);
            break;
        case MlbType::InternalRam:
            l.kind = MemoryKind::InternalRam;
            l.offset = a;
            l.cpuAddress = a;
            break;
        case MlbType::SaveRam:
        case MlbType::WorkRam:
            l.kind = type == MlbType::SaveRam ? MemoryKind::SaveRam : MemoryKind::WorkRam;
            l.offset = a;
            l.cpuAddress = a < 0x2000 ? 0x6000 + a : -1;
            break;
        default:
            if (!placeOfCpuAddress(a, r.rom, l)) {
                const std::int32_t offset = flatRomOffset(a, r.rom);
                if (offset < 0) return r.refuseOutside(n);
                setRomPlace(l, offset, a);
            }
            break;
        }
        if (!fits(l, r.rom)) return r.refuseOutside(n);
        out.push_back(std::move(l));
    }
    if (unused > 0)
        r.warnings.push_back("Warning: " + dec(static_cast<long long>(unused)) + " label(s) of " +
                             r.fileName + " name graphics memory; not used.");
    return 0;
}

} // namespace labeltext

std::string writeMlbText(const std::vector<Label> &labels) {
    std::vector<const Label *> sorted;
    for (const Label &l : labels)
        sorted.push_back(&l);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Label *a, const Label *b) {
        return a->kind != b->kind ? a->kind < b->kind : a->offset < b->offset;
    });
    std::string out;
    for (const Label *l : sorted) {
        static const char letter[] = {'P', 'R', 'S', 'W', 'G'};
        out += letter[static_cast<int>(l->kind)];
        out += ":" + retHexLong(l->offset, 4);
        if (l->size > 1) out += "-" + retHexLong(l->offset + l->size - 1, 4);
        out += ":" + l->name;
        if (!l->comment.empty()) {
            out += ":";
            for (char c : l->comment)
                out += c == '\n' ? std::string("\\n") : std::string(1, c);
        }
        out += "\n";
    }
    return out;
}

} // namespace orvane
