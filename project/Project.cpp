/*
 * Names, text forms and checks for the entries of a project. Places and ranges travel as hex text
 * through placeText/rangeText and parsePlace/parseRange. checkProject reads a whole project and
 * appends one message per fault. mergeProject builds a merged copy, hands it to checkProject, and
 * only then replaces the target. The line field of each entry lets messages point into the file it
 * came from; mergeProject clears it on entries already present, so its messages name only lines of
 * the incoming file.
 */
#include "project/Project.h"

#include "annotations/Labels.h"
#include "core/Options.h"
#include "core/SettingsTable.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

namespace orvane {

namespace {

// Indexed by the enum's value, so this order must follow EntrySource (User, CodeDataLog,
// LabelFile, Info); sourceFromName scans the same four names.
const char *const kSourceNames[] = {"user", "cdl", "labels", "da65"};
// Indexed by RangeType's value in declaration order; rangeTypeFromName's loop bound of 9 is this
// array's length.
const char *const kTypeNames[] = {"code",      "data",  "bytes", "words",   "addr-table",
                                  "rts-table", "split", "text",  "analysis"};

std::string hex(std::int32_t v, int digits) {
    char buf[16];
    // The digit count only pads and never cuts: hex(0x3, 2) gives "03", while hex(0x1A000, 4)
    // gives "1A000".
    std::snprintf(buf, sizeof buf, "%0*X", digits, static_cast<unsigned>(v));
    return buf;
}

// Hex digits with an optional "$"; false for an empty or over-long text.
bool parseHex(std::string s, std::int32_t &out) {
    if (!s.empty() && s[0] == '$') s.erase(0, 1);
    // Six digits at most keep v within int32, since the largest, FFFFFF, is 16777215; callers that
    // need an address limit it to $FFFF themselves.
    if (s.empty() || s.size() > 6) return false;
    std::int32_t v = 0;
    for (const char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * 16 + d;
    }
    out = v;
    return true;
}

std::string where(int line) {
    return line > 0 ? "line " + std::to_string(line) + ": " : "";
}

// The byte spans a range covers: one, or two for a split table.
std::vector<std::pair<std::int32_t, std::int32_t>> spans(const ProjectRange &r) {
    std::vector<std::pair<std::int32_t, std::int32_t>> s{{r.start, r.end}};
    // The high half has the low half's length: start $8000, end $801F and high $8100 give a second
    // span $8100-$811F, in the range's own bank.
    if (r.type == RangeType::Split) s.push_back({r.high, r.high + (r.end - r.start)});
    return s;
}

bool placeOk(const Place &p, std::int32_t bankLimit) {
    // A negative bankLimit means the game's bank count is unknown, so only the lower bound -1 (no
    // bank) is checked then.
    return p.addr >= 0 && p.addr <= 0xFFFF && p.bank >= -1 && (bankLimit < 0 || p.bank < bankLimit);
}

// The kept unknown keys count too, so two entries that differ only in a key this version does not
// know are both kept by addNew.
template <class T> bool sameUnknown(const T &a, const T &b) {
    return a.unknown == b.unknown;
}

bool sameEntry(const ProjectRange &a, const ProjectRange &b) {
    return a.bank == b.bank && a.start == b.start && a.end == b.end && a.type == b.type &&
           a.high == b.high && a.source == b.source && sameUnknown(a, b);
}
bool sameEntry(const ProjectLabel &a, const ProjectLabel &b) {
    return a.at == b.at && a.name == b.name && a.size == b.size && a.comment == b.comment &&
           a.source == b.source && sameUnknown(a, b);
}
bool sameEntry(const ProjectComment &a, const ProjectComment &b) {
    return a.at == b.at && a.text == b.text && a.source == b.source && sameUnknown(a, b);
}
bool sameEntry(const ProjectEntry &a, const ProjectEntry &b) {
    return a.at == b.at && a.source == b.source && sameUnknown(a, b);
}
bool sameEntry(const ProjectBank &a, const ProjectBank &b) {
    return a.bank == b.bank && a.window == b.window && a.source == b.source && sameUnknown(a, b);
}

// Each incoming entry is compared with everything already in `into`, including entries added
// earlier in this loop, so a duplicate inside `from` is added once.
template <class T> void addNew(std::vector<T> &into, const std::vector<T> &from) {
    for (const T &e : from) {
        const bool there =
            std::any_of(into.begin(), into.end(), [&](const T &old) { return sameEntry(old, e); });
        if (!there) into.push_back(e);
    }
}

// One entry per place for a list of place-keyed entries.
template <class T>
void checkOnePerPlace(const std::vector<T> &list, const char *what,
                      std::vector<std::string> &problems) {
    // Keyed by Place's operator<, so 03:A000 and a bankless A000 are different places here.
    std::map<Place, const T *> seen;
    for (const T &e : list) {
        // The first entry at a place stays in the map; each later one is reported, naming the
        // first one's line when it has one.
        auto [it, fresh] = seen.emplace(e.at, &e);
        if (!fresh)
            problems.push_back(where(e.line) + "a second " + what + " at " + placeText(e.at) +
                               (it->second->line > 0 ? " (the first is on line " +
                                                           std::to_string(it->second->line) + ")"
                                                     : ""));
    }
}

template <class T>
void checkPlaces(const std::vector<T> &list, const char *what, std::int32_t bankLimit,
                 std::vector<std::string> &problems) {
    for (const T &e : list)
        if (!placeOk(e.at, bankLimit))
            problems.push_back(where(e.line) + what + " at " + placeText(e.at) +
                               " is outside the game");
}

} // namespace

const char *sourceName(EntrySource s) {
    return kSourceNames[static_cast<int>(s)];
}

bool sourceFromName(const std::string &name, EntrySource &out) {
    for (int i = 0; i < 4; ++i)
        if (name == kSourceNames[i]) {
            out = static_cast<EntrySource>(i);
            return true;
        }
    return false;
}

const char *rangeTypeName(RangeType t) {
    return kTypeNames[static_cast<int>(t)];
}

bool rangeTypeFromName(const std::string &name, RangeType &out) {
    for (int i = 0; i < 9; ++i)
        if (name == kTypeNames[i]) {
            out = static_cast<RangeType>(i);
            return true;
        }
    return false;
}

std::string rangeTypeNames() {
    std::string s;
    for (const char *n : kTypeNames)
        s += (s.empty() ? "" : ", ") + std::string(n);
    return s;
}

std::string placeText(const Place &p) {
    const std::string a = hex(p.addr, 4);
    // A bank of -1 prints no prefix; bank 3 at $A000 gives "03:A000".
    return p.bank >= 0 ? hex(p.bank, 2) + ":" + a : a;
}

std::string rangeText(const ProjectRange &r) {
    return placeText({r.bank, r.start}) + "-" + hex(r.end, 4);
}

bool parsePlace(const std::string &text, Place &out) {
    Place p;
    std::string addr = text;
    const auto colon = text.find(':');
    if (colon != std::string::npos) {
        const std::string bank = text.substr(0, colon);
        // A "$" is accepted before the address only: "03:$A000" reads, "$03:A000" is refused. The
        // bank may take up to six hex digits and is left for checkProject to compare with the
        // game.
        if (bank.empty() || bank[0] == '$' || !parseHex(bank, p.bank)) return false;
        addr = text.substr(colon + 1);
    }
    // Without a colon the bank stays at Place's default of -1.
    if (!parseHex(addr, p.addr) || p.addr > 0xFFFF) return false;
    out = p;
    return true;
}

bool parseRange(const std::string &text, ProjectRange &out) {
    Place first;
    const auto dash = text.find('-');
    // With no dash, substr(0, npos) is the whole text, so "C000" reads as the one-byte range
    // C000-C000; the part after a dash has no bank of its own and shares the start's.
    if (!parsePlace(text.substr(0, dash), first)) return false;
    std::int32_t end = first.addr;
    if (dash != std::string::npos && (!parseHex(text.substr(dash + 1), end) || end > 0xFFFF))
        return false;
    if (end < first.addr) return false;
    // Only bank and bounds are set; type, high and source keep whatever `out` already held.
    out.bank = first.bank;
    out.start = first.addr;
    out.end = end;
    return true;
}

std::int32_t bankLimitForPrg(std::int64_t prgSize) {
    if (prgSize <= 0) return -1;
    // A count of 8 KB banks rounded up, used as an exclusive limit: 40960 bytes gives 5 (banks
    // 0-4), and 24577 bytes gives (24577 + 8191) / 8192 = 4.
    return static_cast<std::int32_t>((prgSize + 8191) / 8192);
}

void Project::sort() {
    auto byPlace = [](const auto &a, const auto &b) { return a.at < b.at; };
    // Stable sorts keep entries with equal keys in the order they were added, so sorting the same
    // project twice gives the same order.
    std::stable_sort(ranges.begin(), ranges.end(), [](const auto &a, const auto &b) {
        return std::tie(a.bank, a.start, a.end) < std::tie(b.bank, b.start, b.end);
    });
    std::stable_sort(labels.begin(), labels.end(), byPlace);
    std::stable_sort(lineComments.begin(), lineComments.end(), byPlace);
    std::stable_sort(blockComments.begin(), blockComments.end(), byPlace);
    std::stable_sort(entries.begin(), entries.end(), byPlace);
    std::stable_sort(banks.begin(), banks.end(),
                     [](const auto &a, const auto &b) { return a.bank < b.bank; });
    std::stable_sort(settings.begin(), settings.end());
    std::stable_sort(unknown.begin(), unknown.end());
}

bool checkProject(const Project &p, std::int32_t bankLimit, std::vector<std::string> &problems) {
    // Faults are counted from here, so messages already in `problems` do not make this call fail.
    const std::size_t before = problems.size();

    // Ranges: inside the address space and apart from each other, halves of a split included.
    struct Span {
        std::int32_t bank, start, end;
        const ProjectRange *range;
    };
    std::vector<Span> all;
    for (const ProjectRange &r : p.ranges) {
        const std::string at = where(r.line) + "range " + rangeText(r);
        // A range outside the space is skipped before it becomes a span, so it is not also
        // reported as an overlap.
        if (r.start < 0 || r.end > 0xFFFF || r.start > r.end || r.bank < -1 ||
            (bankLimit >= 0 && r.bank >= bankLimit)) {
            problems.push_back(at + " is outside the game");
            continue;
        }
        if (r.type == RangeType::Split) {
            if (r.high < 0 || r.high + (r.end - r.start) > 0xFFFF) {
                problems.push_back(at + ": the high half does not fit below $10000");
                continue;
            }
        } else if (r.high >= 0) {
            problems.push_back(at + ": only a split table has a high half");
            continue;
        }
        // Each range adds one span, or two for a split table, each pointing back at its range for
        // the message.
        for (const auto &s : spans(r))
            all.push_back({r.bank, s.first, s.second, &r});
    }
    // After sorting by bank and start, each span is compared with the one before it: $8000-$80FF
    // and $80F0-$8120 in one bank give 80F0 <= 80FF, an overlap.
    std::sort(all.begin(), all.end(), [](const Span &a, const Span &b) {
        return std::tie(a.bank, a.start) < std::tie(b.bank, b.start);
    });
    for (std::size_t i = 1; i < all.size(); ++i) {
        const Span &a = all[i - 1], &b = all[i];
        if (a.bank == b.bank && b.start <= a.end) {
            // The message goes on the range with the higher line, the one read later; after
            // mergeProject clears the old lines, that is the incoming range whenever it has a
            // line.
            const ProjectRange &later = a.range->line > b.range->line ? *a.range : *b.range;
            const ProjectRange &other = &later == a.range ? *b.range : *a.range;
            problems.push_back(where(later.line) + "range " + rangeText(later) +
                               (a.range == b.range ? " overlaps its own high half"
                                                   : " overlaps range " + rangeText(other)) +
                               (other.line > 0 && a.range != b.range
                                    ? " (line " + std::to_string(other.line) + ")"
                                    : ""));
        }
    }

    // Labels: a name ca65 takes, each name used once, a size that stays inside the space.
    checkPlaces(p.labels, "label", bankLimit, problems);
    std::map<std::string, const ProjectLabel *> names;
    for (const ProjectLabel &l : p.labels) {
        if (!isAssemblerSymbol(l.name))
            problems.push_back(where(l.line) + "label name \"" + printable(l.name) +
                               "\" is not an assembler symbol");
        // The label's last byte must stay at or below $FFFF: at $FFF0 a size of 16 passes, 17 does
        // not.
        if (l.size < 1 || l.at.addr + l.size - 1 > 0xFFFF)
            problems.push_back(where(l.line) + "label " + l.name + " has size " +
                               std::to_string(l.size) + ", which does not fit below $10000");
        // Names are unique across all banks: one name in two banks is a fault, unlike places,
        // which differ by bank.
        auto [it, fresh] = names.emplace(l.name, &l);
        if (!fresh)
            problems.push_back(where(l.line) + "label name " + printable(l.name) +
                               " is already used at " + placeText(it->second->at));
    }
    checkOnePerPlace(p.labels, "label", problems);

    checkPlaces(p.lineComments, "comment", bankLimit, problems);
    checkOnePerPlace(p.lineComments, "comment", problems);
    for (const ProjectComment &c : p.lineComments)
        if (c.text.find('\n') != std::string::npos)
            problems.push_back(where(c.line) + "the comment at " + placeText(c.at) +
                               " has more than one line (a block comment can)");
    checkPlaces(p.blockComments, "block comment", bankLimit, problems);
    checkOnePerPlace(p.blockComments, "block comment", problems);
    checkPlaces(p.entries, "entry point", bankLimit, problems);
    checkOnePerPlace(p.entries, "entry point", problems);

    std::set<std::int32_t> banks;
    for (const ProjectBank &b : p.banks) {
        const std::string at = where(b.line) + "bank " + std::to_string(b.bank);
        if (b.bank < 0 || (bankLimit >= 0 && b.bank >= bankLimit))
            problems.push_back(at + " is outside the game");
        else if (b.window < 0x4020 || b.window > 0xFFFF)
            problems.push_back(at + ": window $" + hex(b.window, 4) +
                               " is not in the cartridge space $4020-$FFFF");
        // The placement count runs even for a bank already reported as outside, so one entry can
        // draw two messages.
        if (!banks.insert(b.bank).second) problems.push_back(at + " is placed twice");
    }

    // Settings are tried on a throwaway Options, so checking changes no option in use.
    Options scratch;
    for (const auto &[name, value] : p.settings) {
        std::string error;
        if (!setOptionByName(scratch, name, value, error))
            problems.push_back("setting " + name + ": " + error);
    }
    return problems.size() == before;
}

bool mergeProject(Project &into, const Project &from, std::int32_t bankLimit,
                  std::vector<std::string> &problems) {
    // Work on a copy so `into` stays as it was when the check fails.
    Project merged = into;
    // A fault names the line of the file being merged in, not of the file `into` came from.
    auto forget = [](auto &list) {
        for (auto &e : list)
            e.line = 0;
    };
    forget(merged.ranges);
    forget(merged.labels);
    forget(merged.lineComments);
    forget(merged.blockComments);
    forget(merged.entries);
    forget(merged.banks);
    addNew(merged.ranges, from.ranges);
    addNew(merged.labels, from.labels);
    addNew(merged.lineComments, from.lineComments);
    addNew(merged.blockComments, from.blockComments);
    addNew(merged.entries, from.entries);
    addNew(merged.banks, from.banks);
    // A setting of the same name has its value replaced in place and keeps its position; new names
    // are appended.
    for (const auto &s : from.settings) {
        auto it = std::find_if(merged.settings.begin(), merged.settings.end(),
                               [&](const auto &old) { return old.first == s.first; });
        if (it != merged.settings.end())
            it->second = s.second;
        else
            merged.settings.push_back(s);
    }
    // Only a merged project that passes is sorted and moved into `into`.
    if (!checkProject(merged, bankLimit, problems)) return false;
    merged.sort();
    into = std::move(merged);
    return true;
}

} // namespace orvane
