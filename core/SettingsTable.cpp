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
    const char *control = ""; // the window control that shows the field
};

Entry withControl(Entry e, const char *control) {
    e.control = control;
    return e;
}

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
        withControl(flag("RunTrace", &Options::RunTrace), "chkRunTrace (both windows)"),
        withControl(flag("UseThreadBurn", &Options::UseThreadBurn), "options chkUseThreadBurn"),
        withControl(flag("StopTraceOnEnd", &Options::StopTraceOnEnd), "options chkStopTraceOnEnd"),
        withControl(flag("StopTraceOnInvalidOp", &Options::StopTraceOnInvalidOp),
                    "options chkStopTraceOnInvalidOp"),
        withControl(flag("UseLabels", &Options::UseLabels), "chkUseLabels (both windows)"),
        withControl(flag("BranchToLabels", &Options::BranchToLabels),
                    "chkBranchToLabels (both windows)"),
        withControl(flag("NoIrqVector", &Options::NoIrqVector), "chkNoIrqVector (both windows)"),
        withControl(flag("AsterixBeforeLabels", &Options::AsterixBeforeLabels),
                    "options chkAsterixBeforeLabels"),
        withControl(flag("ColonAfterLabels", &Options::ColonAfterLabels),
                    "options chkColonAfterLabels"),
        withControl(flag("IncludeOpVal", &Options::IncludeOpVal), "chkIncludeOpVal (both windows)"),
        withControl(flag("DataWithOp", &Options::DataWithOp), "options chkDataWithOp"),
        withControl(flag("HeaderAsDB", &Options::HeaderAsDB), "options chkHeaderAsDB"),
        withControl(flag("GroupDB", &Options::GroupDB), "options chkGroupDB"),
        withControl(flag("BlankWithLabel", &Options::BlankWithLabel), "options chkBlankWithLabel"),
        withControl(flag("NoBlankWithBranchLabel", &Options::NoBlankWithBranchLabel),
                    "options chkNoBlankWithBranchLabel"),
        withControl(flag("BlankWithJMP", &Options::BlankWithJMP), "options chkBlankWithJMP"),
        withControl(flag("SEDasInvalid", &Options::SEDasInvalid), "options chkSEDasInvalid"),
        withControl(flag("NoCodeBelow8000", &Options::NoCodeBelow8000),
                    "options chkNoCodeBelow8000"),
        withControl(flag("ByteAfterStackTrickJSRInv", &Options::ByteAfterStackTrickJSRInv),
                    "options chkByteAfterStackTrickJSRInv"),
        withControl(flag("AllowAttempt", &Options::AllowAttempt), "options chkAllowAttempt"),
        withControl(flag("AllBanks", &Options::AllBanks), "main chkAllBanks"),
        withControl(flag("ReachabilityFirst", &Options::ReachabilityFirst),
                    "options chkReachabilityFirst"),
        withControl(flag("UndoJournal", &Options::UndoJournal), "main mnuUndoJournal"),
        withControl(flag("valLinearOnTraceFail", &Options::valLinearOnTraceFail),
                    "options chkLinearOnTraceFail"),
        withControl(range("valAddrStart16k", &Options::valAddrStart16k, 0, 2),
                    "options optAddrStart16k"),
        withControl(flag("valIncludeAddress", &Options::valIncludeAddress),
                    "chkIncludeAddress (both windows)"),
        withControl({"addrLen", Kind::Choice, &Options::addrLen, nullptr, 0, 0, {4, 6, 8}},
                    "options cboAddress"),
        withControl(flag("valIncludeHeader", &Options::valIncludeHeader),
                    "chkIncludeHeader (both windows)"),
        withControl(flag("valCommentHeader", &Options::valCommentHeader),
                    "options chkCommentHeader"),
        withControl(flag("valCommentCode", &Options::valCommentCode),
                    "chkCommentCode (both windows)"),
        withControl(flag("valVectorsAsLabels", &Options::valVectorsAsLabels),
                    "options chkVectorsAsLabels"),
        withControl(flag("valRepJMPtoSelf", &Options::valRepJMPtoSelf), "options chkRepJMPtoSelf"),
        withControl(flag("valBRKas1byte", &Options::valBRKas1byte), "options chkBRKas1byte"),
        withControl(flag("valSeperateLines", &Options::valSeperateLines),
                    "chkSeperateLines (both windows)"),
        withControl(flag("valBlankWithRTS", &Options::valBlankWithRTS), "options chkBlankWithRTS"),
        withControl(flag("valNoBlankIfBeforeBranch", &Options::valNoBlankIfBeforeBranch),
                    "options chkNoBlankIfBeforeBranch"),
        withControl(flag("valTabSpaceCode", &Options::valTabSpaceCode), "options chkTabSpaceCode"),
        withControl(flag("valTabComments", &Options::valTabComments), "options chkTabComments"),
        withControl(flag("valTabNonLabels", &Options::valTabNonLabels), "options chkTabNonLabels"),
        withControl(flag("valAssumeSimpleEditor", &Options::valAssumeSimpleEditor),
                    "options chkAssumeSimpleEditor"),
        withControl(range("TabSize", &Options::TabSize, 2, 8), "options cboTabSize"),
        withControl(flag("dataWithOpCoreSet", &Options::dataWithOpCoreSet),
                    "options chkDataWithOp (the last choice made there)"),
        withControl(flag("valHighCode", &Options::valHighCode), "options chkHighCode"),
        withControl(flag("valDontAdd", &Options::valDontAdd), "chkDontAdd (both windows)"),
        withControl(flag("valCopyName", &Options::valCopyName), "main chkCopyName"),
        withControl(flag("valCopyPath", &Options::valCopyPath), "main chkCopyPath"),
        withControl(flag("valAutoCopy", &Options::valAutoCopy), "main chkAutoCopy"),
        withControl(range("valClr0", &Options::valClr0, 0, 15), "cboClr0 (both windows)"),
        withControl(range("valClr1", &Options::valClr1, 0, 15), "cboClr1 (both windows)"),
        withControl(range("valClr2", &Options::valClr2, 0, 15), "cboClr2 (both windows)"),
        withControl(range("valClr3", &Options::valClr3, 0, 15), "cboClr3 (both windows)"),
        withControl(range("valClrDivider", &Options::valClrDivider, 0, 15),
                    "options cboClrDivider"),
        withControl(flag("valAddDivider", &Options::valAddDivider), "options chkAddDivider"),
        withControl(text("labelPrefix", Kind::NonEmptyText, &Options::labelPrefix),
                    "options cboLabelPrefix"),
        withControl(text("textDB", Kind::NonEmptyText, &Options::textDB), "options cboDB"),
        withControl(text("commCoreSymb", Kind::Text, &Options::commCoreSymb),
                    "options cboCommentCoreSymbol"),
        withControl(text("asmFileName", Kind::BaseName, &Options::asmFileName),
                    "main txtOutAsmFln"),
        withControl(text("asmFileExt", Kind::Extension, &Options::asmFileExt), "main txtAsmExt"),
        withControl(text("bmpFileName", Kind::BaseName, &Options::bmpFileName),
                    "main txtOutBmpFln"),
        withControl(text("bmpFileExt", Kind::Extension, &Options::bmpFileExt),
                    "none (fixed; the main window shows bmp)"),
        withControl(text("nesFileName", Kind::BaseName, &Options::nesFileName),
                    "main txtOutNesFln"),
        withControl(text("nesFileExt", Kind::Extension, &Options::nesFileExt),
                    "none (fixed; the main window shows nes)"),
        withControl(range("asmMaxPagesIndex", &Options::asmMaxPagesIndex, 0, 15),
                    "main cboAsmMaxPages"),
        withControl(range("bmpMaxPagesIndex", &Options::bmpMaxPagesIndex, 0, 15),
                    "main cboBmpMaxPages"),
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
        return nativePathStyle() == PathStyle::Posix
                   ? "a file name of at least one character, without / or control characters"
                   : "a file name of at least one character, without \\ / : * ? \" < > | `";
    case Kind::Extension:
        return "letters only, or empty for no extension";
    }
    return "";
}

} // namespace

std::vector<SettingInfo> settingsInfo() {
    const Options defaults;
    std::vector<SettingInfo> info;
    for (const Entry &e : table()) {
        const std::string value =
            e.num ? std::to_string(defaults.*(e.num)) : "\"" + defaults.*(e.text) + "\"";
        info.push_back({e.name, value, choicesText(e), e.control});
    }
    return info;
}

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
        if (e.num == &Options::ReachabilityFirst) o.reachabilityChosen = true;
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
        const std::string n = retProperFln(value, 1, nativePathStyle());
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
