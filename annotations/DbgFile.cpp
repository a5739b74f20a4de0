// ld65 debug files (--dbgfile), version 2: one record a line, "KEYWORD<tab>key=value,...",
// strings in double quotes, numbers in decimal or 0x hex. What the labels need:
//   seg   id, start (CPU address), size, and for segments written to the output file ooffs,
//         their offset in that file;
//   scope id, name, parent, type (scope for .proc and .scope; struct, enum, union hold
//         member offsets, not places);
//   sym   id, name, val, type (lab a label, equ an equate, imp an import of a symbol defined
//         elsewhere), seg, scope, parent (a cheap local's owner), size.
// A label in a written segment lies at file offset ooffs + val - start. Names are made flat
// the way the listing can use them: a symbol of a named scope is SCOPE_name, a cheap local
// @name of label OWNER is OWNER_name.
#include "annotations/LabelText.h"

#include "core/Hex.h"

#include <algorithm>
#include <map>

namespace orvane::labeltext {

namespace {

using Attrs = std::map<std::string_view, std::string_view>;

bool parseAttrs(std::string_view s, Attrs &attrs) {
    while (!s.empty()) {
        const std::size_t eq = s.find('=');
        if (eq == 0 || eq == std::string_view::npos) return false;
        const std::string_view key = s.substr(0, eq);
        s.remove_prefix(eq + 1);
        std::string_view value;
        if (!s.empty() && s[0] == '"') {
            std::size_t end = 1;
            while (end < s.size() && s[end] != '"')
                end += s[end] == '\\' ? 2 : 1;
            if (end >= s.size()) return false;
            value = s.substr(1, end - 1);
            s.remove_prefix(end + 1);
        } else {
            const std::size_t comma = s.find(',');
            value = s.substr(0, comma);
            s.remove_prefix(comma == std::string_view::npos ? s.size() : comma);
        }
        attrs[key] = value;
        if (!s.empty()) {
            if (s[0] != ',') return false;
            s.remove_prefix(1);
        }
    }
    return true;
}

bool number(const Attrs &attrs, std::string_view key, long long &v) {
    const auto it = attrs.find(key);
    if (it == attrs.end()) return false;
    std::string_view s = it->second;
    if (s.empty() || s.size() > 18) return false;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
        if (s.size() > 15) return false; // stays inside a long long
    }
    long long out = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        out = out * base + d;
    }
    v = out;
    return true;
}

struct Seg {
    long long start = 0, ooffs = -1;
};
struct Scope {
    std::string_view name, type;
    long long parent = -1;
};
struct Sym {
    std::size_t line = 0;
    long long id = 0, val = 0, seg = -1, scope = -1, parent = -1, size = 1;
    std::string_view name, type;
    bool hasVal = false;
};

// "OUTER_INNER_" for a symbol of scope `id`; false for a loop or a missing scope.
bool scopePrefix(const std::map<long long, Scope> &scopes, long long id, std::string &prefix) {
    std::vector<std::string_view> names;
    for (int depth = 0; id >= 0; ++depth) {
        const auto it = scopes.find(id);
        if (it == scopes.end() || depth > 64) return false;
        if (!it->second.name.empty()) names.push_back(it->second.name);
        id = it->second.parent;
    }
    prefix.clear();
    for (auto n = names.rbegin(); n != names.rend(); ++n)
        prefix += std::string(*n) + "_";
    return true;
}

bool memberScope(const std::map<long long, Scope> &scopes, long long id) {
    const auto it = scopes.find(id);
    return it != scopes.end() &&
           (it->second.type == "struct" || it->second.type == "enum" || it->second.type == "union");
}

} // namespace

int parseDbg(std::string_view text, Reading &r, std::vector<Label> &out) {
    static const std::string_view kKnown[] = {"version", "info",  "csym", "file", "lib", "line",
                                              "mod",     "scope", "seg",  "span", "sym", "type"};
    const std::vector<std::string_view> lines = splitLines(text);
    std::map<long long, Seg> segs;
    std::map<long long, Scope> scopes;
    std::vector<Sym> syms;
    bool versionSeen = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t n = i + 1;
        const std::string_view line = trim(lines[i]);
        if (line.empty()) continue;
        const std::size_t gap = line.find_first_of(" \t");
        const std::string_view keyword = line.substr(0, gap);
        Attrs attrs;
        if (gap == std::string_view::npos || !parseAttrs(trim(line.substr(gap)), attrs) ||
            std::find(std::begin(kKnown), std::end(kKnown), keyword) == std::end(kKnown))
            return r.refuse(n);
        if (!versionSeen) {
            long long major = 0, minor = 0;
            if (keyword != "version" || !number(attrs, "major", major) ||
                !number(attrs, "minor", minor))
                return r.refuse(n);
            if (major != 2) {
                r.refusal = "Attempt failed: " + r.fileName + " is an ld65 debug file of version " +
                            dec(major) + "." + dec(minor) + "; only version 2 is read.";
                return 1;
            }
            versionSeen = true;
            continue;
        }
        long long id = 0;
        if (keyword == "seg") {
            Seg s;
            if (!number(attrs, "id", id) || !number(attrs, "start", s.start)) return r.refuse(n);
            if (attrs.count("ooffs") && !number(attrs, "ooffs", s.ooffs)) return r.refuse(n);
            segs[id] = s;
        } else if (keyword == "scope") {
            Scope s;
            if (!number(attrs, "id", id) || !attrs.count("name")) return r.refuse(n);
            if (attrs.count("parent") && !number(attrs, "parent", s.parent)) return r.refuse(n);
            s.name = attrs["name"];
            if (attrs.count("type")) s.type = attrs["type"];
            scopes[id] = s;
        } else if (keyword == "sym") {
            Sym s;
            s.line = n;
            if (!number(attrs, "id", s.id) || !attrs.count("name") || !attrs.count("type"))
                return r.refuse(n);
            s.name = attrs["name"];
            s.type = attrs["type"];
            s.hasVal = attrs.count("val") != 0;
            if ((s.hasVal && !number(attrs, "val", s.val)) ||
                (attrs.count("seg") && !number(attrs, "seg", s.seg)) ||
                (attrs.count("scope") && !number(attrs, "scope", s.scope)) ||
                (attrs.count("parent") && !number(attrs, "parent", s.parent)) ||
                (attrs.count("size") && !number(attrs, "size", s.size)))
                return r.refuse(n);
            if (s.type != "lab" && s.type != "equ" && s.type != "imp") return r.refuse(n);
            if (s.type != "imp" && (!s.hasVal || s.name.empty())) return r.refuse(n);
            syms.push_back(s);
        }
    }
    if (!versionSeen) return r.refuse(1);

    std::sort(syms.begin(), syms.end(), [](const Sym &a, const Sym &b) { return a.id < b.id; });
    std::map<long long, const Sym *> byId;
    for (const Sym &s : syms)
        byId[s.id] = &s;

    // A cheap local's owner may be a cheap local's owner's owner: follow the chain a little way.
    auto flatName = [&](const Sym &s, std::string &name) {
        const Sym *cur = &s;
        std::string tail;
        for (int depth = 0; cur->parent >= 0; ++depth) {
            const auto it = byId.find(cur->parent);
            if (it == byId.end() || depth > 16) return false;
            std::string_view local = cur->name;
            if (!local.empty() && local[0] == '@') local.remove_prefix(1);
            tail = "_" + std::string(local) + tail;
            cur = it->second;
        }
        std::string prefix;
        if (cur->scope >= 0 && !scopePrefix(scopes, cur->scope, prefix)) return false;
        name = prefix + std::string(cur->name) + tail;
        return true;
    };

    std::size_t outside = 0, numbers = 0;
    std::vector<Label> read;
    for (const Sym &s : syms) {
        if (s.type == "imp" || (s.scope >= 0 && memberScope(scopes, s.scope))) continue;
        Label l;
        if (!flatName(s, l.name)) return r.refuse(s.line);
        l.origin = r.at(s.line);
        l.size = s.size > 0 && s.size <= 0x10000 ? static_cast<std::int32_t>(s.size) : 1;
        l.equate = s.type == "equ";
        const long long val = s.val;
        bool placed = false;
        if (s.seg >= 0) {
            const auto seg = segs.find(s.seg);
            if (seg == segs.end()) return r.refuse(s.line);
            if (seg->second.ooffs >= 0) {
                const long long prg =
                    seg->second.ooffs + val - seg->second.start - r.rom.prgFileOffset;
                if (prg >= 0 && prg < r.rom.prgSize && val >= 0 && val <= 0xFFFF) {
                    setRomPlace(l, static_cast<std::int32_t>(prg), static_cast<std::int32_t>(val));
                    placed = true;
                }
            } else if (val >= 0 && val < 0x8000) {
                placed = placeOfCpuAddress(static_cast<std::int32_t>(val), r.rom, l);
            }
            if (!placed || !fits(l, r.rom)) {
                ++outside;
                continue;
            }
        } else {
            if (val >= 0 && val < 0x8000) {
                placed = placeOfCpuAddress(static_cast<std::int32_t>(val), r.rom, l);
            } else if (val >= 0x8000 && val <= 0xFFFF) {
                const std::int32_t offset = flatRomOffset(static_cast<std::int32_t>(val), r.rom);
                if (offset >= 0) {
                    setRomPlace(l, offset, static_cast<std::int32_t>(val));
                    placed = true;
                }
            }
            if (!placed || !fits(l, r.rom)) {
                ++numbers;
                continue;
            }
        }
        read.push_back(std::move(l));
    }
    if (outside > 0)
        r.warnings.push_back("Warning: " + dec(static_cast<long long>(outside)) + " label(s) of " +
                             r.fileName + " lie outside the program and RAM; not used.");
    if (numbers > 0)
        r.warnings.push_back("Warning: " + dec(static_cast<long long>(numbers)) + " equate(s) of " +
                             r.fileName + " are not addresses of this game; not used.");
    out.insert(out.end(), std::make_move_iterator(read.begin()),
               std::make_move_iterator(read.end()));
    return 0;
}

} // namespace orvane::labeltext
