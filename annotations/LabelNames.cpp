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
    return "\"" + s + "\"";
}

} // namespace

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
        status.updateStatus("Warning: Label " + quoted(l.name) + " (" + l.origin +
                            ") is not an assembler symbol; renamed " + fixed + ".");
        if (l.written.empty()) l.written = l.name;
        l.name = fixed;
    }
    std::set<std::string> taken;
    for (const Label &l : labels)
        if (!l.name.empty()) taken.insert(l.name);

    std::vector<Label> out;
    out.reserve(labels.size());
    std::map<std::string, std::vector<std::size_t>> byName;    // indexes into out
    std::map<std::pair<int, std::int32_t>, std::size_t> named; // place -> its first name
    for (Label &l : labels) {
        if (l.name.empty()) {
            out.push_back(std::move(l));
            continue;
        }
        const std::pair<int, std::int32_t> place{static_cast<int>(l.kind), l.offset};
        bool folded = false;
        auto same = byName.find(l.name);
        if (same != byName.end()) {
            for (std::size_t i : same->second)
                if (samePlace(out[i], l)) {
                    if (out[i].comment.empty()) out[i].comment = l.comment;
                    folded = true;
                    break;
                }
            if (folded) continue;
            std::string fresh;
            for (int n = 2;; ++n) {
                fresh = l.name + "_" + std::to_string(n);
                if (!taken.count(fresh)) break;
            }
            taken.insert(fresh);
            status.updateStatus("Warning: Label " + quoted(l.name) + " (" + l.origin +
                                ") names a second place; renamed " + fresh + ".");
            if (l.written.empty()) l.written = l.name;
            same->second.push_back(out.size()); // a later same name here folds into this one
            l.name = fresh;
        }
        auto first = named.find(place);
        if (first != named.end()) {
            l.alias = true;
            status.updateStatus("Warning: Labels " + quoted(out[first->second].name) + " and " +
                                quoted(l.name) + " (" + l.origin + ") name one place; " + l.name +
                                " is kept as an alias.");
        } else {
            named.emplace(place, out.size());
        }
        byName[l.name].push_back(out.size());
        out.push_back(std::move(l));
    }
    labels = std::move(out);
}

} // namespace orvane
