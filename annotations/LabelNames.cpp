#include "annotations/Labels.h"

#include "core/StatusLog.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <utility>

namespace orvane {

namespace {

// Official 6502 mnemonics and the unofficial ones ca65 reserves with .setcpu "6502X", which an
// export of a game using them needs; and the register names.
const char *const kReserved[] = {
    "ADC", "AND", "ASL", "BCC", "BCS", "BEQ", "BIT", "BMI", "BNE", "BPL", "BRK", "BVC", "BVS",
    "CLC", "CLD", "CLI", "CLV", "CMP", "CPX", "CPY", "DEC", "DEX", "DEY", "EOR", "INC", "INX",
    "INY", "JMP", "JSR", "LDA", "LDX", "LDY", "LSR", "NOP", "ORA", "PHA", "PHP", "PLA", "PLP",
    "ROL", "ROR", "RTI", "RTS", "SBC", "SEC", "SED", "SEI", "STA", "STX", "STY", "TAX", "TAY",
    "TSX", "TXA", "TXS", "TYA", "ALR", "ANC", "ANE", "ARR", "AXS", "DCP", "ISC", "JAM", "LAS",
    "LAX", "RLA", "RRA", "SAX", "SHA", "SHX", "SHY", "SLO", "SRE", "TAS", "A",   "X",   "Y"};

bool symbolChar(unsigned char c) {
    return std::isalnum(c) || c == '_';
}

bool reserved(const std::string &name) {
    if (name.size() > 3) return false;
    std::string up = name;
    for (char &c : up)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return std::find(std::begin(kReserved), std::end(kReserved), up) != std::end(kReserved);
}

std::string quoted(const std::string &s) {
    return "\"" + printable(s) + "\"";
}

} // namespace

std::string printable(const std::string &text) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += kDigits[u >> 4];
            out += kDigits[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool placeOfCpuAddress(std::int32_t addr, const RomShape &rom, Label &label) {
    if (addr < 0 || addr >= 0x8000) return false;
    label.cpuAddress = addr;
    label.bank = -1;
    if (addr < 0x2000) {
        label.kind = MemoryKind::InternalRam;
        label.offset = addr & 0x7FF;
    } else if (addr < 0x6000) {
        label.kind = MemoryKind::Register;
        label.offset = addr;
    } else {
        label.kind = rom.battery ? MemoryKind::SaveRam : MemoryKind::WorkRam;
        label.offset = addr - 0x6000;
    }
    return true;
}

bool isAssemblerSymbol(const std::string &name) {
    if (name.empty()) return false;
    const unsigned char first = static_cast<unsigned char>(name[0]);
    if (!std::isalpha(first) && first != '_') return false;
    for (unsigned char c : name)
        if (!symbolChar(c)) return false;
    return !reserved(name);
}

std::string toAssemblerSymbol(const std::string &name) {
    std::string out;
    bool inRun = false;
    for (unsigned char c : name) {
        if (symbolChar(c)) {
            out += static_cast<char>(c);
            inRun = false;
        } else if (!inRun) {
            out += '_';
            inRun = true;
        }
    }
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0])) || reserved(out))
        out.insert(out.begin(), '_');
    return out;
}

void settleLabelNames(std::vector<Label> &labels, StatusLog &status) {
    for (Label &l : labels) {
        if (l.name.empty() || isAssemblerSymbol(l.name)) continue;
        const std::string fixed = toAssemblerSymbol(l.name);
        status.updateStatus("Warning: Label " + quoted(l.name) + " (" + printable(l.origin) +
                            ") is not an assembler symbol; renamed " + fixed + ".");
        if (l.written.empty()) l.written = l.name;
        l.name = fixed;
    }
    std::set<std::string> taken;
    for (const Label &l : labels)
        if (!l.name.empty()) taken.insert(l.name);

    // Every lookup below is by key, and a name's suffix search goes on where the last one
    // stopped (the names taken only grow), so a file that repeats one name thousands of times
    // is settled in one pass.
    using Place = std::pair<int, std::int32_t>;
    std::vector<Label> out;
    out.reserve(labels.size());
    std::set<std::string> seen;                                 // names given out so far
    std::map<std::pair<std::string, Place>, std::size_t> first; // name and place -> first label
    std::map<Place, std::size_t> named;                         // place -> its first name
    std::map<std::string, int> nextSuffix;
    for (Label &l : labels) {
        if (l.name.empty()) {
            out.push_back(std::move(l));
            continue;
        }
        const Place place{static_cast<int>(l.kind), l.offset};
        if (seen.count(l.name)) {
            auto same = first.find({l.name, place});
            if (same != first.end()) {
                Label &kept = out[same->second];
                if (kept.comment.empty()) kept.comment = l.comment;
                continue;
            }
            int &n = nextSuffix.emplace(l.name, 2).first->second;
            std::string fresh;
            for (;; ++n) {
                fresh = l.name + "_" + std::to_string(n);
                if (!taken.count(fresh)) break;
            }
            taken.insert(fresh);
            status.updateStatus("Warning: Label " + quoted(l.name) + " (" + printable(l.origin) +
                                ") names a second place; renamed " + fresh + ".");
            if (l.written.empty()) l.written = l.name;
            first.emplace(std::make_pair(l.name, place), out.size()); // a later copy folds here
            l.name = fresh;
        }
        auto firstName = named.find(place);
        if (firstName != named.end()) {
            l.alias = true;
            status.updateStatus("Warning: Labels " + quoted(out[firstName->second].name) + " and " +
                                quoted(l.name) + " (" + printable(l.origin) + ") name one place; " +
                                l.name + " is kept as an alias.");
        } else {
            named.emplace(place, out.size());
        }
        seen.insert(l.name);
        first.emplace(std::make_pair(l.name, place), out.size());
        out.push_back(std::move(l));
    }
    labels = std::move(out);
}

} // namespace orvane
