// Comparing label lists field by field, in a form that prints readably when a test fails.
#pragma once

#include "annotations/Labels.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace orvane::test {

struct Want {
    MemoryKind kind;
    std::int32_t offset, cpu, bank, size;
    std::string name, comment;
    bool equate = false, alias = false;

    auto key() const {
        return std::tie(kind, offset, name, cpu, bank, size, comment, equate, alias);
    }
    bool operator==(const Want &o) const { return key() == o.key(); }
    bool operator<(const Want &o) const { return key() < o.key(); }
};

inline Want want(const Label &l) {
    return {l.kind, l.offset, l.cpuAddress, l.bank, l.size, l.name, l.comment, l.equate, l.alias};
}

inline std::vector<Want> wants(const std::vector<Label> &labels) {
    std::vector<Want> out;
    for (const Label &l : labels)
        out.push_back(want(l));
    return out;
}

inline std::vector<Want> sorted(std::vector<Want> v) {
    std::sort(v.begin(), v.end());
    return v;
}

inline std::ostream &operator<<(std::ostream &os, const Want &w) {
    return os << "{kind " << static_cast<int>(w.kind) << ", offset $" << std::hex << w.offset
              << ", cpu $" << w.cpu << std::dec << ", bank " << w.bank << ", size " << w.size
              << ", \"" << w.name << "\", \"" << w.comment << "\"" << (w.equate ? ", equate" : "")
              << (w.alias ? ", alias" : "") << "}";
}

} // namespace orvane::test
