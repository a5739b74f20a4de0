/*
 * Writes a project as TOML text and reads it back, and ties a project to the iNES game it
 * describes. projectText sorts a copy and writes one inline table per entry. parseProjectText
 * first passes the text through tomlSafeText, then lets toml++ parse it and reads each top-level
 * key with Fields. It keeps keys it does not know as TOML text and runs checkProject only when
 * reading raised no fault. A game's identity is its PRG and CHR sizes and CRC-32s plus its header
 * bytes; openProject and checkProjectForGame match a project's identity against the game and check
 * banks against the game's own bank count.
 */
#include "project/ProjectFile.h"

#include "annotations/RomShape.h"
#include "core/BankLayout.h"
#include "core/FileIo.h"

// toml++ from its headers alone: only this file reads TOML, and no shared library is needed.
#define TOML_HEADER_ONLY 1
// With exceptions off, toml::parse returns a parse_result that parseProjectText tests instead of
// throwing.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace orvane {

namespace {

using Unknown = std::vector<std::pair<std::string, std::string>>;

std::string hex8(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// A TOML basic string.
std::string quote(const std::string &s) {
    // Only quote, backslash, newline, tab and other control bytes are escaped; bytes from 0x80 up
    // pass through unchanged, so UTF-8 text stays as written.
    std::string out = "\"";
    for (const char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20 || u == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04X", u);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string key(const std::string &k) {
    // A key made only of letters, digits, "_" and "-" is written bare; anything else, including an
    // empty key, is quoted.
    const bool bare = !k.empty() && std::all_of(k.begin(), k.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
    return bare ? k : quote(k);
}

// A value as TOML text on one line, tables written inline so it fits wherever its key goes,
// strings in double quotes as the rest of the file writes them.
std::string tomlText(const toml::node &n) {
    // Literal strings, multi-line strings and raw tabs are turned off, so every string comes out
    // as a one-line basic string.
    constexpr toml::format_flags flags = toml::toml_formatter::default_flags &
                                         ~toml::format_flags::allow_literal_strings &
                                         ~toml::format_flags::allow_multi_line_strings &
                                         ~toml::format_flags::allow_real_tabs_in_strings;
    std::ostringstream os;
    if (const toml::table *t = n.as_table()) {
        // The inline flag is set on a copy, leaving the parsed table as it was.
        toml::table copy = *t;
        copy.is_inline(true);
        os << toml::toml_formatter{copy, flags};
    } else if (const toml::array *a = n.as_array()) {
        os << toml::toml_formatter{*a, flags};
    } else {
        n.visit([&](const auto &v) { os << toml::toml_formatter{v, flags}; });
    }
    return os.str();
}

void appendUnknown(std::string &line, const Unknown &unknown) {
    // Values are already TOML text from tomlText, so they are appended without quoting.
    for (const auto &[k, v] : unknown)
        line += ", " + key(k) + " = " + v;
}

int lineOf(const toml::node &n) {
    return static_cast<int>(n.source().begin.line);
}

std::string at(int line) {
    return "line " + std::to_string(line) + ": ";
}

// Reads the fields of one entry table; anything not named in `known` is kept as unknown.
class Fields {
  public:
    // Holds references to the table and the shared problem list, so a Fields must not outlive
    // either; eachEntry and readGame make one per table on the stack.
    Fields(const toml::table &t, std::vector<std::string> &problems)
        : t_(t), problems_(problems), line_(lineOf(t)) {}

    int line() const { return line_; }

    bool text(const char *name, std::string &out, bool required) {
        // The name is recorded before the lookup, so an absent optional field is not later listed
        // as unknown.
        known_.push_back(name);
        const toml::node *n = t_.get(name);
        if (!n) {
            if (required) fault(std::string("\"") + name + "\" is missing");
            return false;
        }
        if (const auto *s = n->as_string()) {
            out = s->get();
            return true;
        }
        // A value of the wrong type is reported at its own line; a missing field is reported at
        // the entry's line.
        fault(std::string("\"") + name + "\" must be a string", lineOf(*n));
        return false;
    }

    bool number(const char *name, std::int64_t &out, bool required) {
        known_.push_back(name);
        const toml::node *n = t_.get(name);
        if (!n) {
            if (required) fault(std::string("\"") + name + "\" is missing");
            return false;
        }
        if (const auto *i = n->as_integer()) {
            out = i->get();
            return true;
        }
        fault(std::string("\"") + name + "\" must be a whole number", lineOf(*n));
        return false;
    }

    bool place(const char *name, Place &out, bool required) {
        std::string s;
        if (!text(name, s, required)) return false;
        if (parsePlace(s, out)) return true;
        // A place that does not parse is reported at the entry's line, not the value's.
        fault("\"" + s + "\" is not an address ([bank:]address in hex)");
        return false;
    }

    void source(EntrySource &out) {
        std::string s;
        // Without "from", the source keeps the entry's default, User.
        if (text("from", s, false) && !sourceFromName(s, out))
            fault("\"" + s + "\" is not a source (user, cdl, labels, da65)");
    }

    // Correct only after every field has been asked for, which is why keepUnknown calls it after
    // all reads.
    Unknown unknown() const {
        Unknown u;
        for (const auto &[k, v] : t_)
            if (std::find(known_.begin(), known_.end(), k.str()) == known_.end())
                u.push_back({std::string(k.str()), tomlText(v)});
        return u;
    }

    void fault(const std::string &what, int line = 0) {
        problems_.push_back(at(line > 0 ? line : line_) + what);
    }

  private:
    const toml::table &t_;
    std::vector<std::string> &problems_;
    int line_;
    std::vector<std::string> known_;
};

// Calls `each` for every entry table of a top-level array.
template <class F>
void eachEntry(const toml::node &n, const char *name, std::vector<std::string> &problems, F each) {
    // A key that is not an array is one fault; an item that is not a table is reported and the
    // remaining items are still read.
    const toml::array *a = n.as_array();
    if (!a) {
        problems.push_back(at(lineOf(n)) + "\"" + name + "\" must be a list of entries");
        return;
    }
    for (const toml::node &e : *a) {
        if (const toml::table *t = e.as_table()) {
            Fields f(*t, problems);
            each(f);
        } else {
            problems.push_back(at(lineOf(e)) + "an entry of \"" + name + "\" must be a table");
        }
    }
}

bool crcText(const std::string &s, std::uint32_t &out) {
    // Exactly eight hex digits in either case: "1234ABCD" gives 0x1234ABCD, and a shorter text is
    // refused rather than padded.
    if (s.size() != 8) return false;
    std::uint32_t v = 0;
    for (const char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    out = v;
    return true;
}

void readGame(const toml::node &n, GameIdentity &g, std::vector<std::string> &problems) {
    const toml::table *t = n.as_table();
    if (!t) {
        problems.push_back(at(lineOf(n)) + "\"game\" must be a table");
        return;
    }
    Fields f(*t, problems);
    // Every field is read even after a fault, so one pass reports all of them.
    f.text("file", g.file, true);
    f.number("prg-size", g.prgSize, true);
    f.number("chr-size", g.chrSize, true);
    std::string crc;
    if (f.text("prg-crc32", crc, true) && !crcText(crc, g.prgCrc))
        f.fault("\"prg-crc32\" must be 8 hex digits");
    if (f.text("chr-crc32", crc, true) && !crcText(crc, g.chrCrc))
        f.fault("\"chr-crc32\" must be 8 hex digits");
    f.text("header", g.header, false);
    if (g.prgSize < 0 || g.chrSize < 0) f.fault("a size cannot be negative");
    g.unknown = f.unknown();
}

// The length of the well-formed UTF-8 sequence at t[i] and its code point; 0 when it is not one.
std::size_t utf8At(const std::string &t, std::size_t i, std::uint32_t &cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[i + k]); };
    const unsigned char c = b(0);
    std::size_t n;
    // lo and hi bound only the first continuation byte. This refuses overlong forms (E0 needs
    // A0-BF, F0 needs 90-BF), UTF-16 surrogates (ED needs 80-9F) and code points past U+10FFFF (F4
    // needs 80-8F). C0, C1 and F5 up are never lead bytes.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3, cp = c & 0x0F, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4, cp = c & 0x07, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else
        return 0;
    // The length is checked before any continuation byte is read, so b(k) stays inside the string.
    if (i + n > t.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (b(k) < (k == 1 ? lo : 0x80) || b(k) > (k == 1 ? hi : 0xBF)) return 0;
        // Example: C3 A9 gives n 2 and cp 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    return n;
}

// toml++ 3.3 reaches an "unreachable" point when it meets some code points from U+00A1 on
// where it looks for white space, and it looks ahead past a fault to describe it, so no such
// code point may reach it anywhere: in a basic string each becomes its \u escape (the same
// string), in a comment it is dropped, and anywhere else (where TOML allows none, and in
// literal strings, which have no escapes) the file is refused. Bytes that are not UTF-8 are
// refused as well. Returns the line of a refusal, or 0 with `out` set.
int tomlSafeText(const std::string &t, std::string &out, std::string &why) {
    // The state says which TOML context the current byte is in: plain, after "#", or inside one of
    // the four string forms.
    enum { Plain, Comment, Basic, Literal, LongBasic, LongLiteral } state = Plain;
    int line = 1;
    out.clear();
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            std::uint32_t cp = 0;
            const std::size_t n = utf8At(t, i, cp);
            if (n == 0) {
                why = "bytes that are not UTF-8";
                return line;
            }
            // Code points from 0xA0 to 0xFFFF are the ones rewritten or refused; other non-ASCII
            // code points, such as U+1F600, are copied unchanged inside strings.
            const bool risky = cp >= 0xA0 && cp <= 0xFFFF;
            // Outside strings and comments, no byte from 0x80 up is allowed; in a literal string a
            // risky one is refused, because there it cannot be escaped.
            if (state == Plain || ((state == Literal || state == LongLiteral) && risky)) {
                why = state == Plain ? "a character beyond ASCII outside a string or comment"
                                     : "a character beyond ASCII in a '...' string (write it in "
                                       "a \"...\" string)";
                return line;
            }
            if (risky && (state == Basic || state == LongBasic)) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
                out += buf;
            } else if (state != Comment) {
                out.append(t, i, n);
            }
            // Skip the rest of the sequence; the loop's ++i then moves past its first byte.
            i += n - 1;
            continue;
        }
        out += c;
        if (c == '\n') {
            ++line;
            // A comment or a one-line string ends at the newline; only the long string forms carry
            // on to the next line.
            if (state != LongBasic && state != LongLiteral) state = Plain;
            continue;
        }
        // Tested at every byte but used only when c is a quote of the matching kind; for any other
        // byte it compares against "'''" and is false.
        const bool triple = t.compare(i, 3, c == '"' ? "\"\"\"" : "'''") == 0;
        switch (state) {
        case Plain:
            if (c == '#')
                state = Comment;
            else if (c == '"' || c == '\'') {
                state =
                    triple ? (c == '"' ? LongBasic : LongLiteral) : (c == '"' ? Basic : Literal);
                // The opening triple is copied whole and its two further quotes skipped, so they
                // are not taken as the end of an empty string.
                if (triple) out.append(t, i + 1, 2), i += 2;
            }
            break;
        case Comment:
            break;
        case Basic:
            // An escaped ASCII byte is copied at once, so an escaped quote does not end the
            // string; a backslash before a byte from 0x80 leaves that byte to the next pass and
            // its non-ASCII rules.
            if (c == '\\' && i + 1 < t.size() && static_cast<unsigned char>(t[i + 1]) < 0x80) {
                out += t[++i];
                // An escaped newline leaves a one-line string; counting it keeps later refusals on
                // the right line.
                if (t[i] == '\n') ++line, state = Plain;
            } else if (c == '"') {
                state = Plain;
            }
            break;
        case Literal:
            if (c == '\'') state = Plain;
            break;
        case LongBasic:
        case LongLiteral:
            if (state == LongBasic && c == '\\' && i + 1 < t.size() &&
                static_cast<unsigned char>(t[i + 1]) < 0x80) {
                out += t[++i];
                if (t[i] == '\n') ++line;
            } else if (triple && c == (state == LongBasic ? '"' : '\'')) {
                // Up to two more quotes belong to the string ("x\"\"\"\"" ends in a quote).
                out.append(t, i + 1, 2);
                i += 2;
                // Example: five quotes in a row after long-string content copy all five, the first
                // two as content and the last three as the closing delimiter.
                for (int extra = 0; extra < 2 && i + 1 < t.size() && t[i + 1] == c; ++extra)
                    out += t[++i];
                state = Plain;
            }
            break;
        }
    }
    // 0 means accepted; a refusal returns its line, which starts at 1, so it is never 0.
    return 0;
}

template <class T> void keepUnknown(T &entry, Fields &f) {
    // Called after all field reads, so the unknown list leaves out every field the reader asked
    // for.
    entry.unknown = f.unknown();
    entry.line = f.line();
}

} // namespace

std::string defaultProjectPath(const std::string &gamePath) {
    const auto slash = gamePath.find_last_of('/');
    const auto dot = gamePath.find_last_of('.');
    // The dot counts only after the last slash and not as the name's first character:
    // "roms/game.nes" gives "roms/game.orvane", "roms/.nes" gives "roms/.nes.orvane", "v1.2/game"
    // gives "v1.2/game.orvane".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExt ? gamePath.substr(0, dot) : gamePath) + ".orvane";
}

bool gameIdentityOf(const std::string &fileName, const std::vector<std::uint8_t> &bytes,
                    GameIdentity &out, std::string &error) {
    // The iNES magic is "NES" followed by 0x1A; fewer than 16 bytes cannot hold the header.
    if (bytes.size() < 16 || bytes[0] != 'N' || bytes[1] != 'E' || bytes[2] != 'S' ||
        bytes[3] != 0x1A) {
        error = "the file is not an iNES game";
        return false;
    }
    const auto fileSize = static_cast<std::int64_t>(bytes.size());
    const BankLayout layout = BankLayout::fromHeader(bytes.data(), fileSize);
    const std::int64_t prgOffset = layout.prgFileOffset();
    // The PRG size comes from the layout but is clamped to the bytes the file has after the PRG
    // offset, and to at least 0, so the CRC-32 covers only bytes present.
    const std::int64_t prg =
        std::max<std::int64_t>(0, std::min<std::int64_t>(layout.prgBytes(), fileSize - prgOffset));
    const std::int64_t chrOffset = prgOffset + prg;
    // CHR follows PRG; its size is header byte 5 in 8 KB units, clamped the same way, so a game
    // without CHR ROM has 0.
    const std::int64_t chr = std::max<std::int64_t>(
        0, std::min<std::int64_t>(std::int64_t{bytes[5]} * 8192, fileSize - chrOffset));
    GameIdentity g;
    g.file = fileName;
    g.prgSize = prg;
    g.chrSize = chr;
    g.prgCrc = crc32(bytes.data() + prgOffset, static_cast<std::size_t>(prg));
    g.chrCrc = crc32(bytes.data() + chrOffset, static_cast<std::size_t>(chr));
    // The 16 header bytes as 32 upper-case hex digits, which matchGame compares to notice a
    // header-only change.
    for (int i = 0; i < 16; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", bytes[static_cast<std::size_t>(i)]);
        g.header += buf;
    }
    out = std::move(g);
    return true;
}

bool readGameIdentity(const std::string &path, GameIdentity &out, std::string &error) {
    std::vector<std::uint8_t> bytes;
    // An empty file is refused as well as a missing one.
    if (fileLength(path) <= 0 || !readFile(path, bytes)) {
        error = "the game cannot be read";
        return false;
    }
    const auto slash = path.find_last_of('/');
    return gameIdentityOf(slash == std::string::npos ? path : path.substr(slash + 1), bytes, out,
                          error);
}

GameMatch matchGame(const GameIdentity &project, const GameIdentity &game, std::string &note) {
    note.clear();
    // PRG and CHR sizes and CRCs decide the match; the header and the file name only change the
    // note.
    if (project.prgSize != game.prgSize || project.chrSize != game.chrSize ||
        project.prgCrc != game.prgCrc || project.chrCrc != game.chrCrc) {
        note = "The project belongs to another game: " + project.file + " (PRG CRC-32 " +
               hex8(project.prgCrc) + ", CHR CRC-32 " + hex8(project.chrCrc) + "), not " +
               game.file + " (PRG CRC-32 " + hex8(game.prgCrc) + ", CHR CRC-32 " +
               hex8(game.chrCrc) + ").";
        return GameMatch::Other;
    }
    // A project saved without a header string is not compared on it.
    if (!project.header.empty() && project.header != game.header) {
        note = "The game's header changed since the project was saved; its PRG and CHR are the "
               "same, so the project still applies.";
        return GameMatch::HeaderChanged;
    }
    // A renamed file with the same contents still matches, with a note saying so.
    if (project.file != game.file)
        note = "The project was saved for " + project.file + "; " + game.file +
               " has the same PRG and CHR.";
    return GameMatch::Same;
}

std::string projectText(const Project &unsorted) {
    // A copy is sorted, so the caller's order is kept while the text always comes out in bank and
    // address order.
    Project p = unsorted;
    p.sort();
    std::string s = "# NES Orvane project: one entry per line, sorted by bank and address.\n";
    // The format written is never below this version's, and a higher one read from a file is kept.
    s += "format = " + std::to_string(std::max(p.format, Project::kFormat)) + "\n";
    const GameIdentity &g = p.game;
    s += "game = { file = " + quote(g.file) + ", prg-size = " + std::to_string(g.prgSize) +
         ", chr-size = " + std::to_string(g.chrSize) + ", prg-crc32 = \"" + hex8(g.prgCrc) +
         "\", chr-crc32 = \"" + hex8(g.chrCrc) + "\"";
    if (!g.header.empty()) s += ", header = " + quote(g.header);
    appendUnknown(s, g.unknown);
    s += " }\n";
    // Unknown top-level keys go before the lists and before [settings], since every key after a
    // table header belongs to that table.
    for (const auto &[k, v] : p.unknown)
        s += key(k) + " = " + v + "\n";

    // Each list is an array of inline tables, one per line, with "from" and any unknown keys after
    // the known fields; an empty list writes nothing, and the reader then simply finds no such
    // key.
    auto list = [&s](const char *name, const auto &entries, auto body) {
        if (entries.empty()) return;
        s += std::string("\n") + name + " = [\n";
        for (const auto &e : entries) {
            std::string line = "  { " + body(e) + ", from = \"" + sourceName(e.source) + "\"";
            appendUnknown(line, e.unknown);
            s += line + " },\n";
        }
        s += "]\n";
    };
    list("ranges", p.ranges, [](const ProjectRange &r) {
        std::string b = "at = \"" + rangeText(r) + "\", type = \"" + rangeTypeName(r.type) + "\"";
        // The high half is written with the range's own bank, which the reader requires.
        if (r.type == RangeType::Split) b += ", high = \"" + placeText({r.bank, r.high}) + "\"";
        return b;
    });
    list("labels", p.labels, [](const ProjectLabel &l) {
        std::string b = "at = \"" + placeText(l.at) + "\", name = " + quote(l.name);
        // A size of 1 is left out, which matches the reader's default.
        if (l.size != 1) b += ", size = " + std::to_string(l.size);
        if (!l.comment.empty()) b += ", comment = " + quote(l.comment);
        return b;
    });
    auto comment = [](const ProjectComment &c) {
        return "at = \"" + placeText(c.at) + "\", text = " + quote(c.text);
    };
    list("comments", p.lineComments, comment);
    list("blocks", p.blockComments, comment);
    list("entries", p.entries,
         [](const ProjectEntry &e) { return "at = \"" + placeText(e.at) + "\""; });
    list("banks", p.banks, [](const ProjectBank &b) {
        // A window is written as four hex digits without a bank, as the reader requires.
        return "bank = " + std::to_string(b.bank) + ", window = \"" + placeText({-1, b.window}) +
               "\"";
    });
    // [settings] comes last so no later key falls into that table; values are always quoted, and
    // the reader accepts strings and whole numbers.
    if (!p.settings.empty()) {
        s += "\n[settings]\n";
        for (const auto &[k, v] : p.settings)
            s += key(k) + " = " + quote(v) + "\n";
    }
    return s;
}

bool parseProjectText(const std::string &text, Project &out, std::vector<std::string> &problems) {
    const std::size_t before = problems.size();
    std::string safe, why;
    // The text is made safe first, so toml++ never sees a refused file.
    if (const int line = tomlSafeText(text, safe, why)) {
        problems.push_back(at(line) + "not well-formed: " + why);
        return false;
    }
    toml::parse_result parsed = toml::parse(std::string_view(safe));
    if (!parsed) {
        const toml::parse_error &e = parsed.error();
        problems.push_back(at(static_cast<int>(e.source().begin.line)) +
                           "not well-formed: " + std::string(e.description()));
        return false;
    }
    const toml::table &root = parsed.table();
    Project p;
    bool haveGame = false;
    for (const auto &[k, node] : root) {
        const std::string name(k.str());
        if (name == "format") {
            const auto *f = node.as_integer();
            // The upper bound keeps the value within int before the cast.
            if (!f || f->get() < 1 || f->get() > 1000000)
                problems.push_back(at(lineOf(node)) + "\"format\" must be a whole number from 1");
            else
                p.format = static_cast<int>(f->get());
        } else if (name == "game") {
            haveGame = true;
            readGame(node, p.game, problems);
        } else if (name == "settings") {
            const toml::table *t = node.as_table();
            if (!t) {
                problems.push_back(at(lineOf(node)) + "\"settings\" must be a table");
                continue;
            }
            for (const auto &[sk, sv] : *t) {
                if (const auto *str = sv.as_string())
                    p.settings.push_back({std::string(sk.str()), str->get()});
                else if (const auto *i = sv.as_integer())
                    p.settings.push_back({std::string(sk.str()), std::to_string(i->get())});
                else
                    problems.push_back(at(lineOf(sv)) + "setting " + std::string(sk.str()) +
                                       " must be a string or a whole number");
            }
        } else if (name == "ranges") {
            eachEntry(node, "ranges", problems, [&](Fields &f) {
                ProjectRange r;
                std::string range, type;
                // Each field is checked even after an earlier one failed, so one entry can report
                // several faults.
                if (f.text("at", range, true) && !parseRange(range, r))
                    f.fault("\"" + range + "\" is not a range ([bank:]start-end in hex)");
                if (f.text("type", type, true) && !rangeTypeFromName(type, r.type))
                    f.fault("\"" + type + "\" is not a range type (" + rangeTypeNames() + ")");
                Place high;
                // "high" is required only for a split table; on another type it is read when
                // present, and checkProject then refuses it.
                if (f.place("high", high, r.type == RangeType::Split)) {
                    if (high.bank != r.bank)
                        f.fault("the high half of a split table lies in the bank of its low half");
                    r.high = high.addr;
                }
                f.source(r.source);
                keepUnknown(r, f);
                p.ranges.push_back(std::move(r));
            });
        } else if (name == "labels") {
            eachEntry(node, "labels", problems, [&](Fields &f) {
                ProjectLabel l;
                f.place("at", l.at, true);
                f.text("name", l.name, true);
                std::int64_t size = 1;
                if (f.number("size", size, false) && (size < 1 || size > 0x10000))
                    f.fault("\"size\" must be 1 to 65536");
                // Clamped so the stored size is in range even after a fault, which already makes
                // the read fail.
                l.size = static_cast<std::int32_t>(std::clamp<std::int64_t>(size, 1, 0x10000));
                f.text("comment", l.comment, false);
                f.source(l.source);
                keepUnknown(l, f);
                p.labels.push_back(std::move(l));
            });
        } else if (name == "comments" || name == "blocks") {
            auto &into = name == "comments" ? p.lineComments : p.blockComments;
            eachEntry(node, name == "comments" ? "comments" : "blocks", problems, [&](Fields &f) {
                ProjectComment c;
                f.place("at", c.at, true);
                f.text("text", c.text, true);
                f.source(c.source);
                keepUnknown(c, f);
                into.push_back(std::move(c));
            });
        } else if (name == "entries") {
            eachEntry(node, "entries", problems, [&](Fields &f) {
                ProjectEntry e;
                f.place("at", e.at, true);
                f.source(e.source);
                keepUnknown(e, f);
                p.entries.push_back(std::move(e));
            });
        } else if (name == "banks") {
            eachEntry(node, "banks", problems, [&](Fields &f) {
                ProjectBank b;
                std::int64_t bank = 0;
                if (f.number("bank", bank, true) && (bank < 0 || bank > 0xFFFF))
                    f.fault("\"bank\" must be 0 to 65535");
                // Clamped like a label's size, so a refused bank number never reaches the int32
                // field out of range.
                b.bank = static_cast<std::int32_t>(std::clamp<std::int64_t>(bank, 0, 0xFFFF));
                Place window;
                if (f.place("window", window, true)) {
                    if (window.bank >= 0) f.fault("a window is a CPU address without a bank");
                    b.window = window.addr;
                }
                f.source(b.source);
                keepUnknown(b, f);
                p.banks.push_back(std::move(b));
            });
        } else {
            // Keys this version does not know are kept as TOML text, and projectText writes them
            // back.
            p.unknown.push_back({name, tomlText(node)});
        }
    }
    if (!haveGame) problems.push_back("line 1: the project does not name its game (\"game\")");
    // Any fault while reading stops here, so checkProject only sees entries that were read in
    // full.
    if (problems.size() != before) return false;
    // Banks are limited by the PRG size the file records; openProject checks again with the game's
    // real bank count.
    if (!checkProject(p, bankLimitForPrg(p.game.prgSize), problems)) return false;
    p.sort();
    out = std::move(p);
    return true;
}

bool loadProjectFile(const std::string &path, Project &out, std::vector<std::string> &problems) {
    const long long length = fileLength(path);
    if (length < 0) {
        problems.push_back("the project file cannot be read");
        return false;
    }
    // The size is checked before reading, so an oversized file is never loaded.
    if (length > kMaxProjectFileBytes) {
        problems.push_back("the project file is larger than 16 MB");
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!readFile(path, bytes)) {
        problems.push_back("the project file cannot be read");
        return false;
    }
    return parseProjectText(std::string(bytes.begin(), bytes.end()), out, problems);
}

namespace {

// The game's identity, or the reason it cannot be read added to `problems`.
bool identityOrProblem(const std::string &gamePath, GameIdentity &id,
                       std::vector<std::string> &problems) {
    std::string error;
    if (readGameIdentity(gamePath, id, error)) return true;
    problems.push_back(error + ": " + gamePath);
    return false;
}

} // namespace

bool openProject(const std::string &gamePath, const std::string &projectPath, OpenedProject &out,
                 std::vector<std::string> &problems) {
    GameIdentity id;
    if (!identityOrProblem(gamePath, id, problems)) return false;
    std::vector<std::uint8_t> header;
    readBytes(gamePath, 0, 16, header);
    OpenedProject o;
    // The bank limit comes from the game's own header through BankLayout, not from the PRG size
    // the project records.
    o.bankLimit = BankLayout::fromHeader(header.data(), fileLength(gamePath)).bankCount();
    // A missing project file is not a fault: the result is an empty project for this game, with
    // existed false.
    o.existed = fileLength(projectPath) >= 0;
    if (o.existed) {
        std::vector<std::string> faults;
        if (!loadProjectFile(projectPath, o.project, faults)) {
            problems.push_back("the project file is refused: " + projectPath);
            problems.insert(problems.end(), faults.begin(), faults.end());
            return false;
        }
        // A header change or a new file name still opens, with the explanation kept in o.note.
        if (matchGame(o.project.game, id, o.note) == GameMatch::Other) {
            problems.push_back(o.note);
            return false;
        }
        // Checked again with the game's own banks, which may be fewer than the file allowed.
        if (!checkProject(o.project, o.bankLimit, faults)) {
            problems.push_back("the project file is refused: " + projectPath);
            problems.insert(problems.end(), faults.begin(), faults.end());
            return false;
        }
    }
    // The identity is replaced by the game's own, so a later save records the current header and
    // file name.
    o.project.game = id;
    out = std::move(o);
    return true;
}

bool readProjectForGame(const std::string &gamePath, const std::string &projectPath, Project &out,
                        std::string &note, std::vector<std::string> &problems) {
    // Unlike openProject, a missing project file is a fault here.
    if (fileLength(projectPath) < 0) {
        problems.push_back("the project file is not found: " + projectPath);
        return false;
    }
    OpenedProject opened;
    if (!openProject(gamePath, projectPath, opened, problems)) return false;
    note = opened.note;
    out = std::move(opened.project);
    return true;
}

bool checkProjectForGame(const std::string &gamePath, const Project &p, std::string &note,
                         std::vector<std::string> &problems) {
    GameIdentity id;
    if (!identityOrProblem(gamePath, id, problems)) return false;
    // A project with no game file name carries no identity, so it is only checked, not matched.
    if (!p.game.file.empty() && matchGame(p.game, id, note) == GameMatch::Other) {
        problems.push_back(note);
        // The note has gone into problems, so it is cleared to keep it from being reported twice.
        note.clear();
        return false;
    }
    std::vector<std::uint8_t> header;
    readBytes(gamePath, 0, 16, header);
    const std::int32_t bankLimit =
        BankLayout::fromHeader(header.data(), fileLength(gamePath)).bankCount();
    std::vector<std::string> faults;
    if (!checkProject(p, bankLimit, faults)) {
        problems.push_back("the project is refused");
        problems.insert(problems.end(), faults.begin(), faults.end());
        return false;
    }
    return true;
}

bool saveProjectFile(const std::string &path, const Project &p) {
    // The text comes from projectText, so the file is sorted whatever order p holds.
    return writeNewFile(path, projectText(p));
}

} // namespace orvane
