// The project of one game: every decision a user has made about it (ranges with a type,
// labels, comments, entry points, bank placements, settings), each with where it came from.
// The project file and da65 info files are two ways of writing it down.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

/// Where an entry came from.
enum class EntrySource : std::uint8_t { User, CodeDataLog, LabelFile, Info };

/// What a range holds.
enum class RangeType : std::uint8_t {
    Code,      // instructions
    Data,      // data of no stated shape
    Bytes,     // a byte table
    Words,     // a table of 16-bit little-endian values
    AddrTable, // a table of addresses, each a place worth a label
    RtsTable,  // addresses minus one, pushed and reached through RTS
    Split,     // low bytes here, high bytes in a second range of the same length
    Text,      // readable text
    Analysis,  // leave it to the analysis, whatever a log or label file says
};

/// A CPU address, with the bank it belongs to when a window can show more than one bank.
struct Place {
    std::int32_t bank = -1; // -1: the address alone
    std::int32_t addr = 0;

    bool operator==(const Place &o) const { return bank == o.bank && addr == o.addr; }
    bool operator!=(const Place &o) const { return !(*this == o); }
    bool operator<(const Place &o) const { return bank != o.bank ? bank < o.bank : addr < o.addr; }
};

struct ProjectRange {
    std::int32_t bank = -1;
    std::int32_t start = 0, end = 0; // inclusive
    RangeType type = RangeType::Data;
    std::int32_t high = -1; // Split: the first address of the high-byte half
    EntrySource source = EntrySource::User;
    std::vector<std::pair<std::string, std::string>> unknown; // keys a newer version wrote
    int line = 0; // line of the project file it was read from; 0 when made here
};

struct ProjectLabel {
    Place at;
    std::string name;
    std::int32_t size = 1;
    std::string comment;
    EntrySource source = EntrySource::User;
    std::vector<std::pair<std::string, std::string>> unknown;
    int line = 0;
};

/// A comment on one line (Line) or a block of lines shown above a place (Block).
struct ProjectComment {
    Place at;
    std::string text; // a block's lines joined by "\n"
    EntrySource source = EntrySource::User;
    std::vector<std::pair<std::string, std::string>> unknown;
    int line = 0;
};

/// A place the analysis traces from, beyond the vectors.
struct ProjectEntry {
    Place at;
    EntrySource source = EntrySource::User;
    std::vector<std::pair<std::string, std::string>> unknown;
    int line = 0;
};

/// The CPU window a bank is shown in.
struct ProjectBank {
    std::int32_t bank = 0;
    std::int32_t window = 0x8000; // first CPU address
    EntrySource source = EntrySource::User;
    std::vector<std::pair<std::string, std::string>> unknown;
    int line = 0;
};

/// The game a project belongs to.
struct GameIdentity {
    std::string file; // file name without the directory
    std::int64_t prgSize = 0;
    std::int64_t chrSize = 0;
    std::uint32_t prgCrc = 0;
    std::uint32_t chrCrc = 0;
    std::string header; // the 16 header bytes in hex, to tell a header-only change
    std::vector<std::pair<std::string, std::string>> unknown;
};

struct Project {
    static constexpr int kFormat = 1;

    GameIdentity game;
    std::vector<std::pair<std::string, std::string>> settings; // name and value, as --set takes
    std::vector<ProjectRange> ranges;
    std::vector<ProjectLabel> labels;
    std::vector<ProjectComment> lineComments;
    std::vector<ProjectComment> blockComments;
    std::vector<ProjectEntry> entries;
    std::vector<ProjectBank> banks;
    /// Top-level keys this version does not know: the key and its value as TOML text.
    std::vector<std::pair<std::string, std::string>> unknown;

    /// Puts every list in its written order (by bank, then address; settings by name).
    void sort();
};

/// "user", "cdl", "labels", "da65".
const char *sourceName(EntrySource s);
bool sourceFromName(const std::string &name, EntrySource &out);
/// "code", "data", "bytes", "words", "addr-table", "rts-table", "split", "text", "analysis".
const char *rangeTypeName(RangeType t);
bool rangeTypeFromName(const std::string &name, RangeType &out);
/// Every range type name, for messages that list the choices.
std::string rangeTypeNames();

/// "C000" or "03:A000".
std::string placeText(const Place &p);
/// "C000-C0FF" or "03:A000-A0FF".
std::string rangeText(const ProjectRange &r);
/// Reads "[bank:]addr" in hex, with or without "$"; false for anything else or beyond $FFFF.
bool parsePlace(const std::string &text, Place &out);
/// Reads "[bank:]start-end" (or a single "[bank:]addr"); the end must not be below the start.
bool parseRange(const std::string &text, ProjectRange &out);

/// The largest bank number a project may name for a game of prgSize bytes of PRG, counted in
/// the smallest bank size of any mapper (8 KB); -1 when the size is unknown (no check).
std::int32_t bankLimitForPrg(std::int64_t prgSize);

/// Checks every entry on its own and against the others: addresses inside $0000-$FFFF, banks
/// below bankLimit (none when negative), no two ranges sharing a byte, label names ca65 takes
/// and used once, one label, one line comment, one block comment and one entry point per
/// place, one placement per bank, known setting names and values. Appends one line per fault
/// ("line N: ..." when the entry was read from a file); true when there is none.
bool checkProject(const Project &p, std::int32_t bankLimit, std::vector<std::string> &problems);

/// Adds `from` to `into` all or nothing: entries identical to one already there are dropped,
/// and when the result does not pass checkProject `into` is left as it was. Settings of `from`
/// replace those of the same name.
bool mergeProject(Project &into, const Project &from, std::int32_t bankLimit,
                  std::vector<std::string> &problems);

} // namespace orvane
