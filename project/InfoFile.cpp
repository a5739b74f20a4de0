/*
 * Converts a project's ranges and labels to and from the text of a da65 info file. Writing sorts a
 * copy of the project and emits a GLOBAL group for the target's bytes. It then writes one RANGE
 * per range and one LABEL per label inside the target, each followed by a "# orvane" comment that
 * holds what da65 cannot. Reading runs a Scanner over the text, and readGroups turns its tokens
 * into Group records checked against knownGroups. parseInfoText then builds a fresh Project from
 * those groups and from the standalone "# orvane range" lines, and replaces the caller's ranges
 * and labels only when no problem was recorded.
 */
#include "project/InfoFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace orvane {

namespace {

// Writes "$" and at least `digits` upper-case hex digits, zero-padded: hex(0x8000, 4) gives
// "$8000" and hex(0x1F, 4) gives "$001F".
std::string hex(std::int64_t v, int digits) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "$%0*llX", digits, static_cast<unsigned long long>(v));
    return buf;
}

// Group and attribute names are folded so that they match the upper-case keys of knownGroups
// whatever case the file uses; the unsigned char cast keeps toupper defined for bytes above 0x7F.
std::string upper(std::string s) {
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// da65's word for each of our range types; Analysis has none.
const char *infoType(RangeType t) {
    // Data, Bytes and Split all write ByteTable, so only the trailing comment tells them apart.
    // The nullptr for Analysis makes infoText write that range as a comment line alone.
    switch (t) {
    case RangeType::Code:
        return "Code";
    case RangeType::Data:
    case RangeType::Bytes:
    case RangeType::Split:
        return "ByteTable";
    case RangeType::Words:
        return "WordTable";
    case RangeType::AddrTable:
        return "AddrTable";
    case RangeType::RtsTable:
        return "RtsTable";
    case RangeType::Text:
        return "TextTable";
    case RangeType::Analysis:
        break;
    }
    return nullptr;
}

// A da65 string holds no escapes: a double quote or a control character cannot be written.
std::string infoString(const std::string &s, bool &changed) {
    // Each unwritable character is replaced, not dropped. `changed` is only ever set to true, so
    // one flag can gather the result of several calls. For example, say "hi" comes out as "say
    // 'hi'" inside double quotes.
    std::string out;
    for (const char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"')
            out += '\'', changed = true;
        else if (u < 0x20 || u == 0x7F)
            out += ' ', changed = true;
        else
            out += c;
    }
    return "\"" + out + "\"";
}

// ---- Reading ----

struct Token {
    // End is the default, so a token left untouched at the end of the input reads as End. Only
    // Number tokens use `value`; the other kinds use `text`.
    enum Kind { Word, Number, String, Punct, Comment, End } kind = End;
    std::string text;
    std::int64_t value = 0;
    int line = 0;
};

// Hands out one token per call and tracks the line for messages. It holds a reference to the text,
// so that string must outlive the scanner.
class Scanner {
  public:
    explicit Scanner(const std::string &text) : s_(text) {}

    // False with `error` set on a character or literal da65 would not take.
    bool next(Token &t, std::string &error) {
        // Newlines are counted while they are skipped, so each token's line is the line on which
        // it starts.
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == '\n') ++line_;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                ++pos_;
            else
                break;
        }
        // The token is cleared before anything is read, so at the end of the input it comes back
        // as End with the current line, and no text or value from an earlier token is left in it.
        t = Token{};
        t.line = line_;
        if (pos_ >= s_.size()) return true;
        const char c = s_[pos_];
        // A comment runs to the end of its line without the '#'. The newline is left for the
        // whitespace loop, so the line count stays right.
        if (c == '#') {
            const std::size_t end = s_.find('\n', pos_);
            t.kind = Token::Comment;
            t.text =
                s_.substr(pos_ + 1, end == std::string::npos ? std::string::npos : end - pos_ - 1);
            pos_ = end == std::string::npos ? s_.size() : end;
            return true;
        }
        if (c == '"') {
            // There are no escapes and a string may not span lines, so the first quote or newline
            // after the opening quote decides: a quote closes the string, and a newline or the end
            // of the text is an error.
            const std::size_t end = s_.find_first_of("\"\n", pos_ + 1);
            if (end == std::string::npos || s_[end] != '"') {
                error = "a string is not closed on its line";
                return false;
            }
            t.kind = Token::String;
            t.text = s_.substr(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            return true;
        }
        if (c == '{' || c == '}' || c == ';') {
            t.kind = Token::Punct;
            t.text = c;
            ++pos_;
            return true;
        }
        // Digits cannot start a word because they go to number() below, so "2abc" is read as a
        // number and then a word.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            const std::size_t start = pos_;
            while (pos_ < s_.size() &&
                   (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
                ++pos_;
            t.kind = Token::Word;
            t.text = s_.substr(start, pos_ - start);
            return true;
        }
        if (c == '$' || c == '%' || std::isdigit(static_cast<unsigned char>(c)))
            return number(t, error);
        error = std::string("unexpected character '") +
                (std::isprint(static_cast<unsigned char>(c)) ? std::string(1, c) : "?") + "'";
        return false;
    }

  private:
    // Reads an optional base prefix ("$" hex, "%" binary, "0x" hex), then digits while they are
    // valid in that base. The first invalid one is left for the next token: "$1FG" gives 0x1F and
    // leaves "G".
    bool number(Token &t, std::string &error) {
        int base = 10;
        if (s_[pos_] == '$')
            base = 16, ++pos_;
        else if (s_[pos_] == '%')
            base = 2, ++pos_;
        else if (s_.compare(pos_, 2, "0x") == 0 || s_.compare(pos_, 2, "0X") == 0)
            base = 16, pos_ += 2;
        std::int64_t v = 0;
        int digits = 0;
        while (pos_ < s_.size()) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s_[pos_])));
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                break;
            // For example, "%102" stops at '2', gives 2, and '2' becomes the next token.
            if (d >= base) break;
            v = v * base + d;
            // The check runs after each digit, so v never gets far past $FFFFFFFF and the
            // multiplication stays within int64.
            if (v > 0xFFFFFFFFLL) {
                error = "a number is too large";
                return false;
            }
            ++digits, ++pos_;
        }
        if (digits == 0) {
            error = "a number has no digits";
            return false;
        }
        t.kind = Token::Number;
        t.value = v;
        return true;
    }

    const std::string &s_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

// `line` is where the attribute name stood, which can differ from value.line when the value is on
// a later line.
struct Attr {
    Token value;
    int line = 0;
};

struct Group {
    std::string name; // upper case
    int line = 0;
    std::map<std::string, Attr> attrs; // upper-case attribute names
    // Empty unless a comment starting with "orvane " follows the closing brace on the same line.
    std::string note;                  // our "# orvane ..." comment, after "orvane "
};

// What da65 knows of each group; anything else is refused.
const std::map<std::string, std::vector<std::string>> &knownGroups() {
    // Built once, on first use; any group or attribute not listed here is refused by readGroups.
    static const std::map<std::string, std::vector<std::string>> k = {
        {"GLOBAL",
         {"ARGUMENTCOLUMN", "COMMENTCOLUMN", "COMMENTS", "CPU", "HEXOFFS", "INPUTNAME", "INPUTOFFS",
          "INPUTSIZE", "LABELBREAK", "MNEMONICCOLUMN", "NEWLINEAFTERJMP", "NEWLINEAFTERRTS",
          "OUTPUTNAME", "PAGELENGTH", "STARTADDR", "TEXTCOLUMN"}},
        {"RANGE", {"START", "END", "TYPE", "NAME", "COMMENT", "ADDRMODE", "UNIT"}},
        {"LABEL", {"NAME", "ADDR", "SIZE", "COMMENT", "PARAMSIZE"}},
        {"SEGMENT", {"START", "END", "NAME"}},
        {"ASMINC", {"FILE", "COMMENTSTART", "IGNOREUNKNOWN"}},
    };
    return k;
}

std::string at(int line) {
    return "line " + std::to_string(line) + ": ";
}

// Parses the text as a sequence of NAME { ATTR value; ... } groups and stops at the first fault
// with one problem and false. Groups read before the fault stay appended in file order. Comments
// are skipped by `get`, except one after a closing brace, which is read straight from the scanner.
bool readGroups(const std::string &text, std::vector<Group> &groups,
                std::vector<std::string> &problems) {
    Scanner sc(text);
    Token t;
    std::string error;
    // A token read past a group's end that starts the next one.
    Token pending; // a token read past a group's end that starts the next one
    bool havePending = false;
    // Gives back the pushed-back token first; otherwise returns the next token that is not a
    // comment, and reports a scanner error at the line it reached.
    auto get = [&](Token &out) {
        if (havePending) {
            havePending = false;
            out = pending;
            return true;
        }
        do {
            if (!sc.next(out, error)) {
                problems.push_back(at(out.line) + error);
                return false;
            }
        } while (out.kind == Token::Comment);
        return true;
    };
    while (true) {
        if (!get(t)) return false;
        // End is only accepted here, between groups; reaching it inside a group fails the {,
        // attribute or ; check.
        if (t.kind == Token::End) return true;
        if (t.kind != Token::Word) {
            problems.push_back(at(t.line) + "a group name (RANGE, LABEL, GLOBAL, ...) expected");
            return false;
        }
        Group g;
        g.name = upper(t.text);
        g.line = t.line;
        const auto known = knownGroups().find(g.name);
        if (known == knownGroups().end()) {
            problems.push_back(at(t.line) + "unknown group " + t.text);
            return false;
        }
        if (!get(t)) return false;
        if (t.kind != Token::Punct || t.text != "{") {
            problems.push_back(at(t.line) + "\"{\" expected after " + g.name);
            return false;
        }
        while (true) {
            if (!get(t)) return false;
            // An empty group such as "LABEL { }" is accepted here, and its missing attributes are
            // reported later by parseInfoText.
            if (t.kind == Token::Punct && t.text == "}") break;
            if (t.kind != Token::Word) {
                problems.push_back(at(t.line) + "an attribute name or \"}\" expected");
                return false;
            }
            const std::string name = upper(t.text);
            const int line = t.line;
            if (std::find(known->second.begin(), known->second.end(), name) ==
                known->second.end()) {
                problems.push_back(at(line) + "unknown attribute " + t.text + " in " + g.name);
                return false;
            }
            Attr a;
            a.line = line;
            // The value may be a word (TYPE Code), a number or a string; punctuation or End here
            // is an error.
            if (!get(a.value)) return false;
            if (a.value.kind != Token::Word && a.value.kind != Token::Number &&
                a.value.kind != Token::String) {
                problems.push_back(at(a.value.line) + "a value expected after " + name);
                return false;
            }
            if (!get(t)) return false;
            if (t.kind != Token::Punct || t.text != ";") {
                problems.push_back(at(t.line) + "\";\" expected after the value of " + name);
                return false;
            }
            // emplace fails when the name is already there, so a repeated attribute refuses the
            // whole file.
            if (!g.attrs.emplace(name, a).second) {
                problems.push_back(at(line) + name + " given twice");
                return false;
            }
        }
        const int closeLine = t.line;
        // An optional ";" after "}", then perhaps our comment on the same line.
        Token after;
        // sc.next is used, not get, because get would skip the very comment wanted here. The
        // pending token was already used up by this group's first get, so nothing is lost.
        if (!sc.next(after, error)) {
            problems.push_back(at(after.line) + error);
            return false;
        }
        if (after.kind == Token::Punct && after.text == ";") {
            if (!sc.next(after, error)) {
                problems.push_back(at(after.line) + error);
                return false;
            }
        }
        // Only a comment on the closing line counts. "RANGE { ... };  # orvane type=bytes
        // from=info" gives the note "type=bytes from=info". A comment on a later line is dropped
        // here; "# orvane range" lines are found separately by parseInfoText.
        if (after.kind == Token::Comment && after.line == closeLine) {
            std::string c = after.text;
            // If the comment holds only spaces, find_first_not_of gives npos and the erase empties
            // it.
            c.erase(0, c.find_first_not_of(' '));
            if (c.compare(0, 7, "orvane ") == 0) g.note = c.substr(7);
        }
        groups.push_back(std::move(g));
        // Any other token, End included, goes back through `pending`, so it starts the next group
        // or ends the read.
        if (after.kind != Token::Comment) {
            pending = after;
            havePending = true;
        }
    }
}

// "key=value" words of our comment.
std::map<std::string, std::string> noteFields(const std::string &note) {
    // Splits on single spaces and keeps only words that hold '=', the key running up to the first
    // '='. "high=$8123 from=info" gives high → "$8123" and from → "info". A later duplicate key
    // overwrites an earlier one.
    std::map<std::string, std::string> f;
    std::size_t pos = 0;
    while (pos < note.size()) {
        const std::size_t end = std::min(note.find(' ', pos), note.size());
        const std::string word = note.substr(pos, end - pos);
        const auto eq = word.find('=');
        if (eq != std::string::npos) f[word.substr(0, eq)] = word.substr(eq + 1);
        pos = end + 1;
    }
    return f;
}

// Returns false both when the attribute is missing and when it is not a number. Only the second
// case, or a missing required attribute, adds a problem, so a caller can read false on an optional
// attribute as "keep the default".
bool number(const Group &g, const char *name, std::int64_t &out, std::vector<std::string> &problems,
            bool required) {
    const auto it = g.attrs.find(name);
    if (it == g.attrs.end()) {
        if (required) problems.push_back(at(g.line) + g.name + " without " + name);
        return false;
    }
    if (it->second.value.kind != Token::Number) {
        problems.push_back(at(it->second.line) + name + " must be a number");
        return false;
    }
    out = it->second.value.value;
    return true;
}

// A missing attribute is silent; a value of another kind is reported.
bool string(const Group &g, const char *name, std::string &out,
            std::vector<std::string> &problems) {
    const auto it = g.attrs.find(name);
    if (it == g.attrs.end()) return false;
    if (it->second.value.kind != Token::String) {
        problems.push_back(at(it->second.line) + name + " must be a string");
        return false;
    }
    out = it->second.value.text;
    return true;
}

// Our type for a da65 type word; `note` set when the type is read in a changed form.
bool typeOfInfo(const std::string &word, RangeType &out, std::string &note) {
    // Matching ignores case, but a note quotes the word as written. DByteTable and DWordTable fall
    // back to Bytes and Skip to Data, each with a note. An unknown word returns false and leaves
    // `out` untouched.
    const std::string w = upper(word);
    if (w == "CODE")
        out = RangeType::Code;
    else if (w == "BYTETABLE")
        out = RangeType::Bytes;
    else if (w == "WORDTABLE")
        out = RangeType::Words;
    else if (w == "ADDRTABLE")
        out = RangeType::AddrTable;
    else if (w == "RTSTABLE")
        out = RangeType::RtsTable;
    else if (w == "TEXTTABLE")
        out = RangeType::Text;
    else if (w == "DBYTETABLE" || w == "DWORDTABLE") {
        out = RangeType::Bytes;
        note = word + " read as bytes";
    } else if (w == "SKIP") {
        out = RangeType::Data;
        note = "Skip read as data";
    } else {
        return false;
    }
    return true;
}

} // namespace

// Works on a sorted copy, so the file is in sorted order and the caller's project is unchanged. An
// entry is written only when its bank equals target.bank and it lies inside [first, last];
// startAddr $8000 with inputSize $8000 gives $8000-$FFFF. Each entry left out gets a note.
std::string infoText(const Project &unsorted, const InfoTarget &target,
                     std::vector<std::string> &notes) {
    Project p = unsorted;
    p.sort();
    const std::int64_t first = target.startAddr;
    const std::int64_t last = target.startAddr + target.inputSize - 1;
    auto shown = [&](std::int32_t bank, std::int64_t start, std::int64_t end) {
        return bank == target.bank && start >= first && end <= last;
    };
    std::string s = "# da65 info file written by NES Orvane";
    if (!p.game.file.empty()) s += " for " + p.game.file;
    if (target.bank >= 0) s += ", bank " + std::to_string(target.bank);
    s += "\nGLOBAL { INPUTOFFS " + std::to_string(target.inputOffset) + "; INPUTSIZE " +
         std::to_string(target.inputSize) + "; STARTADDR " + hex(target.startAddr, 4) +
         "; CPU \"6502\"; };\n";

    bool rangeHeader = false;
    for (const ProjectRange &r : p.ranges) {
        // A split table needs both halves in view: the low half start..end, and a high half of the
        // same length from r.high.
        const bool inView =
            shown(r.bank, r.start, r.end) &&
            (r.type != RangeType::Split || shown(r.bank, r.high, r.high + (r.end - r.start)));
        if (!inView) {
            notes.push_back("range " + rangeText(r) + " is not in the bytes da65 reads; left out");
            continue;
        }
        if (!rangeHeader) s += "\n", rangeHeader = true;
        const std::string from = std::string(" from=") + sourceName(r.source);
        const char *type = infoType(r.type);
        // parseInfoText finds these lines by their "# orvane range" prefix, so the text has to
        // start exactly that way.
        if (!type) {
            // da65 has no word for "leave it to the analysis": only our comment keeps it.
            s += "# orvane range=" + rangeText(r) + " type=" + rangeTypeName(r.type) + from + "\n";
            continue;
        }
        // The type in the trailing comment lets the reader restore Data, Bytes or Split, which all
        // write ByteTable.
        s += "RANGE { START " + hex(r.start, 4) + "; END " + hex(r.end, 4) + "; TYPE " + type +
             "; };  # orvane type=" + rangeTypeName(r.type);
        if (r.type == RangeType::Split) s += " high=" + placeText({-1, r.high});
        s += from + "\n";
        // The high half is written as its own ByteTable for da65. It is tagged split-high, so the
        // reader skips it and rebuilds the pair from the low half's high= field.
        if (r.type == RangeType::Split)
            s += "RANGE { START " + hex(r.high, 4) + "; END " + hex(r.high + (r.end - r.start), 4) +
                 "; TYPE ByteTable; };  # orvane type=split-high" + from + "\n";
    }

    bool labelHeader = false;
    for (const ProjectLabel &l : p.labels) {
        // Places below the cartridge's program (RAM, registers) are named whatever the target.
        const bool outside = l.at.bank < 0 && l.at.addr < 0x8000 && l.at.addr < first;
        if (!outside && !shown(l.at.bank, l.at.addr, l.at.addr)) {
            notes.push_back("label " + l.name + " at " + placeText(l.at) +
                            " is not in the bytes da65 reads; left out");
            continue;
        }
        if (!labelHeader) s += "\n", labelHeader = true;
        bool changed = false;
        // Only the address is written; the bank is implied by the target.
        s += "LABEL { NAME " + infoString(l.name, changed) + "; ADDR " + hex(l.at.addr, 4) + ";";
        // A size of 1 is da65's default, so it is left out.
        if (l.size != 1) s += " SIZE " + std::to_string(l.size) + ";";
        if (!l.comment.empty()) s += " COMMENT " + infoString(l.comment, changed) + ";";
        s += " };  # orvane from=" + std::string(sourceName(l.source)) + "\n";
        if (changed)
            notes.push_back("label " + l.name +
                            ": quotes and control characters of its comment are written as ' "
                            "and spaces (da65 strings cannot hold them)");
    }
    return s;
}

// Collects every problem instead of stopping at the first. Only when none was added since entry
// (counted from `before`, so earlier entries in the vector do not count) and checkProject passes
// are out's ranges and labels replaced; out's other members are untouched.
bool parseInfoText(const std::string &text, const InfoTarget &target, Project &out,
                   std::vector<std::string> &problems, std::vector<std::string> &notes) {
    const std::size_t before = problems.size();
    std::vector<Group> groups;
    if (!readGroups(text, groups, problems)) return false;

    // Our own comment lines: the ranges da65 has no type for.
    std::vector<std::pair<int, std::string>> commentRanges;
    {
        // Raw lines are scanned because readGroups skips comments that do not follow a closing
        // brace. substr(9) drops "# orvane " and leaves "range=... type=...". The <= lets a last
        // line without a newline be seen.
        int line = 1;
        std::size_t pos = 0;
        while (pos <= text.size()) {
            const std::size_t end = std::min(text.find('\n', pos), text.size());
            std::string l = text.substr(pos, end - pos);
            l.erase(0, l.find_first_not_of(" \t"));
            if (l.compare(0, 14, "# orvane range") == 0)
                commentRanges.push_back({line, l.substr(9)});
            pos = end + 1;
            ++line;
        }
    }

    // Addresses from $8000 on go to the target's bank; lower ones get no bank.
    auto bankOf = [&](std::int64_t addr) { return addr >= 0x8000 ? target.bank : -1; };
    auto inSpace = [&](std::int64_t v, int line, const char *what) {
        if (v >= 0 && v <= 0xFFFF) return true;
        problems.push_back(at(line) + what + " " + hex(v, 4) + " is outside $0000-$FFFF");
        return false;
    };
    // With no from= field the source is Info. An unknown name adds a problem but still returns
    // Info, and the problem count then fails the whole parse.
    auto sourceOf = [&](const std::map<std::string, std::string> &f, int line) {
        EntrySource src = EntrySource::Info;
        const auto it = f.find("from");
        if (it != f.end() && !sourceFromName(it->second, src))
            problems.push_back(at(line) + "\"" + it->second + "\" is not a source");
        return src;
    };

    Project p;
    for (const Group &g : groups) {
        if (g.name == "SEGMENT" || g.name == "ASMINC") {
            notes.push_back(at(g.line) + g.name + " is not used");
            continue;
        }
        // GLOBAL's values are not read; the caller's InfoTarget describes the bytes.
        if (g.name == "GLOBAL") continue;
        const auto fields = noteFields(g.note);
        if (g.name == "RANGE") {
            std::int64_t start = 0, end = 0;
            // Both lookups run before the check, so a RANGE missing both START and END reports
            // both.
            const bool haveStart = number(g, "START", start, problems, true);
            const bool haveEnd = number(g, "END", end, problems, true);
            const auto typeAttr = g.attrs.find("TYPE");
            if (typeAttr == g.attrs.end()) {
                problems.push_back(at(g.line) + "RANGE without TYPE");
                continue;
            }
            if (!haveStart || !haveEnd || !inSpace(start, g.line, "START") ||
                !inSpace(end, g.line, "END"))
                continue;
            if (end < start) {
                problems.push_back(at(g.line) + "END is below START");
                continue;
            }
            ProjectRange r;
            std::string changed;
            // TYPE must be a bare word; a quoted "Code" is refused as an unknown type.
            if (typeAttr->second.value.kind != Token::Word ||
                !typeOfInfo(typeAttr->second.value.text, r.type, changed)) {
                problems.push_back(at(typeAttr->second.line) + "unknown range type " +
                                   typeAttr->second.value.text);
                continue;
            }
            const auto ours = fields.find("type");
            if (ours != fields.end()) {
                if (ours->second == "split-high") continue; // the low half carries the table
                RangeType t;
                // The type in the comment overrides da65's word, and because it restores the exact
                // type, any note from typeOfInfo is dropped. ByteTable with type=split becomes
                // Split.
                if (rangeTypeFromName(ours->second, t)) r.type = t, changed.clear();
            }
            if (!changed.empty()) notes.push_back(at(g.line) + changed);
            r.bank = bankOf(start);
            // inSpace has kept both values within $0000-$FFFF, so they fit int32.
            r.start = static_cast<std::int32_t>(start);
            r.end = static_cast<std::int32_t>(end);
            if (r.type == RangeType::Split) {
                Place high;
                const auto h = fields.find("high");
                if (h == fields.end() || !parsePlace(h->second, high)) {
                    problems.push_back(at(g.line) + "a split table without its high half");
                    continue;
                }
                // Only the address of the high= place is kept; its bank is not used.
                r.high = high.addr;
            }
            r.source = sourceOf(fields, g.line);
            r.line = g.line;
            std::string name, comment;
            // A NAME on a range becomes a label at the range's start, with the group's COMMENT as
            // the label's comment.
            if (string(g, "NAME", name, problems)) {
                ProjectLabel l;
                l.at = {r.bank, r.start};
                l.name = name;
                string(g, "COMMENT", l.comment, problems);
                l.source = r.source;
                l.line = g.line;
                p.labels.push_back(std::move(l));
            }
            p.ranges.push_back(std::move(r));
        } else if (g.name == "LABEL") {
            std::int64_t addr = 0, size = 1;
            if (!number(g, "ADDR", addr, problems, true) || !inSpace(addr, g.line, "ADDR"))
                continue;
            // SIZE is optional, but when given it must be at least 1 and end by $10000. ADDR $FFFE
            // with SIZE 3 is refused because $FFFE + 3 = $10001.
            if (number(g, "SIZE", size, problems, false) && (size < 1 || addr + size > 0x10000)) {
                problems.push_back(at(g.line) + "SIZE " + std::to_string(size) +
                                   " does not fit below $10000");
                continue;
            }
            ProjectLabel l;
            // string() returns false both when NAME is missing and when it is not a string. The
            // second case was already reported, so only a missing NAME adds a problem here.
            if (!string(g, "NAME", l.name, problems)) {
                if (g.attrs.count("NAME") == 0)
                    problems.push_back(at(g.line) + "LABEL without NAME");
                continue;
            }
            if (l.name.empty()) {
                notes.push_back(at(g.line) + "an unnamed label is not kept");
                continue;
            }
            l.at = {bankOf(addr), static_cast<std::int32_t>(addr)};
            l.size = static_cast<std::int32_t>(size);
            string(g, "COMMENT", l.comment, problems);
            l.source = sourceOf(fields, g.line);
            l.line = g.line;
            p.labels.push_back(std::move(l));
        }
    }
    // These carry the range in rangeText form. A range with no bank gets one from its start, as
    // the grouped ranges do.
    for (const auto &[line, note] : commentRanges) {
        const auto f = noteFields(note);
        ProjectRange r;
        RangeType t;
        const auto range = f.find("range"), type = f.find("type");
        if (range == f.end() || type == f.end() || !parseRange(range->second, r) ||
            !rangeTypeFromName(type->second, t)) {
            problems.push_back(at(line) + "an orvane range comment that cannot be read");
            continue;
        }
        r.type = t;
        if (r.bank < 0) r.bank = bankOf(r.start);
        r.source = sourceOf(f, line);
        r.line = line;
        p.ranges.push_back(std::move(r));
    }
    // A problem from any group fails the parse before the project check runs, so `out` keeps its
    // earlier contents.
    if (problems.size() != before) return false;
    if (!checkProject(p, -1, problems)) return false;
    p.sort();
    out.ranges = std::move(p.ranges);
    out.labels = std::move(p.labels);
    return true;
}

} // namespace orvane
