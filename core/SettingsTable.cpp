#include "core/SettingsTable.h"

#include "core/Paths.h"

#include <functional>

namespace orvane {

namespace {

enum class Kind { Flag, Range, Choice, Text, NonEmptyText, BaseName, Extension };

struct Entry {
    const char *name;
    Kind kind;
    std::int16_t Options::*num;
    std::string Options::*text;
    int lo, hi;               // Range
    std::vector<int> choices; // Choice
};

Entry flag(const char *n, std::int16_t Options::*f) {
    return {n, Kind::Flag, f, nullptr, 0, 1, {}};
}
Entry range(const char *n, std::int16_t Options::*f, int lo, int hi) {
    return {n, Kind::Range, f, nullptr, lo, hi, {}};
}
Entry text(const char *n, Kind k, std::string Options::*t) {
    return {n, k, nullptr, t, 0, 0, {}};
}

const std::vector<Entry> &table() {
    static const std::vector<Entry> t = {
        flag("RunTrace", &Options::RunTrace),
        flag("UseThreadBurn", &Options::UseThreadBurn),
        flag("StopTraceOnEnd", &Options::StopTraceOnEnd),
        flag("StopTraceOnInvalidOp", &Options::StopTraceOnInvalidOp),
        flag("UseLabels", &Options::UseLabels),
        flag("BranchToLabels", &Options::BranchToLabels),
        flag("NoIrqVector", &Options::NoIrqVector),
        flag("AsterixBeforeLabels", &Options::AsterixBeforeLabels),
        flag("ColonAfterLabels", &Options::ColonAfterLabels),
        flag("IncludeOpVal", &Options::IncludeOpVal),
        flag("DataWithOp", &Options::DataWithOp),
        flag("HeaderAsDB", &Options::HeaderAsDB),
        flag("GroupDB", &Options::GroupDB),
        flag("BlankWithLabel", &Options::BlankWithLabel),
        flag("NoBlankWithBranchLabel", &Options::NoBlankWithBranchLabel),
        flag("BlankWithJMP", &Options::BlankWithJMP),
        flag("SEDasInvalid", &Options::SEDasInvalid),
        flag("NoCodeBelow8000", &Options::NoCodeBelow8000),
        flag("ByteAfterStackTrickJSRInv", &Options::ByteAfterStackTrickJSRInv),
        flag("AllowAttempt", &Options::AllowAttempt),
        flag("valLinearOnTraceFail", &Options::valLinearOnTraceFail),
        range("valAddrStart16k", &Options::valAddrStart16k, 0, 2),
        flag("valIncludeAddress", &Options::valIncludeAddress),
        {"addrLen", Kind::Choice, &Options::addrLen, nullptr, 0, 0, {4, 6, 8}},
        flag("valIncludeHeader", &Options::valIncludeHeader),
        flag("valCommentHeader", &Options::valCommentHeader),
        flag("valCommentCode", &Options::valCommentCode),
        flag("valVectorsAsLabels", &Options::valVectorsAsLabels),
        flag("valRepJMPtoSelf", &Options::valRepJMPtoSelf),
        flag("valBRKas1byte", &Options::valBRKas1byte),
        flag("valSeperateLines", &Options::valSeperateLines),
        flag("valBlankWithRTS", &Options::valBlankWithRTS),
        flag("valNoBlankIfBeforeBranch", &Options::valNoBlankIfBeforeBranch),
        flag("valTabSpaceCode", &Options::valTabSpaceCode),
        flag("valTabComments", &Options::valTabComments),
        flag("valTabNonLabels", &Options::valTabNonLabels),
        flag("valAssumeSimpleEditor", &Options::valAssumeSimpleEditor),
        range("TabSize", &Options::TabSize, 2, 8),
        flag("dataWithOpCoreSet", &Options::dataWithOpCoreSet),
        flag("valHighCode", &Options::valHighCode),
        flag("valDontAdd", &Options::valDontAdd),
        flag("valCopyName", &Options::valCopyName),
        flag("valCopyPath", &Options::valCopyPath),
        flag("valAutoCopy", &Options::valAutoCopy),
        range("valClr0", &Options::valClr0, 0, 15),
        range("valClr1", &Options::valClr1, 0, 15),
        range("valClr2", &Options::valClr2, 0, 15),
        range("valClr3", &Options::valClr3, 0, 15),
        range("valClrDivider", &Options::valClrDivider, 0, 15),
        flag("valAddDivider", &Options::valAddDivider),
        text("labelPrefix", Kind::NonEmptyText, &Options::labelPrefix),
        text("textDB", Kind::NonEmptyText, &Options::textDB),
        text("commCoreSymb", Kind::Text, &Options::commCoreSymb),
        text("asmFileName", Kind::BaseName, &Options::asmFileName),
        text("asmFileExt", Kind::Extension, &Options::asmFileExt),
        text("bmpFileName", Kind::BaseName, &Options::bmpFileName),
        text("bmpFileExt", Kind::Extension, &Options::bmpFileExt),
        text("nesFileName", Kind::BaseName, &Options::nesFileName),
        text("nesFileExt", Kind::Extension, &Options::nesFileExt),
        range("asmMaxPagesIndex", &Options::asmMaxPagesIndex, 0, 15),
        range("bmpMaxPagesIndex", &Options::bmpMaxPagesIndex, 0, 15),
    };
    return t;
}

bool parseInt(const std::string &s, int &out) {
    if (s.empty() || s.size() > 6) return false;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '-') {
        neg = true;
        i = 1;
        if (s.size() == 1) return false;
    }
    int v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = neg ? -v : v;
    return true;
}

std::string choicesText(const Entry &e) {
    switch (e.kind) {
    case Kind::Flag:
        return "0 or 1";
    case Kind::Range:
        return "a whole number from " + std::to_string(e.lo) + " to " + std::to_string(e.hi);
    case Kind::Choice: {
        std::string s;
        for (size_t i = 0; i < e.choices.size(); ++i)
            s += (i ? (i + 1 == e.choices.size() ? " or " : ", ") : "") +
                 std::to_string(e.choices[i]);
        return s;
    }
    case Kind::Text:
        return "any text";
    case Kind::NonEmptyText:
        return "any non-empty text";
    case Kind::BaseName:
        return "a file name of at least one character, without \\ / : * ? \" < > | `";
    case Kind::Extension:
        return "letters only, or empty for no extension";
    }
    return "";
}

} // namespace

std::vector<std::string> settableOptionNames() {
    std::vector<std::string> names;
    for (const Entry &e : table())
        names.emplace_back(e.name);
    return names;
}

bool setOptionByName(Options &o, const std::string &name, const std::string &value,
                     std::string &error) {
    const Entry *found = nullptr;
    for (const Entry &e : table())
        if (name == e.name) found = &e;
    if (!found) {
        error = "unknown setting '" + name + "'; valid names are:";
        for (const Entry &e : table())
            error += std::string(" ") + e.name;
        return false;
    }
    const Entry &e = *found;
    auto refuse = [&] {
        error = "invalid value '" + value + "' for " + e.name + "; valid values: " + choicesText(e);
        return false;
    };
    int v = 0;
    switch (e.kind) {
    case Kind::Flag:
    case Kind::Range:
        if (!parseInt(value, v) || v < e.lo || v > e.hi) return refuse();
        o.*(e.num) = static_cast<std::int16_t>(v);
        break;
    case Kind::Choice: {
        bool ok = parseInt(value, v);
        bool listed = false;
        for (int c : e.choices)
            listed = listed || c == v;
        if (!ok || !listed) return refuse();
        o.*(e.num) = static_cast<std::int16_t>(v);
        break;
    }
    case Kind::Text:
        o.*(e.text) = value;
        break;
    case Kind::NonEmptyText:
        if (value.empty()) return refuse();
        o.*(e.text) = value;
        break;
    case Kind::BaseName: {
        const std::string n = retProperFln(value, 1);
        if (n == "x") return refuse(); // "x" doubles as the rejection mark
        o.*(e.text) = n;
        break;
    }
    case Kind::Extension: {
        if (trimSpaces(value).empty()) {
            o.*(e.text) = "";
            break;
        }
        const std::string x = retProperExt(value);
        if (x == "*") return refuse();
        o.*(e.text) = x;
        break;
    }
    }
    // Derived texts follow their flags as the windows make them follow.
    if (name == "AsterixBeforeLabels") o.setAsterixBeforeLabels(o.AsterixBeforeLabels);
    if (name == "ColonAfterLabels") o.setColonAfterLabels(o.ColonAfterLabels);
    if (name == "DataWithOp") o.dataWithOpCoreSet = o.DataWithOp;
    o.setSymbols();
    return true;
}

} // namespace orvane
